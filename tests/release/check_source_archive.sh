#!/usr/bin/env bash
# A tree unpacked from `git archive HEAD` knows, without git, the commit and
# the release date it is, and makes the same release bundle as the commit
# itself: the bundle of a clone of HEAD and that of the archive, run with a
# PATH that has no git, from the same deliverables, are the same bytes.
#   check_source_archive.sh DIST VERSION DOC...
set -u
dist=$(realpath "$1") version=$2
shift 2
source "$(dirname "$0")/../checks.sh"
root=$(realpath "$(dirname "$0")/../..")
if ! git -C "$root" rev-parse --git-dir > /dev/null 2>&1; then
  echo "ok    skipped: making a source archive needs git, and this tree has none"
  exit 0
fi
scratch=$(mktemp -d /tmp/zek-archive.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
commit=$(git -C "$root" rev-parse HEAD)
time=$(git -C "$root" log -1 --format=%ct)

mkdir -p "$scratch/archive" "$scratch/no-git"
git -C "$root" archive HEAD | tar -xf - -C "$scratch/archive"
git clone -q --shared "$root" "$scratch/clone" && git -C "$scratch/clone" checkout -q "$commit"
# Every program of PATH but git.
IFS=: read -ra path_dirs <<<"$PATH"
for dir in "${path_dirs[@]}"; do
  for program in "$dir"/*; do
    name=${program##*/}
    [ "$name" = git ] || [ -e "$scratch/no-git/$name" ] || ln -s "$program" "$scratch/no-git/$name"
  done
done
without_git() { (cd "$scratch/archive" && env -u SOURCE_DATE_EPOCH PATH="$scratch/no-git" "$@"); }

check "the PATH for the archive has no git" '! without_git sh -c "command -v git" > /dev/null'
check "without git the archive knows its commit ($commit)" \
  '[ "$(without_git bash tools/source-info.sh commit)" = "$commit" ]'
check "without git the archive's release date is the commit's ($time)" \
  '[ "$(without_git bash tools/source-info.sh time)" = "$time" ]'
check "SOURCE_DATE_EPOCH comes first" \
  '[ "$(cd "$scratch/archive" && SOURCE_DATE_EPOCH=12345 PATH="$scratch/no-git" bash tools/source-info.sh time)" = 12345 ]'
check "without git the archive cannot tell changed files (exit status 3)" \
  'without_git bash tools/source-info.sh changes; [ $? -eq 3 ]'

# The same bundle from the clone with git and from the archive without it.
for tree in clone archive; do
  mkdir -p "$scratch/$tree-dist"
  cp "$dist/libzek.so" "$dist/zek.qrb.so" "$dist/zek.qrb" "$dist/zek-sim-$version.vsix" "$scratch/$tree-dist/"
done
(cd "$scratch/clone" && env -u SOURCE_DATE_EPOCH \
   bash tools/make-release.sh "$version" "$time" "$scratch/clone-dist" "$@" > "$scratch/clone.log" 2>&1) \
  || cat "$scratch/clone.log"
archive_time=$(without_git bash tools/source-info.sh time)
without_git bash tools/make-release.sh "$version" "$archive_time" "$scratch/archive-dist" "$@" \
  > "$scratch/archive.log" 2>&1 || cat "$scratch/archive.log"
tarball=release/zek-$version.tar.gz
check "the archive without git makes the same release archive as the commit" \
  'cmp -s "$scratch/clone-dist/$tarball" "$scratch/archive-dist/$tarball"'
cmp -s "$scratch/clone-dist/$tarball" "$scratch/archive-dist/$tarball" \
  || diff -r "$scratch/clone-dist/release/zek-$version" "$scratch/archive-dist/release/zek-$version" | sed 's/^/      /'
finish_checks source-archive "git archive HEAD" "6 passed, 0 failed"
