#!/usr/bin/env bash
# Throughput of the file server against nginx (sendfile on), both serving the
# same 1 GiB file over loopback in the same run, plus the server's peak memory.
# Goal: at least 0.9 x nginx, peak resident memory under 64 MiB.
# Usage: bench/file_server.sh [runs]   (default 5; installs nginx-light and curl)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

for package in nginx-light curl; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            nginx-light curl >/dev/null
        break
    fi
done
scripts/build >/dev/null

work=$(mktemp -d)
cleanup() {
    [[ -n "${nginx_pid:-}" ]] && kill "$nginx_pid" 2>/dev/null || true
    [[ -n "${ours_pid:-}" ]] && kill "$ours_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

dd if=/dev/zero of="$work/1" bs=1M count=1024 status=none
cat "$work/1" >/dev/null  # both servers read from the page cache

cat >"$work/nginx.conf" <<CONF
daemon off;
user root;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 64; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    server {
        listen 127.0.0.1:18802;
        root $work;
    }
}
CONF
nginx -c "$work/nginx.conf" &
nginx_pid=$!

coproc OURS { exec build/bench/serve_file 18801 "$work/1"; }
ours_pid=$OURS_PID
read -r _ <&"${OURS[0]}"  # "ready PORT"
sleep 0.5

# Runs alternate between the two servers so that a change in machine load
# affects both alike; the median of each side is compared.
speed() { curl -s -o /dev/null -w '%{speed_download}\n' "$1"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: >"$work/nginx.speeds"
: >"$work/ours.speeds"
for _ in $(seq "$runs"); do
    speed http://127.0.0.1:18802/1 >>"$work/nginx.speeds"
    speed http://127.0.0.1:18801/1 >>"$work/ours.speeds"
done
nginx_speed=$(median <"$work/nginx.speeds")
ours_speed=$(median <"$work/ours.speeds")
peak_kib=$(awk '/VmHWM/ { print $2 }' "/proc/$ours_pid/status")

awk -v o="$ours_speed" -v n="$nginx_speed" -v m="$peak_kib" 'BEGIN {
    printf "nginx (sendfile):  %8.0f MiB/s\n", n / 1048576
    printf "vantrel:           %8.0f MiB/s  (%.2f x nginx)\n", o / 1048576, o / n
    printf "vantrel peak RSS:  %8.1f MiB\n", m / 1024
    ok = (o >= 0.9 * n) && (m < 64 * 1024)
    print ok ? "PASS" : "FAIL"
    exit ok ? 0 : 1
}'
