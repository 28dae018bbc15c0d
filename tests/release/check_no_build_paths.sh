#!/usr/bin/env bash
# No file in DIST carries a path of the machine that built it: an installed
# tool or deliverable must not depend on (or reveal) where it was built.
#   check_no_build_paths.sh DIST SOURCE-DIRECTORY
set -u
dist=$1
source=$(realpath "$2")
found=$(grep -rlaF "$source" "$dist" 2> /dev/null | LC_ALL=C sort)
count=$(find "$dist" -type f | wc -l)
if [ -n "$found" ]; then
  echo "FAIL  files in $dist that name the build directory $source:"
  sed 's/^/      /' <<<"$found"
  exit 1
fi
echo "ok    none of the $count files in $dist names the build directory $source"
