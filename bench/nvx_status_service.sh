#!/usr/bin/env bash
# `nvx status` on the demo machine through the service nvxd on a private system bus (the demo's
# world, scripts/private-bus): cold (the bus starts nvxd for the call)
# and warm (nvxd already running), the whole client from start to exit; then the idle service's
# processor time over IDLE seconds and its resident memory. Goals: warm median at most 1.5x the
# in-process 20 ms (30 ms), cold under 300 ms, idle no processor time and under 20 MiB.
#   bench/nvx_status_service.sh [ROUNDS] [IDLE_SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${NVX_BUILD_DIR:-build}/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 1 --target nvx nvxd pcident vidavari smbios-fixture >/dev/null
bin=$(realpath "$build/bin")

scratch=$(realpath "$(mktemp -d "${build}/nvx-service.XXXXXX")")
cleanup() {
    [[ -f $scratch/bus/pid ]] && kill "$(cat "$scratch/bus/pid")" 2>/dev/null || true
    [[ -f $scratch/warm/pid ]] && kill "$(cat "$scratch/warm/pid")" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
scripts/demo-world "$scratch/world" "$bin" >/dev/null
mkdir -p "$scratch/tmp"
for v in $(env | sed -n 's/^\(NVX_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done
export NVX_PLATFORM_INI=$scratch/world/platform.ini TMPDIR=$scratch/tmp
# Two buses: on one nvxd leaves a second after its call (each round waits for that: every call a
# cold start), on the other it stays (every call warm).
cold=$(scripts/private-bus "$scratch/bus" "$bin" 1)
warm=$(scripts/private-bus "$scratch/warm" "$bin" 3600)

cd "$scratch"
/usr/bin/python3 - "${1:-20}" "${2:-10}" "$bin/nvx" "$cold" "$warm" <<'PY'
import os, statistics, subprocess, sys, time
rounds, idle, nvx, cold, warm = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]

def status(address):
    env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=address)
    start = time.perf_counter()
    subprocess.run([nvx, "status"], env=env, check=True, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000

def nvxd(idle_seconds):
    """The process id of the nvxd started with --idle-seconds IDLE_SECONDS, or None."""
    wanted = b"--idle-seconds\0" + idle_seconds.encode() + b"\0"
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                line = f.read()
        except OSError:
            continue
        if line.split(b"\0")[0].endswith(b"/nvxd") and wanted in line:
            return int(pid)
    return None

status(warm)  # starts the warm one
colds, warms = [], []
for _ in range(rounds):
    while nvxd("1"):  # the cold bus's nvxd leaves a second after its call
        time.sleep(0.05)
    colds.append(status(cold))
    warms.append(status(warm))
for name, times in (("warm", warms), ("cold", colds)):
    print(f"nvx status through the service, {name}: {rounds} rounds, best {min(times):.1f} ms, "
          f"median {statistics.median(times):.1f} ms")

pid = nvxd("3600")
def cpu_seconds():
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
before = cpu_seconds()
time.sleep(idle)
used = cpu_seconds() - before
with open(f"/proc/{pid}/status") as f:
    rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:")) / 1024
print(f"idle nvxd: {used / idle * 100:.3f} % of a core over {idle:.0f} s, resident {rss:.1f} MiB")
PY
