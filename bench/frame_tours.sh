#!/usr/bin/env bash
# Frame costs of real draws from tours (--draw-every-frame --frame-stats):
# scrolling the coming lessons, the page viewer and the audio player, each at
# 640x1136 and 1080x2400, against the reference service.
#
# usage: bench/frame_tours.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
work=$build/frame-tours
mkdir -p "$work"
for size in 640x1136 1080x2400; do
  # Where the introduction's start button, the tab bar and the player's play
  # button lie in layout units.
  if [ "$size" = 640x1136 ]; then
    start_y=968 tab_y=1080 play_y=404
  else
    start_y=1203 tab_y=1366 play_y=480
  fi
  for part in scroll viewer player; do
    tour=$work/$part-$size.tour
    cat "$root/bench/tours/signin.part" "$root/bench/tours/$part.body" |
      sed "s/{startY}/$start_y/; s/{tabY}/$tab_y/; s/{playY}/$play_y/" >"$tour"
    out=$(QUORVIA_TOUR_SCREEN=$size QUORVIA_TOUR_ARGS="--draw-every-frame --frame-stats" \
      bash "$root/tests/tours/run_tour.sh" "$build/bin/quorvia" "$build/bin/quorvia-service" \
      "$tour" "$work/$part-$size" | grep 'frames stepped' | tail -n 1)
    echo "$part $size: $out"
  done
done
