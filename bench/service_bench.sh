#!/usr/bin/env bash
# The reference service under load, side by side in one run, on 127.0.0.1 only:
#   sign-in at 64 clients: the service as it runs against the same service with
#   --no-feed-cache;
#   files: the courseware of the same feed from the service against nginx serving
#   the same bytes from a folder;
#   the service's memory before the load and after it (once its idle threads
#   have ended).
# wrk drives the load (every request on a connection of its own, as the service
# closes each one, for nginx too). nginx and wrk are installed here through
# apt-get when missing; nothing of them is left running.
#
# usage: bench/service_bench.sh [SECONDS]     (each measurement, default 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
cd "$root"

need=()
command -v wrk >/dev/null || need+=(wrk)
[ -x /usr/sbin/nginx ] || need+=(nginx-light)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "service_bench: installing ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  # The package's own nginx is not started (no service manager in use here), nor wanted.
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

cmake --preset release >/dev/null
cmake --build --preset release --target quorvia-service -- -j4 >/dev/null
service=$root/build/release/bin/quorvia-service

work=$(mktemp -d /tmp/quorvia-service-bench-XXXXXX)
chmod 755 "$work" # nginx's workers run as another user
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One account of a school's size: 60 lessons with two decks of 20 pages (about
# 70 KB each) and a 2 MB recording; the feed carries 30 of them.
cat >"$work/fixture.json" <<'JSON'
{"teachers": [{"id": 1, "name": "Amy 老师"}],
 "accounts": [{"name": "bench", "password": "pw", "generate": {
   "lessons": 60, "decksPerLesson": 2, "pagesPerDeck": 20, "pageSize": 70000,
   "recordingsPerLesson": 1, "recordingSize": 2000000,
   "firstDay": -90, "lastDay": 30, "firstId": 100000, "teacher": 1}}]}
JSON

start_service() { # name args...
  local name=$1
  shift
  mkdir -p "$work/$name"
  "$service" --port 0 --data "$work/$name/data" --fixture "$work/fixture.json" --quiet \
    --no-throttle "$@" >"$work/$name/out" 2>"$work/$name/err" &
  pids+=($!)
  eval "${name}_pid=$!"
  for _ in $(seq 1 600); do
    port=$(sed -n 's/^listening on \([0-9]*\)/\1/p' "$work/$name/out")
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { echo "service_bench: $name did not start" >&2; cat "$work/$name/err" >&2; exit 1; }
  eval "${name}_port=$port"
}

start_service cached
start_service uncached --no-feed-cache

obj='{"user":{"name":"bench","password":"pw","lessonArrangementCount":10,"lessonReviewCount":20},"lessons":[]}'
body="obj=$(printf '%s' "$obj" | od -An -tx1 -v | tr -d ' \n' | sed 's/\(..\)/%\1/g')"
cat >"$work/signin.lua" <<LUA
wrk.method = "POST"
wrk.body = "$body"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Connection"] = "close"
LUA

# The feed once from each (this also draws and keeps what the first answer needs).
curl -sf --data "$body" "http://127.0.0.1:$cached_port/consul/local/login" >"$work/feed.xml"
curl -sf --data "$body" "http://127.0.0.1:$uncached_port/consul/local/login" >/dev/null
grep -o '<Url>[^<]*</Url>' "$work/feed.xml" | sed 's|<Url>http://[^/]*||; s|</Url>||' >"$work/paths"
files=$(wc -l <"$work/paths")
feed_kb=$(($(wc -c <"$work/feed.xml") / 1024))

# nginx serves the same bytes under the same paths.
mkdir -p "$work/www" "$work/nginx"
chmod 755 "$work/www"
while read -r p; do
  mkdir -p "$work/www$(dirname "$p")"
  curl -sf -o "$work/www$p" "http://127.0.0.1:$cached_port$p"
done <"$work/paths"
nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$work/nginx/nginx.conf" <<NGINX
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  default_type application/octet-stream;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
}
NGINX
/usr/sbin/nginx -c "$work/nginx/nginx.conf" -g 'daemon off;' &
pids+=($!)
for _ in $(seq 1 100); do
  curl -sf -o /dev/null "http://127.0.0.1:$nginx_port$(head -n 1 "$work/paths")" && break
  sleep 0.05
done

cat >"$work/files.lua" <<'LUA'
local paths = {}
for line in io.lines(os.getenv("QUORVIA_BENCH_PATHS")) do paths[#paths + 1] = line end
local n = 0
request = function()
  n = n + 1
  return wrk.format("GET", paths[(n % #paths) + 1], {["Connection"] = "close"})
end
LUA
export QUORVIA_BENCH_PATHS=$work/paths

rss_mb() { awk '/VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
# Requests/s and MB/s from wrk's summary.
wrk_run() { # connections url script
  wrk -t4 -c"$1" -d"${seconds}s" --latency -s "$3" "$2" >"$work/wrk.out" 2>&1 || true
  cat "$work/wrk.out" >>"$work/wrk.log"
  local rps mbs
  rps=$(awk '/^Requests\/sec:/ { printf "%.0f", $2 }' "$work/wrk.out")
  mbs=$(awk '/^Transfer\/sec:/ { v = $2; u = substr(v, length(v) - 1); v = v + 0;
    if (u == "GB") v *= 1024; else if (u == "KB") v /= 1024; else if (u !~ /MB/) v /= 1048576;
    printf "%.0f", v }' "$work/wrk.out")
  errors=$(awk '/Non-2xx|Socket errors/ { print }' "$work/wrk.out" | tr '\n' ' ')
  echo "${rps:-0} ${mbs:-0} ${errors}"
}

# Warm: every file once through the service, so that what it keeps is kept before the
# "before" figure.
while read -r p; do curl -sf -o /dev/null "http://127.0.0.1:$cached_port$p"; done <"$work/paths"
before=$(rss_mb "$cached_pid")

read -r signin_cached _ e1 <<<"$(wrk_run 64 "http://127.0.0.1:$cached_port/consul/local/login" "$work/signin.lua")"
read -r signin_uncached _ e2 <<<"$(wrk_run 64 "http://127.0.0.1:$uncached_port/consul/local/login" "$work/signin.lua")"
read -r _ files_service e3 <<<"$(wrk_run 16 "http://127.0.0.1:$cached_port" "$work/files.lua")"
read -r _ files_nginx e4 <<<"$(wrk_run 16 "http://127.0.0.1:$nginx_port" "$work/files.lua")"
peak=$(awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$cached_pid/status")
threads_busy=$(ls "/proc/$cached_pid/task" | wc -l)
sleep 15 # idle threads end after 10 s
after=$(rss_mb "$cached_pid")
threads_after=$(ls "/proc/$cached_pid/task" | wc -l)

for e in "$e1" "$e2" "$e3" "$e4"; do [ -n "${e// /}" ] && echo "service_bench: wrk reported: $e" >&2; done
echo "feed: $feed_kb KB, files: $files ($(du -sm "$work/www" | cut -f1) MB), $seconds s each, $(nproc) cores"
echo "memory: before $before MB, after $after MB ($(awk -v a="$after" -v b="$before" 'BEGIN { printf "%+.0f", (a - b) * 100 / b }') %), peak $peak MB; threads $threads_busy after the load, $threads_after once idle"
echo "ratios: sign-in cached / uncached $(awk -v a="$signin_cached" -v b="$signin_uncached" 'BEGIN { printf "%.1f", a / b }')x, files service / nginx $(awk -v a="$files_service" -v b="$files_nginx" 'BEGIN { printf "%.2f", a / b }')x"
echo "sign-in 64 clients: $signin_cached req/s, uncached $signin_uncached req/s"
echo "files: $files_service MB/s, nginx $files_nginx MB/s"
