#!/usr/bin/env bash
# Runs one tour: quorvia-service on a free port of 127.0.0.1 with a fresh data
# folder, then the app headless on a fresh documents folder executing the tour.
# Both start at the same local wall-clock time (a "# now: YYYY-MM-DD HH:MM:SS"
# line of the tour, else the default below), so the service's demo lessons and
# the app's day labels agree. Screenshots ("shot NAME.png") land in WORK.
# "{password:NAME}" in a tour is replaced by that demo account's password.
# "# fixture: FILE" (beside the tour) gives the service that fixture instead of
# the demo data, "# service: ARGS" more arguments for it, and each
# "# control: PATH NAME=VALUE..." is posted to the service's control endpoint
# before the app starts. A line "restart"
# ends the app and starts it again on the same folders, at the same time.
# "# screen: WxH" runs the app on a screen of that size (640x1136);
# QUORVIA_TOUR_SCREEN=WxH runs it on another one (the coordinates of a tour
# are layout units, the same at any density), and QUORVIA_TOUR_ARGS passes
# more arguments to the app (e.g. "--draw-every-frame --frame-stats").
#
# usage: run_tour.sh QUORVIA QUORVIA_SERVICE TOUR WORK
set -euo pipefail
quorvia=$(realpath "$1") service=$(realpath "$2") tour=$(realpath "$3") work=$(realpath -m "$4")

now=$(sed -n 's/^# *now: *//p' "$tour" | head -n 1)
now=${now:-2026-03-04 09:30:00}
screen=$(sed -n 's/^# *screen: *//p' "$tour" | head -n 1)
screen=${screen:-640x1136}
screen=${QUORVIA_TOUR_SCREEN:-$screen}
read -r -a app_args <<<"${QUORVIA_TOUR_ARGS:-}"

fixture=$(sed -n 's/^# *fixture: *//p' "$tour" | head -n 1)
service_args=()
fixture_args=()
[ -n "$fixture" ] && fixture_args+=(--fixture "$(dirname "$tour")/$fixture")
service_args+=("${fixture_args[@]}")
read -r -a extra <<<"$(sed -n 's/^# *service: *//p' "$tour" | head -n 1)"
service_args+=("${extra[@]}")

rm -rf "$work"
mkdir -p "$work/service-data" "$work/documents" "$work/config" "$work/xdg"
export XDG_CONFIG_HOME=$work/xdg

# The files exist before the service's shell opens them, so the wait below
# never reads a file that is not there yet.
: >"$work/service.out"
: >"$work/service.err"
"$service" --port 0 --data "$work/service-data" --now "$now" --quiet --no-prewarm "${service_args[@]}" \
  >"$work/service.out" 2>"$work/service.err" &
service_pid=$!
trap 'kill $service_pid 2>/dev/null || true; wait $service_pid 2>/dev/null || true' EXIT

port=
for _ in $(seq 1 600); do
  port=$(sed -n 's/^listening on \([0-9][0-9]*\).*/\1/p' "$work/service.out" | head -n 1)
  [ -n "$port" ] && break
  if ! kill -0 $service_pid 2>/dev/null; then
    echo "quorvia-service ended before listening:" >&2
    cat "$work/service.err" >&2
    exit 1
  fi
  sleep 0.05
done
if [ -z "$port" ]; then
  echo "quorvia-service did not start listening" >&2
  exit 1
fi

# Control switches of the tour (e.g. the answer every registration gets).
while read -r path fields; do
  [ -n "$path" ] || continue
  args=()
  for f in $fields; do args+=(--data-urlencode "$f"); done
  curl -sf -o /dev/null -X POST "${args[@]}" "http://127.0.0.1:$port$path" || {
    echo "control $path failed" >&2
    exit 1
  }
done < <(sed -n 's/^# *control: *//p' "$tour")

# "{password:NAME}" in the tour stands for that demo account's password
# (made at random with the data folder).
script=$work/$(basename "$tour")
cp "$tour" "$script"
while IFS=$'\t' read -r account password; do
  [ -n "$account" ] || continue
  sed -i "s|{password:$account}|$password|g" "$script"
done < <("$service" --accounts --data "$work/service-data" "${fixture_args[@]}")

base=http://127.0.0.1:$port
cd "$work"
# One run of the app per part between "restart" lines.
awk -v out="$script" 'BEGIN { n = 1 } /^[ \t]*restart[ \t]*$/ { n++; next } { print > (out "." n) }' \
  "$script"
parts=$(($(grep -cE '^[[:space:]]*restart[[:space:]]*$' "$script" || true) + 1))
for i in $(seq 1 "$parts"); do
  part=$script.$i
  [ -f "$part" ] || : >"$part"
  "$quorvia" --headless --now "$now" --network wifi --screen "$screen" \
    --documents "$work/documents" --set configDirectory="$work/config" \
    --set serviceBaseUrl="$base" --set startLogUrl="$base/phoneApp/startLog" \
    --set registrationUrl="$base/register" \
    "${app_args[@]}" --script "$part"
done
