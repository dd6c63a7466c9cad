#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Python module's figures against its C++ underneath:

- zebconfig.check of a ZEBCFG_NETWORK dict, against the C++ check of the
  same configuration as a JSON text (zebconfig.check of the text runs the
  C++ parse and check and nothing of Python but the call) plus the dict's
  conversion to that text with Python's json module; target <= 1.5x;
- Client.get round trip, against the C++ client's typed GET
  (client_bench --get) on the same zebd; target <= 1.2x.

  bench/python/bench.py BUILD_DIR [--smoke]
"""
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

build = os.path.abspath(sys.argv[1])
smoke = "--smoke" in sys.argv
sys.path.insert(0, os.path.join(build, "python"))
import zebconfig  # noqa: E402

seconds = 0.2 if smoke else 1.0
rounds = 1 if smoke else 5


def rate(fn):
    best = 0.0
    for _ in range(rounds):
        n, t0 = 0, time.perf_counter()
        while time.perf_counter() - t0 < seconds:
            fn()
            n += 1
        best = max(best, n / (time.perf_counter() - t0))
    return best


net = zebconfig.normalize("ZEBCFG_NETWORK", {})
net["BondMode"] = 9
text = json.dumps(net)
py = rate(lambda: zebconfig.check("ZEBCFG_NETWORK", net))
dumps = rate(lambda: json.dumps(net))
cpp = rate(lambda: zebconfig.check("ZEBCFG_NETWORK", text))
floor = 1.0 / (1.0 / dumps + 1.0 / cpp)
met = 0
ratio = floor / py
ok = ratio <= 1.5
met += ok
print(f"PYTHON/check NETWORK dict {py:.0f}/s   C++ check + json.dumps {floor:.0f}/s   ratio {ratio:.3f}"
      f" target <= 1.5 {'met' if ok else 'MISSED'}")

with tempfile.TemporaryDirectory() as d:
    z = subprocess.Popen([os.path.join(build, "tools", "zebd"), "--store", d + "/s.db", "--listen", "127.0.0.1:0",
                          "--token-file", d + "/token"], stderr=subprocess.PIPE, text=True)
    try:
        for line in z.stderr:
            if line.startswith("listening on http://127.0.0.1:"):
                url = line.strip().split()[-1]
                break
        threading.Thread(target=lambda: [None for _ in z.stderr], daemon=True).start()
        c = zebconfig.Client(url, token_file=d + "/token")
        py_get = rate(lambda: c.get("ZEBCFG_NETWORK"))
        best = 0.0
        for _ in range(rounds):
            out = subprocess.run([os.path.join(build, "bench", "client_bench"), "--get", url, d + "/token",
                                  str(seconds)], capture_output=True, text=True, check=True).stdout
            best = max(best, float(out))
        ratio = best / py_get
        ok = ratio <= 1.2
        met += ok
        print(f"PYTHON/Client.get {py_get:.0f}/s   C++ ZEBClient_Get {best:.0f}/s   ratio {ratio:.3f}"
              f" target <= 1.2 {'met' if ok else 'MISSED'}")
    finally:
        z.kill()
        z.wait()
print(f"python targets met: {met} of 2")
sys.exit(0 if smoke or met == 2 else 1)
