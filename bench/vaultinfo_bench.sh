#!/usr/bin/env bash
# Times the creation of INVXVAULTInfo on a demo-like Vault of a Meridian notebook, with the real
# pcident and vidavari reading an SMBIOS fixture dump (goal: at most 25 ms, most of it process
# start-up). Builds an optimised copy in build/bench and works in a scratch folder that it removes.
#   bench/vaultinfo_bench.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${NVX_BUILD_DIR:-build}/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 1 --target vaultinfo_bench pcident vidavari smbios-fixture >/dev/null

scratch=$(realpath "$(mktemp -d "${build}/vaultinfo.XXXXXX")")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/vault" "$scratch/registry" "$scratch/user" "$scratch/tmp" "$scratch/work"
/usr/bin/python3 demo/make-vault.py "$scratch/vault" >/dev/null
"$build/bin/smbios-fixture" notebook "$scratch/notebook.bin"

cd "$scratch/work"
NVX_PLATFORM_INI=/nonexistent NVX_VAULT="$scratch/vault" NVX_SMBIOS="$scratch/notebook.bin" \
NVX_REGISTRY="$scratch/registry" NVX_USER_REGISTRY="$scratch/user" TMPDIR="$scratch/tmp" \
NVX_BIN_DIR="$(realpath "$OLDPWD/$build/bin")" \
    "$OLDPWD/$build/bin/vaultinfo_bench" "${1:-20}"
