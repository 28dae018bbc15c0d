#!/usr/bin/env bash
# The command lines of tools/source-info.sh and of make-release.sh's date,
# a table of inputs with their exact output and exit status, in a scratch
# copy of the tools outside any repository, with a stamp of its own that git
# archive has not filled in (the tree this runs in may be an archive whose
# stamp is filled): there the release date falls back to VERSION's
# modification time.
#   check_source_info.sh
set -u
source "$(dirname "$0")/../checks.sh"
root=$(realpath "$(dirname "$0")/../..")
scratch=$(mktemp -d /tmp/zek-source-info.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tools"
cp "$root"/tools/{source-info,make-release}.sh "$scratch/tools/"
printf '# stamp\n$%s$\n' 'Format:%H %ct' > "$scratch/tools/archive-stamp"
echo 9.9.9 > "$scratch/VERSION"
touch -d @1234567890 "$scratch/VERSION"
usage="usage: source-info.sh time|commit|changes"
commit=0123456789abcdef0123456789abcdef01234567
fill_stamp="printf '# stamp\\n$commit 1600000000\\n' > tools/archive-stamp"

# description | environment | command | exit status | output
cases=(
  "SOURCE_DATE_EPOCH gives the date|SOURCE_DATE_EPOCH=1700000000|bash tools/source-info.sh time|0|1700000000"
  "a SOURCE_DATE_EPOCH that is no number is refused|SOURCE_DATE_EPOCH=yesterday|bash tools/source-info.sh time|2|source-info: SOURCE_DATE_EPOCH must be seconds since 1970, not 'yesterday'"
  "without git or stamp the date is VERSION's modification time||bash tools/source-info.sh time|0|1234567890"
  "without git or stamp the commit is unknown||bash tools/source-info.sh commit|0|unknown"
  "without git changed files cannot be told||bash tools/source-info.sh changes|3|"
  "no request is a usage error|||2|$usage"
  "an unknown request is a usage error||bash tools/source-info.sh date|2|$usage"
  "make-release refuses a release date that is no number||bash tools/make-release.sh 9.9.9 '' dist|2|make-release: the release date '' is not seconds since 1970"
  "a filled-in stamp gives the date||$fill_stamp; bash tools/source-info.sh time|0|1600000000"
  "a filled-in stamp gives the commit||$fill_stamp; bash tools/source-info.sh commit|0|$commit"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r description environment command status expected <<<"$entry"
  command=${command:-bash tools/source-info.sh}
  output=$(cd "$scratch" && env -u SOURCE_DATE_EPOCH $environment bash -c "$command" 2>&1)
  actual=$?
  check "$description (exit status $status)" '[ "$output" = "$expected" ] && [ "$actual" = "$status" ]'
  [ "$output" = "$expected" ] && [ "$actual" = "$status" ] \
    || printf '      expected status %s: %s\n      got status %s: %s\n' "$status" "$expected" "$actual" "$output"
done
finish_checks source-info "tools/source-info.sh" "${#cases[@]} passed, 0 failed"
