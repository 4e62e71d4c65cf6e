#!/usr/bin/env bash
# Peak memory of a headless sign-in to a 99 + 99 account whose lists are scrolled to
# their ends, against the same tour on an account of one lesson, side by side in one
# run: bench/list_memory.sh [BUILD_DIR] (default build/release). Each tour runs
# RUNS times (default 3); the smallest peak of each counts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${RUNS:-3}
work=$(mktemp -d /tmp/quorvia-list-memory.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The app under /usr/bin/time: each run appends its peak resident size (kB).
cat >"$work/quorvia" <<WRAP
#!/usr/bin/env bash
exec /usr/bin/time -f %M -a -o "\$QUORVIA_PEAK_FILE" "$build/bin/quorvia" "\$@"
WRAP
chmod +x "$work/quorvia"

peak() {
  local tour=$1 best=
  for i in $(seq 1 "$runs"); do
    export QUORVIA_PEAK_FILE=$work/peak-$(basename "$tour")-$i
    "$root/tests/tours/run_tour.sh" "$work/quorvia" "$build/bin/quorvia-service" \
      "$root/bench/tours/$tour" "$work/run" >/dev/null 2>&1 || {
      echo "list_memory: $tour failed" >&2
      exit 1
    }
    local kb
    kb=$(sort -n "$QUORVIA_PEAK_FILE" | tail -n 1)
    if [ -z "$best" ] || [ "$kb" -lt "$best" ]; then best=$kb; fi
    rm -rf "$work/run"
  done
  echo "$best"
}

large=$(peak signin-99-99.tour)
small=$(peak signin-1.tour)
awk -v l="$large" -v s="$small" 'BEGIN {
  printf "peak RSS, lists scrolled to their ends: 99 + 99 lessons %.1f MB, one lesson %.1f MB, difference %.1f MB\n",
    l / 1024, s / 1024, (l - s) / 1024 }'
