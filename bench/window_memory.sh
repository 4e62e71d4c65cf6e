#!/usr/bin/env bash
# Peak memory of the app on its login view for 240 frames: in its SDL window on an
# X server of its own (Xvfb), against the same run headless (which draws every
# changed frame too, into memory only), at 640x1136 and at 1080x2400, with frames
# composed from layers and with composeLayers off, side by side in one run.
# bench/window_memory.sh [BUILD_DIR] (default build/release). Each case runs RUNS
# times (default 3); the smallest peak counts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/release}")
runs=${RUNS:-3}
work=$(mktemp -d /tmp/quorvia-window-memory.XXXXXX)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# An X server of this run; it writes its display number once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || {
  echo "window_memory: Xvfb did not start" >&2
  exit 1
}
display=:$(head -n 1 "$work/display")

# A documents folder whose introduction has been seen, so that the app opens on
# the login view. No service is needed on that view (the address leads nowhere).
cat >"$work/intro.tour" <<'TOUR'
drag 500 500 100 500 6
wait 6
drag 500 500 100 500 6
wait 6
drag 500 500 100 500 6
wait 6
tap 320 {startY}
wait-for 请输入您的用户名 200
TOUR

app_args() {
  echo --documents "$work/$1/documents" --set configDirectory="$work/$1/config" \
    --set serviceBaseUrl=http://127.0.0.1:9 --set startLogUrl=http://127.0.0.1:9/startLog \
    --screen "$1" --network wifi
}

prepare() {
  local size=$1 start_y=968
  [ "$size" = 1080x2400 ] && start_y=1203
  mkdir -p "$work/$size/documents" "$work/$size/config"
  sed "s/{startY}/$start_y/" "$work/intro.tour" >"$work/$size/intro.tour"
  # shellcheck disable=SC2046
  XDG_CONFIG_HOME=$work/$size "$build/bin/quorvia" --headless $(app_args "$size") \
    --script "$work/$size/intro.tour" >/dev/null 2>&1 || {
    echo "window_memory: the introduction at $size did not end on the login view" >&2
    exit 1
  }
}

# peak SIZE ARGS...: the smallest peak RSS (kB) of RUNS runs of 240 frames.
peak() {
  local size=$1 best=
  shift
  for i in $(seq 1 "$runs"); do
    # shellcheck disable=SC2046
    XDG_CONFIG_HOME=$work/$size DISPLAY=$display SDL_AUDIODRIVER=dummy \
      /usr/bin/time -f %M -o "$work/peak" "$build/bin/quorvia" $(app_args "$size") \
      --frames 240 "$@" >/dev/null 2>"$work/err" || {
      echo "window_memory: the run at $size ($*) failed:" >&2
      tail -n 5 "$work/err" >&2
      exit 1
    }
    local kb
    kb=$(tail -n 1 "$work/peak")
    if [ -z "$best" ] || [ "$kb" -lt "$best" ]; then best=$kb; fi
  done
  awk -v k="$best" 'BEGIN { printf "%.1f", k / 1024 }'
}

echo "load: $(uptime | sed 's/.*load average: //')"
for size in 640x1136 1080x2400; do
  prepare "$size"
  for layers in true false; do
    window=$(peak "$size" --set composeLayers=$layers)
    headless=$(peak "$size" --headless --set composeLayers=$layers)
    label=$([ $layers = true ] && echo "composed from layers" || echo "composeLayers off")
    echo "peak RSS $size, $label, 240 frames on the login view: window $window MB, headless $headless MB"
  done
done
echo "load: $(uptime | sed 's/.*load average: //')"
