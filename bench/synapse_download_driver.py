#!/usr/bin/python3
"""Drives the engine over its pipes for bench/synapse_download.sh: a search, then rounds of a timed
`curl -o` and a timed engine download of the same file; prints the best of each and the engine's
peak resident memory (from /proc)."""
import os
import shutil
import subprocess
import sys
import threading
import time

engine_path, rounds, url, size, tmp = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]


def time_curl():
    output = os.path.join(tmp, "curl.out")
    total = subprocess.run(["curl", "-s", "-o", output, "-w", "%{time_total}", url], check=True,
                           capture_output=True, text=True).stdout
    os.remove(output)
    return float(total)


def finished(engine):
    while True:
        line = engine.stdout.readline()
        if not line:
            raise SystemExit("the engine ended")
        if line.startswith("finished "):
            return line.rstrip("\n")


def watch_memory(pid, peak, stop):
    while not stop.is_set():
        try:
            with open(f"/proc/{pid}/status") as status:
                for field in status:
                    if field.startswith("VmHWM:"):
                        peak[0] = max(peak[0], int(field.split()[1]))
        except OSError:
            return
        time.sleep(0.05)


engine = subprocess.Popen([engine_path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
peak, stop = [0], threading.Event()
watcher = threading.Thread(target=watch_memory, args=(engine.pid, peak, stop))
watcher.start()
engine.stdin.write("StartSearch package-type=1\n")
engine.stdin.flush()
print("search:", finished(engine))
best = None
curl_seconds = None
for _ in range(rounds):
    seconds = time_curl()
    curl_seconds = seconds if curl_seconds is None else min(curl_seconds, seconds)
    start = time.monotonic()
    engine.stdin.write("StartDownload\n")
    engine.stdin.flush()
    answer = finished(engine)
    seconds = time.monotonic() - start
    if not answer.startswith("finished 0 "):
        raise SystemExit("download failed: " + answer)
    best = seconds if best is None else min(best, seconds)
    for entry in os.listdir(tmp):
        shutil.rmtree(os.path.join(tmp, entry), ignore_errors=True)
engine.stdin.close()
engine.wait()
stop.set()
watcher.join()

mib = size / (1024 * 1024)
print(f"package: {mib:.0f} MiB, best of {rounds}")
print(f"curl -o: {curl_seconds:.3f} s ({mib / curl_seconds:.0f} MiB/s)")
print(f"engine:  {best:.3f} s ({mib / best:.0f} MiB/s), download, SHA-256 and package check included")
print(f"engine throughput: {100 * curl_seconds / best:.0f} % of curl's (goal: at least 90 %)")
print(f"engine peak resident memory: {peak[0] / 1024:.1f} MiB (goal: at most 64 MiB)")
