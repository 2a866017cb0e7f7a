#!/usr/bin/env bash
# Fails when an include runs from a folder of src/ to a folder that includes
# it, directly or through others: the folders stand in floors, each using
# only those below it. Reads the '#include "folder/..."' lines of the tracked
# sources; prints the floors, lowest first, with what each folder uses.
set -euo pipefail
cd "$(dirname "$0")/.."
folders=$(find src -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
git ls-files '*.cpp' '*.h' | xargs grep -H '^#include "[a-z_]*/' | sed 's/:#include "\([a-z_]*\)\/.*/ \1/' |
  while read -r file to; do
    case $file in
      src/*) from=${file#src/}; from=${from%%/*} ;;
      *) from=${file%%/*} ;;  # a program or the tests: cli, host, bench, tests
    esac
    if [ "$to" != "$from" ] && grep -qx "$to" <<<"$folders"; then echo "$from $to"; fi
  done | sort -u | awk -v folders="$folders" '
  { uses[$1, $2] = 1; nodes[$1] = 1; nodes[$2] = 1 }
  END {
    # The names in order, so that the listing reads the same on every run.
    count = 0
    for (f in nodes) {
      i = ++count
      while (i > 1 && names[i - 1] > f) { names[i] = names[i - 1]; i-- }
      names[i] = f
    }
    # The transitive closure, small enough to compute by repeated passes.
    for (a in nodes) for (b in nodes) path[a, b] = ((a, b) in uses)
    for (k in nodes) for (a in nodes) if (path[a, k]) for (b in nodes) if (path[k, b]) path[a, b] = 1
    bad = 0
    for (a in nodes) for (b in nodes)
      if ((a, b) in uses && path[b, a]) {
        printf "%s includes %s, which includes %s itself or through others\n", a, b, a > "/dev/stderr"; bad = 1
      }
    if (bad) exit 1
    # Floors: a folder stands one above the highest folder it uses.
    for (round = 0; round < 64; round++)
      for (a in nodes) for (b in nodes)
        if ((a, b) in uses && floor[a] < floor[b] + 1) floor[a] = floor[b] + 1
    top = 0
    for (a in nodes) if (floor[a] > top) top = floor[a]
    for (f = 0; f <= top; f++) {
      line = ""
      for (i = 1; i <= count; i++) if (floor[a = names[i]] == f) {
        used = ""
        for (j = 1; j <= count; j++) if ((a, names[j]) in uses) used = used (used ? " " : "") names[j]
        line = line sprintf("  %-12s uses %s\n", a, used ? used : "nothing of ours")
      }
      printf "floor %d\n%s", f, line
    }
    print "no include runs from a folder to one that includes it"
  }'
