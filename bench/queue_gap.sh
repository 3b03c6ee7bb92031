#!/bin/bash
# The gap between queue items on gmediarender, in the two-host test network:
# gmediarender in the TV's namespace, the benchmark in the program's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
exec "$here/../tests/netns/lan" bash -c '
    ip netns exec "$VANTREL_TV_NETNS" gmediarender -I veth-tv -p 49494 -f gmr-bench \
        --gstout-audiopipe "fakesink sync=true" --gstout-videosink fakesink >/dev/null 2>&1 &
    renderer=$!
    trap "kill $renderer" EXIT
    sleep 4
    XDG_CACHE_HOME=$(mktemp -d) "'"$build"'/bench/queue_gap" http://10.77.0.2:49494/description.xml'
