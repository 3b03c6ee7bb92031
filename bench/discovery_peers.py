#!/usr/bin/python3
"""Start to listed for Rygel and gmediarender (bench/discovery_starts.sh).

    discovery_peers.py BUILD STARTS
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import run_e2e  # noqa: E402

build, starts = sys.argv[1], sys.argv[2]
net = run_e2e.Network(build)
try:
    net.start_peers()
    time.sleep(3)  # the peers are up and have announced themselves
    print("Rygel and gmediarender:", flush=True)
    subprocess.run([os.path.join(build, "bench", "discovery_starts"), starts, "rygel-playbin-test", "gmr-test"],
                   check=True)
finally:
    net.stop()
