#!/usr/bin/env bash
# Frame costs of a headless sign-in to a 99 + 99 account (bench/tours/signin-frames.tour):
# the second part of the tour, the sign-in itself, with --frame-stats.
# bench/signin_frames.sh [BUILD_DIR] (default build/release).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
work=$(mktemp -d /tmp/quorvia-signin-frames.XXXXXX)
trap 'rm -rf "$work"' EXIT
cat >"$work/quorvia" <<WRAP
#!/usr/bin/env bash
exec "$build/bin/quorvia" --frame-stats "\$@"
WRAP
chmod +x "$work/quorvia"
"$root/tests/tours/run_tour.sh" "$work/quorvia" "$build/bin/quorvia-service" \
  "$root/bench/tours/signin-frames.tour" "$work/run" 2>/dev/null | grep '^frames' | tail -n 1 |
  sed 's/^/sign-in to 99 + 99 lessons: /'
