#!/usr/bin/env bash
# Makes the zek-sim archives of a release beside its bundle:
#   make-sim-archives.sh VERSION TIME DIST
#   DIST/release/zek-sim-VERSION-linux-x86_64.tar.gz   from DIST's Linux tools
#   DIST/release/zek-sim-VERSION-windows-x64.zip       from DIST/windows-x64/
# Each holds zek-sim at its top with the targets' simulators and modules in
# tools/ and beside it (as in DIST), the examples, docs/simulator.md, LICENSE,
# a build record (BUILDINFO) and SHA256SUMS; each gets a .sha256 file, and
# DIST/release/SHA256SUMS lists every archive of the release.  Files carry
# TIME and are packed in a fixed order, owner and mode: the same inputs give
# the same bytes.
set -euo pipefail
tools=$(dirname "$0")
version=$1 time=$2 dist=$3
release=$dist/release

# A value of cmake/targets.conf.
conf() { sed -n "s/^$1=//p" "$tools/../cmake/targets.conf"; }

# What every archive holds beside the programs, then its record and sums.
finish_tree() {
  local dir=$1 toolchains=$2
  shift 2
  mkdir -p "$dir/examples" "$dir/examples-failing" "$dir/docs"
  install -m 644 examples/*.sim examples/*.expected "$dir/examples/"
  install -m 644 examples-failing/*.sim examples-failing/*.expected examples-failing/*.status "$dir/examples-failing/"
  install -m 644 docs/simulator.md "$dir/docs/"
  install -m 644 LICENSE "$dir/"
  ZEK_RECORD_TOOLCHAINS=$toolchains bash "$tools/build-record.sh" "$version" "$time" "$dir" "$@" > "$dir/BUILDINFO"
  chmod 644 "$dir/BUILDINFO"
  (cd "$dir" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort \
    | xargs sha256sum > SHA256SUMS)
  chmod 644 "$dir/SHA256SUMS"
}

linux_archive() {
  local name=zek-sim-$version-linux-x86_64
  local dir=$release/$name native arm windows
  native=$(conf ZEK_TOOLS_DIR_native) arm=$(conf ZEK_TOOLS_DIR_arm-eabi5) windows=$(conf ZEK_TOOLS_DIR_windows)
  rm -rf "$dir" "$dir.tar.gz"
  install -m 755 -D "$dist/tools/$native/zek-sim" "$dir/zek-sim"
  install -m 644 -D "$dist/$(conf ZEK_MODULE_FILE_native)" "$dir/$(conf ZEK_MODULE_FILE_native)"
  install -m 755 -D "$dist/tools/$arm/zek-sim" "$dir/tools/$arm/zek-sim"
  install -m 755 -D "$dist/tools/$windows/zek-sim" "$dir/tools/$windows/zek-sim"
  local module modules=()
  for module in $(conf ZEK_MODULE_FILE_arm-eabi4) $(conf ZEK_MODULE_FILE_arm-eabi5) $(conf ZEK_MODULE_FILE_windows); do
    install -m 644 "$dist/$module" "$dir/"
    modules+=("$module")
  done
  finish_tree "$dir" "x86_64-linux-gnu arm-linux-gnueabi i686-linux-gnu i686-w64-mingw32" \
    zek-sim "${modules[@]}" "$(conf ZEK_MODULE_FILE_native)" "tools/$arm/zek-sim" "tools/$windows/zek-sim"
  tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mtime="@$time" \
      --mode='u=rwX,go=rX' -C "$release" -cf - "$name" | gzip -n -9 > "$dir.tar.gz"
  (cd "$release" && sha256sum "$name.tar.gz" > "$name.tar.gz.sha256")
}

windows_archive() {
  local name=zek-sim-$version-windows-x64
  local dir=$release/$name from=$dist/windows-x64 windows
  windows=$(conf ZEK_TOOLS_DIR_windows)
  rm -rf "$dir" "$dir.zip"
  mkdir -p "$dir"
  cp -r "$from/." "$dir/"
  install -m 644 "$dist/$(conf ZEK_MODULE_FILE_windows)" "$dir/"
  finish_tree "$dir" "x86_64-w64-mingw32 i686-w64-mingw32" \
    zek-sim.exe "$(conf ZEK_MODULE_FILE_native-windows)" "tools/$windows/zek-sim.exe" \
    "$(conf ZEK_MODULE_FILE_windows)"
  python3 "$tools/zip-tree.py" "$release" "$name" "$time" "$dir.zip"
  (cd "$release" && sha256sum "$name.zip" > "$name.zip.sha256")
}

if [ ! -f "$dist/windows-x64/zek-sim.exe" ]; then
  echo "make-sim-archives: $dist/windows-x64/ lacks zek-sim.exe: run make dist-windows first" >&2
  exit 1
fi
mkdir -p "$release"
linux_archive
windows_archive
(cd "$release" && LC_ALL=C ls -- *.tar.gz *.zip | xargs sha256sum > SHA256SUMS)
echo "zek-sim archives:"
sed 's/^/  /' "$release/SHA256SUMS"
