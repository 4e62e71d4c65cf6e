#!/usr/bin/env bash
# Counts the instructions of the first load of the two LoadScaling accounts of
# sync_bench (10,000 and 100,000 lessons) under callgrind, one process per
# size, and prints their ratio. Unlike the CPU time, the count does not move
# with the machine's other work; it leaves out what the memory's caches add.
# Usage: bench/load_instructions.sh [path/to/sync_bench]  (a release build;
# a few minutes: the 100,000-lesson account is written under callgrind too).
set -euo pipefail
bench=${1:-build/release/bin/sync_bench}
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "no $bench: build the release preset first" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for n in 10000 100000; do
  QUORVIA_BENCH_LOAD_ONLY=$n QUORVIA_BENCH_ROUNDS=1 valgrind --tool=callgrind \
    --collect-atstart=no --toggle-collect='*firstLoad*' \
    --callgrind-out-file="$out/load-$n.out" "$bench" --benchmark_filter=LoadScaling \
    >"$out/load-$n.log" 2>&1 &
done
wait
count() { sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/load-$1.log"; }
small=$(count 10000)
large=$(count 100000)
[ -n "$small" ] && [ -n "$large" ] || { cat "$out"/load-*.log >&2; exit 1; }
awk -v s="$small" -v l="$large" 'BEGIN {
  printf "instructions of the load: 100000 lessons %.0f, 10000 lessons %.0f: %.3fx (for 10x the lessons)\n", l, s, l / s }'
