#!/usr/bin/env bash
# Link up to renderer listed, over 20 runs, and the idle wake-ups, on the
# simulated two-host network started without a network (needs root): once
# with a simulated renderer that answers at a random moment within MX, once
# with gmediarender when it is installed. See bench/network_follow.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build >/dev/null
runs=${1:-20}
VANTREL_LAN_LATER=1 tests/netns/lan bash -c '
    sleep 3600 | ip netns exec "$VANTREL_TV_NETNS" build/tests/fake_renderer --honour-mx yes >/dev/null &
    sleep 0.5
    echo "simulated renderer (answers within MX):"
    build/bench/network_follow '"$runs"'
    kill %1 2>/dev/null || true
'
if command -v gmediarender >/dev/null; then
    VANTREL_LAN_LATER=1 tests/netns/lan bash -c '
        ip netns exec "$VANTREL_TV_NETNS" gmediarender -I veth-tv -p 49494 -f gmr-bench \
            --gstout-audiopipe "fakesink sync=true" --gstout-videosink fakesink >/dev/null 2>&1 &
        sleep 1
        echo "gmediarender:"
        build/bench/network_follow '"$runs"'
        kill %1 2>/dev/null || true
    '
fi
