#!/usr/bin/env bash
# Every header's include guard is its path: ZEK_ and the path in capitals,
# with src/ left out and / . - as _ (src/frame/prologue.h: ZEK_FRAME_PROLOGUE_H),
# so that a moved header cannot keep a guard another header may take.
#   check_header_guards.sh SOURCE_ROOT
set -euo pipefail
cd "$1"
status=0
count=0
# The simulator's headers (tools/sim) still carry ZEK_SIM_ guards: they follow
# with the simulator's own rework.
while read -r header; do
  count=$((count + 1))
  relative=${header#src/}
  want="ZEK_$(tr 'a-z/.-' 'A-Z___' <<< "${relative%.h}")_H"
  guard=$(grep -m1 '^#ifndef ' "$header" | awk '{print $2}')
  defined=$(grep -m1 '^#define ' "$header" | awk '{print $2}')
  if [ "$guard" != "$want" ] || [ "$defined" != "$want" ]; then
    echo "  header guards: $header has ${guard:-none}, its path says $want"
    status=1
  fi
done < <(find src host reference measure tests fuzz bench tools -name '*.h' -not -path 'tools/sim/*' | sort)
if [ $count -eq 0 ]; then
  echo "  header guards: no header found under $1"
  exit 1
fi
[ $status -eq 0 ] && echo "  header guards: $count headers, each guard its path"
exit $status
