#!/usr/bin/env bash
# Times the load and save of a 1 MiB Vault file through INVXWVaultFile (goal: under 20 ms each).
# Builds an optimised copy in build/bench, runs it on a scratch Vault beside the build folder
# (on the same disk as the sources, so the save's fsync is real), and removes the scratch Vault.
#   bench/vault_file_bench.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${NVX_BUILD_DIR:-build}/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 1 --target vault_file_bench >/dev/null

vault=$(mktemp -d "${build}/vault.XXXXXX")
vault=$(realpath "$vault")
trap 'rm -rf "$vault"' EXIT
mkdir "$vault/flashbio"
NVX_VAULT="$vault" NVX_PLATFORM_INI=/nonexistent "$build/bin/vault_file_bench" "${1:-20}"
