#!/usr/bin/env bash
# Start to listed, over 20 starts each, on the simulated two-host network
# (needs root): 100 simulated renderers that answer at a random moment
# within MX, then Rygel and gmediarender; each with an empty cache and with
# the renderers remembered. About eight minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build >/dev/null
starts=${1:-20}
# The renderers print a line per answer: to a file, so that a full pipe
# never stops them answering.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
tests/netns/lan bash -c '
    sleep 3600 | ip netns exec "$VANTREL_TV_NETNS" build/tests/fake_renderer --count 100 --honour-mx yes >"'"$log"'" &
    renderers=$!
    until grep -q ready "'"$log"'"; do sleep 0.1; done
    echo "100 simulated renderers (answer within MX):"
    build/bench/discovery_starts '"$starts"' --count 100
    kill $renderers
'
tests/netns/lan python3 bench/discovery_peers.py "$PWD/build" "$starts"
