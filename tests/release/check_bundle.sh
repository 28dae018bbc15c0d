#!/usr/bin/env bash
# Checks a release bundle as an integrator receives it:
#   check_bundle.sh dist/release/zek-VERSION VERSION TIME
# the files it holds, their checksums, the archive beside it, that every
# deliverable in it says it is this version, its build record, and that every
# link of its documents leads to a file (and heading) inside it.
set -u
bundle=$1
version=$2
time=$3
source "$(dirname "$0")/../checks.sh"

expected="BENCHMARKS.md
BUILDINFO
CHANGELOG.md
INSTALL.md
LICENSE
SHA256SUMS
docs/bad-input.md
docs/binary.md
docs/choices.md
docs/editor.md
docs/instructions.md
docs/simulator.md
libzek.so
zek-sim-$version.vsix
zek.qrb
zek.qrb.so"
found=$(cd "$bundle" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
check "the bundle holds exactly the deliverables, the .vsix, SHA256SUMS, BUILDINFO, the documents, LICENSE" \
  '[ "$found" = "$expected" ]'
[ "$found" = "$expected" ] || diff <(echo "$expected") <(echo "$found") | sed 's/^/      /'

check "sha256sum -c SHA256SUMS passes inside the bundle" '(cd "$bundle" && sha256sum --quiet -c SHA256SUMS)'
listed=$(awk '{ print $2 }' "$bundle/SHA256SUMS" | LC_ALL=C sort)
check "SHA256SUMS lists every other file" '[ "$listed" = "$(grep -v "^SHA256SUMS$" <<<"$expected")" ]'

for file in libzek.so zek.qrb.so zek.qrb; do
  check "$file carries \"zek $version\"" 'grep -aq "zek $version" "$bundle/$file"'
done
vsix_version=$(python3 -c 'import json, sys, zipfile
print(json.loads(zipfile.ZipFile(sys.argv[1]).read("extension/package.json"))["version"])' \
  "$bundle/zek-sim-$version.vsix" 2> /dev/null)
check "the VS Code extension zek-sim-$version.vsix is version $version" '[ "$vsix_version" = "$version" ]'
check "CHANGELOG.md has a section for $version" 'grep -q "^## $version\b" "$bundle/CHANGELOG.md"'
check "LICENSE is the Apache License 2.0" 'grep -q "Apache License" "$bundle/LICENSE" && grep -q "Version 2.0, January 2004" "$bundle/LICENSE"'

# The build record: what the bundle was made from, and with.
record=$bundle/BUILDINFO
field() { sed -n "s/^$1: //p" "$record"; }
check "BUILDINFO names version $version" '[ "$(field Version)" = "$version" ]'
check "BUILDINFO names the commit of the sources" \
  '[ "$(field Commit)" = "$(bash "$(dirname "$0")/../../tools/source-info.sh" commit)" ]'
check "BUILDINFO gives the release date the archive's files carry ($time)" \
  '[ "$(field Source-Date-Epoch)" = "$time" ] && [ "$(field Build-Date)" = "$(LC_ALL=C date -u -d "@$time" "+%a, %d %b %Y %H:%M:%S +0000")" ]'
for package in g++-12-arm-linux-gnueabi binutils-arm-linux-gnueabi binutils-mingw-w64-i686 qemu-user; do
  check "BUILDINFO gives the installed version of $package" \
    'sed "s/,\$//" "$record" | grep -qxF " $package (= $(dpkg-query -W -f="\${Version}" "$package"))"'
done
for file in libzek.so zek.qrb.so zek.qrb; do
  check "BUILDINFO gives the checksum of $file" \
    'grep -qxF " $(sha256sum < "$bundle/$file" | cut -d" " -f1) $(stat -c %s "$bundle/$file") $file" "$record"'
done

check "every link in the bundle's documents leads to a file and heading inside it" \
  'python3 "$(dirname "$0")/check_links.py" "$bundle"'

archive=$bundle.tar.gz
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
check "the archive unpacks into zek-$version/ with the same files" \
  'tar -xzf "$archive" -C "$unpacked" && diff -r "$bundle" "$unpacked/zek-$version" > /dev/null'
check "every file and folder of the archive carries the release date" \
  '[ "$(TZ=UTC tar -tvzf "$archive" --full-time | awk "{ print \$4, \$5 }" | sort -u)" \
     = "$(date -u -d "@$time" "+%Y-%m-%d %H:%M:%S")" ]'
check "the archive's checksum file matches it" '(cd "$(dirname "$archive")" && sha256sum --quiet -c "$(basename "$archive").sha256")'

finish_checks release "$bundle" "all release checks passed for $bundle"
