# The shared vocabulary of the shell checks, sourced by each of them: every
# check prints "ok" or "FAIL" with what it checked, and finish_checks ends
# the script, failing when any check failed.
failures=0
pass() { printf 'ok    %s\n' "$1"; }
fail() { printf 'FAIL  %s\n' "$1"; failures=$((failures + 1)); }
# check DESCRIPTION EXPRESSION: passes when the shell expression succeeds.
check() { if eval "$2"; then pass "$1"; else fail "$1"; fi; }
# finish_checks KIND SUBJECT SUCCESS-LINE
finish_checks() {
  if [ "$failures" -ne 0 ]; then
    printf '%d %s check(s) failed for %s\n' "$failures" "$1" "$2"
    exit 1
  fi
  printf '%s\n' "$3"
}
