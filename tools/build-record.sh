#!/usr/bin/env bash
# Prints the build record of a release bundle: what it was made from and with.
#   build-record.sh VERSION TIME BUNDLE [FILE...]
# TIME is the release date the files carry; FILE... the bundle's files whose
# checksums it gives (the three deliverables when none is named), and
# ZEK_RECORD_TOOLCHAINS the cross toolchains named (those of the deliverables
# when unset).  The toolchain and the emulator
# are named by the Debian packages that hold the programs and libraries the
# build used, with their versions; the deliverables by their SHA-256.
# Nothing in it depends on when or where it is made.
set -euo pipefail
version=$1 time=$2 bundle=$3
shift 3
files=("$@")
[ ${#files[@]} -ne 0 ] || files=(libzek.so zek.qrb.so zek.qrb)
tools=$(dirname "$0")

# The package that holds a program (found on PATH) or file, with its version.
package_of() {
  local file package
  file=$(command -v "$1" 2> /dev/null || echo "$1")
  file=$(readlink -f "$file")
  if ! package=$(dpkg-query -S "$file" 2> /dev/null | head -n 1 | sed 's/:.*//; s/,.*//'); then
    echo "$1 (not from a package)"
    return
  fi
  echo "$package (= $(dpkg-query -W -f='${Version}' "$package"))"
}

# The compiler driver, its C++ compiler proper, its libgcc, linker and
# resource compiler of each cross toolchain, and CMake.
toolchain_files() {
  local prefix
  for prefix in ${ZEK_RECORD_TOOLCHAINS:-arm-linux-gnueabi i686-w64-mingw32}; do
    echo "$prefix-g++"
    "$prefix-g++" -print-prog-name=cc1plus
    "$prefix-g++" -print-libgcc-file-name
    echo "$prefix-ld"
  done
  echo i686-w64-mingw32-windres
  echo cmake
}

# A field of one line per package, in the form of Debian's control files.
field() {
  local name=$1 files=$2 file
  echo "$name:"
  while read -r file; do package_of "$file"; done <<<"$files" \
    | LC_ALL=C sort -u | sed 's/^/ /; $!s/$/,/'
}

cat <<EOF
Format: 1.0
Source: zek
Version: $version
Commit: $(bash "$tools/source-info.sh" commit)
EOF
if changes=$(bash "$tools/source-info.sh" changes) && [ -n "$changes" ]; then
  echo "Source-Changes:"
  sed 's/^/ /' <<<"$changes"
fi
cat <<EOF
Build-Date: $(LC_ALL=C date -u -d "@$time" '+%a, %d %b %Y %H:%M:%S +0000')
Source-Date-Epoch: $time
Build-Architecture: $(dpkg --print-architecture)
EOF
field Toolchain "$(toolchain_files)"
field Emulator "$(printf '%s\n' qemu-arm qemu-i386)"
echo "Checksums-Sha256:"
for file in "${files[@]}"; do
  echo " $(sha256sum < "$bundle/$file" | cut -d' ' -f1) $(stat -c %s "$bundle/$file") $file"
done
