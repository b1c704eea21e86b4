#!/usr/bin/env bash
# pcident against dmidecode on the same dump of 100 SMBIOS structures: whole-process wall time,
# median of several runs. pcident -Ds must take at most 0.8 times what dmidecode takes to print
# one string (-s), the nearest thing dmidecode does. `true` in the same rounds shows what a
# process's start and end alone take on the machine.
#   bench/pcident_vs_dmidecode.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/main}
runs=${2:-31}
bin=$build/bin
dmidecode=$(command -v dmidecode || echo /usr/sbin/dmidecode)
[[ -x $bin/pcident && -x $bin/smbios-fixture ]] || { echo "build first: $bin/pcident, $bin/smbios-fixture" >&2; exit 2; }
[[ -x $dmidecode ]] || { echo "dmidecode is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dump=$work/notebook-100.bin
# The notebook preset has 5 structures and the end of table; 94 more make 100.
"$bin/smbios-fixture" notebook "$dump" --filler 94
count=$("$dmidecode" --from-dump "$dump" 2>/dev/null | sed -n 's/^\([0-9]*\) structures occupying.*/\1/p')
echo "dump: $dump ($count structures, $(stat -c %s "$dump") bytes)"

export NVX_SMBIOS=$dump NVX_PLATFORM_INI=$work/none.ini

# Whole-process wall time of each command, the commands interleaved run by run so that the
# load of a shared machine falls on all of them alike; medians in microseconds.
python3 - "$runs" "$bin/pcident" "$dmidecode" "$dump" <<'PY'
import statistics, subprocess, sys, time
sys.path.insert(0, "bench")
from record_row import record
runs, pcident, dmidecode, dump = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
commands = {
    "pcident -Ds": [pcident, "-Ds"],
    "dmidecode --from-dump": [dmidecode, "--from-dump", dump],
    "dmidecode --from-dump -s system-serial-number": [dmidecode, "--from-dump", dump, "-s", "system-serial-number"],
    # The floor: a process that does nothing, to tell the program's own time from the start's.
    "true (an empty process)": ["true"],
}
times = {name: [] for name in commands}
for command in commands.values():  # warm the page cache
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
for _ in range(runs):
    for name, command in commands.items():
        start = time.perf_counter_ns()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times[name].append((time.perf_counter_ns() - start) // 1000)
medians = {name: statistics.median(values) for name, values in times.items()}
for name, value in medians.items():
    print(f"{name:<48} {value:8.0f} us")
anchor = "dmidecode --from-dump -s system-serial-number"
ratio = medians["pcident -Ds"] / medians[anchor]
ok = ratio <= 0.80
record({"measure": "pcident -Ds (100 structures)", "unit": "ms",
        "ours": [t / 1000 for t in times["pcident -Ds"]],
        "anchor_name": "dmidecode --from-dump -s", "stat": "median", "ratio_max": 0.80, "goal": "<= 0.80x",
        "anchor": [t / 1000 for t in times[anchor]]})
print(f"pcident -Ds / dmidecode -s: {ratio:.2f}x (goal <= 0.80x, median of {runs} runs) {'OK' if ok else 'OVER'}")
sys.exit(0 if ok else 1)
PY
