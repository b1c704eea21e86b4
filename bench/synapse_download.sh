#!/usr/bin/env bash
# Downloads a 256 MiB package (or MIB) from a loopback server through the engine and compares it with
# `curl -o` on the same file. Goals: at least 90 % of curl's throughput, and at most 64 MiB peak
# resident memory in the engine. Builds an optimised engine in build/bench; scratch files go to a
# temporary folder beside the build, removed at the end.
# Rounds alternate between curl and the engine, and the best of each counts, so that other load
# on the machine weighs on both alike.
# It also prints each round and the processor time of both (which other load does not change).
# With NVX_BENCH_PROFILE=FILE, perf records the engine meanwhile; bench/profile_summary.py FILE ROUNDS
# then gives the milliseconds of each step of a download (SHA-256, file write, socket receive, ...).
#   bench/synapse_download.sh [ROUNDS] [MIB]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
mib=${2:-256}

build=${NVX_BUILD_DIR:-build}/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if ! log=$(cmake --build "$build" -j 1 --target Synapse nvx-catalog 2>&1); then
    echo "$log" >&2
    exit 1
fi

work=$(realpath "$(mktemp -d "${build}/synapse.XXXXXX")")
peer=
cleanup() {
    [[ -n "$peer" ]] && kill "$peer" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/www/nvx" "$work/src/DIAG" "$work/vault/DIAG" "$work/tmp"

head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/src/DIAG/BIG.BIN"
"$build/bin/nvx-catalog" pack "$work/src" "$work/www/nvx/big.tar"
rm -rf "$work/src"
"$build/bin/nvx-catalog" keygen "$work/private.pem" "$work/public.pem"
cat > "$work/www/manifest.json" <<JSON
{"format": 1, "packages": [{"type": 1, "version": "9.9", "file": "nvx/big.tar", "machines": [{}]}]}
JSON
"$build/bin/nvx-catalog" build "$work/www" "$work/private.pem"

/usr/bin/python3 tests/peers/http_peer.py "$work/www" > "$work/port" &
peer=$!
for _ in $(seq 100); do [[ -s "$work/port" ]] && break; sleep 0.05; done
port=$(awk '{print $2}' "$work/port")
url="http://127.0.0.1:$port/nvx/big.tar"
printf '[GENERAL]\r\nMASTER_CATALOG_URL=http://127.0.0.1:%s/catalog.json\r\nHTTP_PROXY=\r\n' "$port" > "$work/vault/NETWORK.INI"

NVX_VAULT="$work/vault" NVX_UPDATE_KEY="$work/public.pem" NVX_UPDATE_STATE="$work/update-state" \
    NVX_PLATFORM_INI=/nonexistent TMPDIR="$work/tmp" \
    PYTHONPATH=bench /usr/bin/python3 bench/synapse_download_driver.py "$build/bin/Synapse" "$rounds" "$url" \
    "$(stat -c %s "$work/www/nvx/big.tar")" "$work/tmp"
