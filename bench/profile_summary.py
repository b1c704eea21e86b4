#!/usr/bin/python3
"""Sums a perf recording of the engine (bench/synapse_download.sh with NVX_BENCH_PROFILE=FILE) into
the steps of a download, in milliseconds of processor time per download, so that two recordings
can be compared step by step:

    bench/profile_summary.py FILE DOWNLOADS

A sample counts for the first step its call stack shows, innermost first."""
import collections
import subprocess
import sys

# (step, what in a stack frame marks it), tried in order on each frame from the innermost out.
STEPS = [
    ("SHA-256", "libcrypto"),
    ("socket receive", "tcp_recvmsg"),
    ("file write", "ksys_write"),
    ("page faults", "asm_exc_page_fault"),
    ("copy for the hasher", "__memmove"),
    ("waiting and waking (futex)", "futex"),
]


def step_of(frames):
    for frame in frames:
        for step, mark in STEPS:
            if mark in frame:
                return step
    return "other"


def main():
    recording, downloads = sys.argv[1], int(sys.argv[2])
    script = subprocess.run(["perf", "script", "-i", recording, "-F", "period,ip,sym,dso"], check=True,
                            capture_output=True, text=True).stdout
    totals = collections.Counter()
    for sample in script.strip().split("\n\n"):
        lines = sample.strip().splitlines()
        if not lines:
            continue
        totals[step_of(lines[1:])] += int(lines[0].split()[0])
    whole = sum(totals.values())
    for step, nanoseconds in totals.most_common():
        print(f"{step:28} {nanoseconds / 1e6 / downloads:7.1f} ms  {100 * nanoseconds / whole:5.1f} %")
    print(f"{'all':28} {whole / 1e6 / downloads:7.1f} ms")


main()
