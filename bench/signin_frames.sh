#!/usr/bin/env bash
# Frame costs of a headless sign-in to a 99 + 99 account (bench/tours/signin-frames.tour)
# with --draw-every-frame --frame-stats, counted from the tap on the login button
# to the end of the lesson views' entrance: this build against the same tour on
# the sign-in done in one frame (the program as of BASE_REV, built once into
# BUILD_DIR/signin-base), in one run.
# bench/signin_frames.sh [BUILD_DIR] [BASE_REV] (defaults build/release, debd1b9).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/release}")
base_rev=${2:-debd1b9}
base=$build/signin-base
if [ ! -x "$base/build/bin/quorvia" ] || [ "$(cat "$base/rev" 2>/dev/null)" != "$base_rev" ]; then
  echo "building the one-frame sign-in ($base_rev) into $base ..." >&2
  rm -rf "$base"
  mkdir -p "$base/src"
  git -C "$root" archive "$base_rev" | tar -x -C "$base/src"
  cmake -S "$base/src" -B "$base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORVIA_TESTS=OFF -DQUORVIA_BENCH=OFF >/dev/null
  cmake --build "$base/build" --target quorvia -- -j4 >/dev/null
  echo "$base_rev" >"$base/rev"
fi
work=$(mktemp -d /tmp/quorvia-signin-frames.XXXXXX)
trap 'rm -rf "$work"' EXIT
run() {
  QUORVIA_TOUR_ARGS="--draw-every-frame --frame-stats" "$root/tests/tours/run_tour.sh" "$1" \
    "$build/bin/quorvia-service" "$root/bench/tours/signin-frames.tour" "$work/run" 2>/dev/null |
    grep '^frames' | tail -n 1
}
for round in 1 2 3; do
  echo "sign-in to 99 + 99 lessons, round $round: new $(run "$build/bin/quorvia")"
  echo "sign-in to 99 + 99 lessons, round $round: old $(run "$base/build/bin/quorvia")"
done
