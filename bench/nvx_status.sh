#!/usr/bin/env bash
# Times `nvx status` on the demo machine (the demo's world: a Meridian notebook's Vault and SMBIOS
# dump, with the real pcident and vidavari), the whole program from start to exit. Goal: a median
# of at most 100 ms. Builds an optimised copy in build/bench and works in a scratch folder that
# it removes.
#   bench/nvx_status.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${NVX_BUILD_DIR:-build}/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 1 --target nvx pcident vidavari smbios-fixture >/dev/null
bin=$(realpath "$build/bin")

scratch=$(realpath "$(mktemp -d "${build}/nvx-status.XXXXXX")")
trap 'rm -rf "$scratch"' EXIT
scripts/demo-world "$scratch/world" "$bin" >/dev/null
mkdir -p "$scratch/tmp"

cd "$scratch"
/usr/bin/python3 - "${1:-20}" "$bin/nvx" "$scratch" <<'PY'
import os, statistics, subprocess, sys, time
rounds, nvx, scratch = int(sys.argv[1]), sys.argv[2], sys.argv[3]
env = {k: v for k, v in os.environ.items() if not k.startswith("NVX_")}
env.update(NVX_PLATFORM_INI=f"{scratch}/world/platform.ini", TMPDIR=f"{scratch}/tmp")
times = []
for _ in range(rounds):
    start = time.perf_counter()
    subprocess.run([nvx, "status"], env=env, check=True, stdout=subprocess.DEVNULL)
    times.append((time.perf_counter() - start) * 1000)
print(f"nvx status: {rounds} rounds, best {min(times):.1f} ms, median {statistics.median(times):.1f} ms")
PY
