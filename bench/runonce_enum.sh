#!/usr/bin/env bash
# Times nvx-runonce walking a RunOnce list of 20 000 values (goal: under a second). The values are
# numbers, not commands, so the run measures the registry's enumeration alone: nothing is
# started and nothing is deleted. Uses an optimised build in build/bench and a scratch hive.
#   bench/runonce_enum.sh [VALUES]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${NVX_BUILD_DIR:-build}/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 1 --target nvx-runonce >/dev/null

hives=$(mktemp -d)
trap 'rm -rf "$hives"' EXIT
python3 - "$hives/HKCU.reg" "${1:-20000}" <<'PY'
import sys
with open(sys.argv[1], "w") as out:
    out.write("Windows Registry Editor Version 5.00\n\n")
    out.write("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce]\n")
    for i in range(int(sys.argv[2])):
        out.write(f'"value{i}"=dword:{i:08x}\n')
PY
chmod 700 "$hives"
NVX_USER_REGISTRY="$hives" NVX_PLATFORM_INI=/nonexistent bash -c "time '$build/bin/nvx-runonce'"
