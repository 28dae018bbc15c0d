#!/usr/bin/env bash
# Builds the three deliverables a second time, from a copy of the sources
# under another absolute path, and compares them byte for byte with those of
# the build trees in BUILD:
#   check_reproducible.sh BUILD
set -euo pipefail
build=$(realpath "$1")
root=$(realpath "$(dirname "$0")/../..")
scratch=$(mktemp -d /tmp/zek-reproducible.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
copy=$scratch/another/checkout

# The sources as they stand: every tracked or new file, not the build output.
# Without git (a tree unpacked from a source archive) that is the whole tree
# but build/ and dist/.
mkdir -p "$copy"
if command -v git > /dev/null 2>&1 && [ -e "$root/.git" ]; then
  (cd "$root" && git ls-files --cached --others --exclude-standard -z \
    | while IFS= read -r -d '' file; do if [ -e "$file" ]; then printf '%s\0' "$file"; fi; done \
    | tar --null -T - -cf -) | tar -xf - -C "$copy"
else
  tar -C "$root" --exclude=./build --exclude=./dist -cf - . | tar -xf - -C "$copy"
fi

failures=0
for preset in arm-eabi4:libzek.so arm-eabi5:zek.qrb.so windows-dll:zek.qrb; do
  name=${preset%%:*} file=${preset#*:}
  (cd "$copy" && cmake --preset "$name" > "$scratch/$name.log" 2>&1 \
     && cmake --build "build/$name" --target zek_module -j "$(nproc)" >> "$scratch/$name.log" 2>&1) \
    || { cat "$scratch/$name.log"; exit 1; }
  if cmp -s "$build/$name/$file" "$copy/build/$name/$file"; then
    printf 'ok    %s is the same bytes when built in %s\n' "$file" "$copy"
  else
    printf 'FAIL  %s differs when built in %s\n' "$file" "$copy"
    cmp "$build/$name/$file" "$copy/build/$name/$file" | sed 's/^/      /' || true
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "3 passed, 0 failed"
