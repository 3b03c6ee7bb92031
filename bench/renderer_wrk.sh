#!/usr/bin/env bash
# Keep-alive GetTransportInfo POSTs against the emulated renderer with wrk,
# on loopback in a private network namespace: requests per second and p99
# latency. Bounded: 2 threads, 32 connections, 10 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v wrk >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends wrk >/dev/null
fi
scripts/build >/dev/null
script=$(mktemp --suffix=.lua)
trap 'rm -f "$script"' EXIT
cat >"$script" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = 'text/xml; charset="utf-8"'
wrk.headers["SOAPACTION"] = '"urn:schemas-upnp-org:service:AVTransport:1#GetTransportInfo"'
wrk.body = '<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body><u:GetTransportInfo xmlns:u="urn:schemas-upnp-org:service:AVTransport:1"><InstanceID>0</InstanceID></u:GetTransportInfo></s:Body></s:Envelope>'
LUA
tests/netns/isolated bash -c '
    coproc RENDERER { exec build/bench/serve_renderer; }
    read -r _ port <&"${RENDERER[0]}"
    wrk -t2 -c32 -d10s --latency -s "'"$script"'" \
        "http://127.0.0.1:$port/_urn:schemas-upnp-org:service:AVTransport_control"
    kill $RENDERER_PID
'
