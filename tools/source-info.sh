#!/usr/bin/env bash
# What the release knows about the sources it is made from:
#   source-info.sh time      the release date, seconds since 1970
#   source-info.sh commit    the commit the sources are, or "unknown"
#   source-info.sh changes   the tracked files that differ from that commit,
#                            one a line; exit status 3 when it cannot tell
# The date is SOURCE_DATE_EPOCH when set, else the time of the last commit:
# from git in a repository, else from tools/archive-stamp, which git archive
# fills in (export-subst in .gitattributes), else the modification time of
# the file VERSION.  The commit comes from git, else from the stamp.
# Git counts only when the source tree is the top of its repository, so that
# an archive unpacked inside some other repository is not taken for it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
stamp=$root/tools/archive-stamp

in_repository() {
  command -v git > /dev/null 2>&1 || return 1
  local top
  top=$(git -C "$root" rev-parse --show-toplevel 2> /dev/null) || return 1
  [ "$(cd "$top" && pwd -P)" = "$root" ]
}

# The stamp reads "COMMIT TIME" once git archive has filled it in.
stamp_field() {
  local line
  line=$(tail -n 1 "$stamp" 2> /dev/null) || return 1
  [[ $line =~ ^([0-9a-f]{40})\ ([0-9]+)$ ]] || return 1
  printf '%s\n' "${BASH_REMATCH[$1]}"
}

case ${1:-} in
  time)
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
      if ! [[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]]; then
        echo "source-info: SOURCE_DATE_EPOCH must be seconds since 1970, not '$SOURCE_DATE_EPOCH'" >&2
        exit 2
      fi
      echo "$SOURCE_DATE_EPOCH"
    elif in_repository; then
      git -C "$root" log -1 --format=%ct
    elif ! stamp_field 2; then
      stat -c %Y "$root/VERSION"
    fi
    ;;
  commit)
    if in_repository; then
      git -C "$root" rev-parse HEAD
    elif ! stamp_field 1; then
      echo unknown
    fi
    ;;
  changes)
    in_repository || exit 3
    git -C "$root" status --porcelain=v1 --untracked-files=no | cut -c4- | LC_ALL=C sort
    ;;
  *)
    echo "usage: source-info.sh time|commit|changes" >&2
    exit 2
    ;;
esac
