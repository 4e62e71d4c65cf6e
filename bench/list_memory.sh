#!/usr/bin/env bash
# Peak memory of a headless sign-in to a 99 + 99 account whose lists are scrolled to
# their ends, against the same tour on an account of one lesson, side by side in one
# run: bench/list_memory.sh [BUILD_DIR] (default build/release). Each pair runs at
# 640x1136 and at 1080x2400, in three modes: script mode as it is (no frame drawn),
# every changed frame drawn (--draw-every-frame) composed from layers, and drawn with
# composeLayers off (every changed frame rasterised whole). Each tour runs RUNS times
# (default 3); the smallest peak of each counts. SIZES and MODES (drawn, layers, whole)
# choose a subset.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${RUNS:-3}
sizes=${SIZES:-640x1136 1080x2400}
modes=${MODES:-none layers whole}
work=$(mktemp -d /tmp/quorvia-list-memory.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The app under /usr/bin/time: each run appends its peak resident size (kB).
cat >"$work/quorvia" <<WRAP
#!/usr/bin/env bash
exec /usr/bin/time -f %M -a -o "\$QUORVIA_PEAK_FILE" "$build/bin/quorvia" "\$@"
WRAP
chmod +x "$work/quorvia"

# The tours are written in layout units of a 640x1136 screen; on a taller one
# (1080x2400 is 640 x 1422 units) the introduction's start button and the tab
# bar lie lower.
tour_for() {
  local tour=$1 size=$2 out=$work/tours/$size/$1
  mkdir -p "$(dirname "$out")"
  if [ "$size" = 1080x2400 ]; then
    sed -e 's/^tap \([0-9]*\) 968$/tap \1 1203/' -e 's/^tap \([0-9]*\) 1085$/tap \1 1371/' \
      "$root/bench/tours/$tour" >"$out"
  else
    cp "$root/bench/tours/$tour" "$out"
  fi
  # The fixtures are named relative to the tour.
  local rel
  rel=$(realpath --relative-to="$(dirname "$out")" "$root")
  sed -i "s|^# fixture: \.\./\.\./|# fixture: $rel/|" "$out"
  echo "$out"
}

peak() {
  local tour=$1 size=$2 mode=$3 best= args=
  case $mode in
    none) args= ;;
    layers) args="--draw-every-frame --set composeLayers=true" ;;
    whole) args="--draw-every-frame --set composeLayers=false" ;;
  esac
  local file
  file=$(tour_for "$tour" "$size")
  for i in $(seq 1 "$runs"); do
    export QUORVIA_PEAK_FILE=$work/peak-$tour-$size-$mode-$i
    QUORVIA_TOUR_SCREEN=$size QUORVIA_TOUR_ARGS=$args \
      "$root/tests/tours/run_tour.sh" "$work/quorvia" "$build/bin/quorvia-service" \
      "$file" "$work/run" >"$work/run.out" 2>&1 || {
      echo "list_memory: $tour at $size ($mode) failed:" >&2
      tail -n 20 "$work/run.out" >&2
      exit 1
    }
    local kb
    kb=$(sort -n "$QUORVIA_PEAK_FILE" | tail -n 1)
    if [ -z "$best" ] || [ "$kb" -lt "$best" ]; then best=$kb; fi
    rm -rf "$work/run"
  done
  echo "$best"
}

echo "load: $(uptime | sed 's/.*load average: //')"
for size in $sizes; do
  for mode in $modes; do
    large=$(peak signin-99-99.tour "$size" "$mode")
    small=$(peak signin-1.tour "$size" "$mode")
    case $mode in
      none) label="not drawn" ;;
      layers) label="drawn, composed from layers" ;;
      whole) label="drawn whole (composeLayers off)" ;;
    esac
    awk -v l="$large" -v s="$small" -v size="$size" -v label="$label" 'BEGIN {
      printf "peak RSS %s, %s: 99 + 99 lessons %.1f MB, one lesson %.1f MB, difference %.1f MB\n",
        size, label, l / 1024, s / 1024, (l - s) / 1024 }'
  done
done
echo "load: $(uptime | sed 's/.*load average: //')"
