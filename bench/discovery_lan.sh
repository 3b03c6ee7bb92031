#!/usr/bin/env bash
# Discovery timings on a simulated two-host network (needs root for the
# network namespaces). See bench/discovery_bench.cpp for what is measured.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build >/dev/null
exec tests/netns/lan build/bench/discovery_bench "$PWD/build/tests/fake_renderer"
