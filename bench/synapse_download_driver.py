#!/usr/bin/python3
"""Drives the engine over its pipes for bench/synapse_download.sh: a search, then rounds of a timed
`curl -o` (and `sha256sum` of what it stored) and a timed engine download of the same file; prints
the best of each and the engine's peak resident memory (from /proc)."""
import os
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time

from record_row import record

engine_path, rounds, url, size, tmp = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]


def cpu_of_children():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def cpu_of(pid):
    """User and system seconds the process has used so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def time_curl():
    """Seconds of `curl -o`, and of `curl -o` followed by `sha256sum` of the file it wrote; and the
    processor seconds `curl -o` used."""
    output = os.path.join(tmp, "curl.out")
    before = cpu_of_children()
    fetched = float(subprocess.run(["curl", "-s", "-o", output, "-w", "%{time_total}", url], check=True,
                                   capture_output=True, text=True).stdout)
    curl_cpu.append(cpu_of_children() - before)
    start = time.monotonic()
    subprocess.run(["sha256sum", output], check=True, stdout=subprocess.DEVNULL)
    hashed = time.monotonic() - start
    os.remove(output)
    return fetched, fetched + hashed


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
# NVX_BENCH_PROFILE=FILE records the engine's call stacks with perf while it downloads (perf's own
# cost slows the engine: the times are then not the benchmark's).
profile = os.environ.get("NVX_BENCH_PROFILE")
profiler = subprocess.Popen(["perf", "record", "-q", "-g", "-o", profile, "-p", str(engine.pid)]) if profile else None
peak, stop = [0], threading.Event()
watcher = threading.Thread(target=watch_memory, args=(engine.pid, peak, stop))
watcher.start()
engine.stdin.write("StartSearch package-type=1\n")
engine.stdin.flush()
print("search:", finished(engine))
engine_times, curl_times, curl_sha_times, engine_cpu, curl_cpu = [], [], [], [], []
for _ in range(rounds):
    seconds, with_sha = time_curl()
    curl_times.append(seconds)
    curl_sha_times.append(with_sha)
    start, cpu_before = time.monotonic(), cpu_of(engine.pid)
    engine.stdin.write("StartDownload\n")
    engine.stdin.flush()
    answer = finished(engine)
    seconds = time.monotonic() - start
    if not answer.startswith("finished 0 "):
        raise SystemExit("download failed: " + answer)
    engine_times.append(seconds)
    engine_cpu.append(cpu_of(engine.pid) - cpu_before)
    for entry in os.listdir(tmp):
        shutil.rmtree(os.path.join(tmp, entry), ignore_errors=True)
if profiler:
    profiler.send_signal(signal.SIGINT)
    profiler.wait()
engine.stdin.close()
engine.wait()
stop.set()
watcher.join()

mib = size / (1024 * 1024)
best, curl_seconds = min(engine_times), min(curl_times)
print(f"package: {mib:.0f} MiB, best of {rounds}")
print(f"curl -o: {curl_seconds:.3f} s ({mib / curl_seconds:.0f} MiB/s)")
print(f"engine:  {best:.3f} s ({mib / best:.0f} MiB/s), download, SHA-256 and package check included")
print("rounds, curl -o:", " ".join(f"{t:.3f}" for t in curl_times))
print("rounds, engine: ", " ".join(f"{t:.3f}" for t in engine_times))
# Processor time does not depend on what else runs: it shows the work each does for the same bytes.
print(f"processor time, median: curl -o {statistics.median(curl_cpu):.3f} s, "
      f"engine {statistics.median(engine_cpu):.3f} s (both threads)")
print(f"engine throughput: {100 * curl_seconds / best:.0f} % of curl's (goal: at least 90 %)")
print(f"engine peak resident memory: {peak[0] / 1024:.1f} MiB (goal: at most 64 MiB)")

record({"measure": f"engine download {mib:.0f} MiB", "unit": "MiB/s", "higher_is_better": True,
        "ours": [mib / t for t in engine_times], "anchor_name": "curl -o",
        "anchor": [mib / t for t in curl_times], "stat": "best", "ratio_min": 0.9, "goal": ">= 0.90x"})
record({"measure": f"download + SHA-256 check {mib:.0f} MiB", "unit": "s", "ours": engine_times,
        "anchor_name": "curl -o; sha256sum", "anchor": curl_sha_times, "stat": "median",
        "ratio_max": 1.0, "goal": "<= 1.00x"})
record({"measure": "engine peak memory", "unit": "MiB", "ours": [peak[0] / 1024], "max": 64,
        "goal": "<= 64 MiB"})
