#!/usr/bin/env bash
# make-release.sh refuses to release sources that differ from their commit,
# and names the changed files: a table of changes made in a scratch clone of
# the last commit (with this tree's release tools committed into it), with
# the exact message and exit status each gives.  The clone has no
# deliverables, so a release that is not refused stops there.
#   check_release_refusal.sh
set -u
source "$(dirname "$0")/../checks.sh"
root=$(realpath "$(dirname "$0")/../..")
if ! git -C "$root" rev-parse --git-dir > /dev/null 2>&1; then
  echo "ok    skipped: the refusal of changed sources needs git, and this tree has none"
  exit 0
fi
scratch=$(mktemp -d /tmp/zek-refusal.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
git clone -q --shared "$root" "$scratch/tree" || exit 1
git -C "$scratch/tree" checkout -q "$(git -C "$root" rev-parse HEAD)" || exit 1
cp "$root"/tools/{make-release,source-info,build-record}.sh "$scratch/tree/tools/"
(cd "$scratch/tree" && git add tools \
   && git -c user.name=check -c user.email=check@invalid commit -q -m "release tools" --allow-empty) || exit 1

lacks="make-release: nodist/ lacks libzek.so zek.qrb.so zek.qrb: run make first"
refused="make-release: these tracked files differ from the last commit:
CHANGED
make-release: a release is made from committed sources; commit or stash them first"

# description | change made in the clone | environment | expected output (CHANGED: the list)
cases=(
  "committed sources go on to the deliverables|:||$lacks"
  "a changed file is named|echo >> README.md||${refused/CHANGED/  README.md}"
  "changed and deleted files are named, new ones not|echo >> docs/choices.md; rm VERSION; touch new-file||${refused/CHANGED/  VERSION
  docs/choices.md}"
  "a staged change counts|echo >> LICENSE; git add LICENSE||${refused/CHANGED/  LICENSE}"
  "RELEASE_ALLOW_CHANGES=1 lets changed sources through|echo >> README.md|RELEASE_ALLOW_CHANGES=1|$lacks"
)
for entry in "${cases[@]}"; do
  IFS="|" read -r description change environment _ <<<"$entry"
  expected=${entry#*|*|*|}
  (cd "$scratch/tree" && git checkout -q -f HEAD && git clean -q -fd && eval "$change")
  output=$(cd "$scratch/tree" && env $environment bash tools/make-release.sh 1.0.1 0 nodist docs/choices.md 2>&1)
  status=$?
  check "$description (exit status 1)" '[ "$output" = "$expected" ] && [ $status -eq 1 ]'
  [ "$output" = "$expected" ] || diff <(echo "$expected") <(echo "$output") | sed 's/^/      /'
done
# --check-sources, which make release runs before it builds anything.
(cd "$scratch/tree" && git checkout -q -f HEAD && git clean -q -fd)
output=$(cd "$scratch/tree" && bash tools/make-release.sh --check-sources 2>&1)
status=$?
check "--check-sources passes committed sources silently (exit status 0)" '[ $status -eq 0 ] && [ -z "$output" ]'
output=$(cd "$scratch/tree" && echo >> README.md && bash tools/make-release.sh --check-sources 2>&1)
status=$?
check "--check-sources refuses a changed file (exit status 1)" \
  '[ $status -eq 1 ] && [ "$output" = "${refused/CHANGED/  README.md}" ]'
finish_checks release-refusal "make-release.sh" "$((${#cases[@]} + 2)) passed, 0 failed"
