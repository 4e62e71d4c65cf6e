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
# A line "service stop" ends the service where the app stands in the tour,
# "service start" starts it again on the same port and data folder (and waits
# until it listens), "service control PATH NAME=VALUE..." posts to its control
# endpoint then; the app waits at each such line until it is done.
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
# Starts the service (on $1, 0: a free one) and waits until it listens; its
# pid is kept in service.pid, its port in service.port.
start_service() {
  local out=$work/service.out.$2
  : >"$out"
  "$service" --port "$1" --data "$work/service-data" --now "$now" --quiet --no-prewarm \
    "${service_args[@]}" >"$out" 2>>"$work/service.err" &
  local pid=$!
  echo $pid >"$work/service.pid"
  local listening=
  for _ in $(seq 1 600); do
    listening=$(sed -n 's/^listening on \([0-9][0-9]*\).*/\1/p' "$out" | head -n 1)
    [ -n "$listening" ] && break
    if ! kill -0 $pid 2>/dev/null; then
      echo "quorvia-service ended before listening:" >&2
      cat "$work/service.err" >&2
      return 1
    fi
    sleep 0.05
  done
  if [ -z "$listening" ]; then
    echo "quorvia-service did not start listening" >&2
    return 1
  fi
  echo "$listening" >"$work/service.port"
}
stop_service() {
  local pid
  pid=$(cat "$work/service.pid" 2>/dev/null || true)
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  : >"$work/service.pid"
}
trap 'stop_service' EXIT
start_service 0 0
port=$(cat "$work/service.port")

# Posts a control switch (PATH NAME=VALUE...) to the service.
control() {
  local path=$1
  shift
  local args=()
  for f in "$@"; do args+=(--data-urlencode "$f"); done
  curl -sf -o /dev/null -X POST "${args[@]}" "http://127.0.0.1:$port$path" || {
    echo "control $path failed" >&2
    return 1
  }
}
# Control switches of the tour (e.g. the answer every registration gets).
while read -r path fields; do
  [ -n "$path" ] || continue
  read -r -a field_list <<<"$fields"
  control "$path" "${field_list[@]}" || exit 1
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
# The "service ..." lines of a part: the app writes a picture into a named
# pipe where the line stood (so the shell knows it has got there), and a
# second one that it can only write once the shell has done the line.
service_steps() {
  local part=$1 n=0 line
  while IFS= read -r line; do
    n=$((n + 1))
    cat "$part.service-$n-reached" >/dev/null
    read -r -a words <<<"$line"
    case "${words[1]:-}" in
      stop) stop_service ;;
      start) start_service "$port" "$n.$part_index" || echo "service start failed" >&2 ;;
      control) control "${words[@]:2}" || true ;;
      *) echo "unknown service line: $line" >&2 ;;
    esac
    cat "$part.service-$n-done" >/dev/null
  done < <(grep -E '^[[:space:]]*service[[:space:]]' "$part")
}
for i in $(seq 1 "$parts"); do
  part=$script.$i
  part_index=$i
  [ -f "$part" ] || : >"$part"
  steps=$(grep -cE '^[[:space:]]*service[[:space:]]' "$part" || true)
  helper=
  if [ "$steps" -gt 0 ]; then
    for n in $(seq 1 "$steps"); do
      mkfifo "$part.service-$n-reached" "$part.service-$n-done"
    done
    awk -v p="$part" '/^[ \t]*service[ \t]/ { n++; print "shot " p ".service-" n "-reached"; print "shot " p ".service-" n "-done"; next } { print }' \
      "$part" >"$part.app"
    service_steps "$part" &
    helper=$!
  else
    cp "$part" "$part.app"
  fi
  status=0
  "$quorvia" --headless --now "$now" --network wifi --screen "$screen" \
    --documents "$work/documents" --set configDirectory="$work/config" \
    --set serviceBaseUrl="$base" --set startLogUrl="$base/phoneApp/startLog" \
    --set registrationUrl="$base/register" \
    "${app_args[@]}" --script "$part.app" || status=$?
  if [ -n "$helper" ]; then
    # A part that ended before its service lines leaves the helper waiting
    # on a pipe: it ends, and its reader sees the pipe closed.
    kill "$helper" 2>/dev/null || true
    for n in $(seq 1 "$steps"); do
      for end in reached done; do
        exec 3<>"$part.service-$n-$end"
        exec 3>&-
      done
    done
    wait "$helper" 2>/dev/null || true
  fi
  [ "$status" -eq 0 ] || exit "$status"
done
