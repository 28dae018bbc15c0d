#!/usr/bin/env bash
# Checks a release bundle as an integrator receives it:
#   check_bundle.sh dist/release/zek-VERSION VERSION
# the files it holds, their checksums, the archive beside it, and that every
# deliverable in it says it is this version.
set -u
bundle=$1
version=$2
source "$(dirname "$0")/../checks.sh"

expected="CHANGELOG.md
INSTALL.md
LICENSE
SHA256SUMS
docs/bad-input.md
docs/binary.md
docs/choices.md
docs/instructions.md
libzek.so
zek.qrb
zek.qrb.so"
found=$(cd "$bundle" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
check "the bundle holds exactly the deliverables, SHA256SUMS, docs, INSTALL.md, CHANGELOG.md, LICENSE" \
  '[ "$found" = "$expected" ]'
[ "$found" = "$expected" ] || diff <(echo "$expected") <(echo "$found") | sed 's/^/      /'

check "sha256sum -c SHA256SUMS passes inside the bundle" '(cd "$bundle" && sha256sum --quiet -c SHA256SUMS)'
listed=$(awk '{ print $2 }' "$bundle/SHA256SUMS" | LC_ALL=C sort)
check "SHA256SUMS lists every other file" '[ "$listed" = "$(grep -v "^SHA256SUMS$" <<<"$expected")" ]'

for file in libzek.so zek.qrb.so zek.qrb; do
  check "$file carries \"zek $version\"" 'grep -aq "zek $version" "$bundle/$file"'
done
check "CHANGELOG.md has a section for $version" 'grep -q "^## $version\b" "$bundle/CHANGELOG.md"'
check "LICENSE is the Apache License 2.0" 'grep -q "Apache License" "$bundle/LICENSE" && grep -q "Version 2.0, January 2004" "$bundle/LICENSE"'

archive=$bundle.tar.gz
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
check "the archive unpacks into zek-$version/ with the same files" \
  'tar -xzf "$archive" -C "$unpacked" && diff -r "$bundle" "$unpacked/zek-$version" > /dev/null'
check "the archive's checksum file matches it" '(cd "$(dirname "$archive")" && sha256sum --quiet -c "$(basename "$archive").sha256")'

finish_checks release "$bundle" "all release checks passed for $bundle"
