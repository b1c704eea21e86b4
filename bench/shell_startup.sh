#!/usr/bin/env bash
# From the process's start to the main window shown, on a demo Vault, and NvxWin's own peak resident
# memory, against a bare Qt window's start (bench/qt_window_bench.cpp) in the same rounds.
# Goal: no round above 3150 ms (the splash's 3 s floor plus 5 %); a peak at most 1.5 times the bare
# window's.
#   bench/shell_startup.sh [ROUNDS]
# The time comes from the program's own clock: with NVXWIN_SHOWN_STAMP=FILE it writes, when the window
# is first exposed, the nanoseconds since its process started. One Xvfb serves every round, so its
# start-up and memory count for neither side; /usr/bin/time measures the program alone.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}

build=${NVX_BUILD_DIR:-build}/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if ! log=$(cmake --build "$build" -j 1 --target NvxWin nvxd qt_window_bench pcident vidavari smbios-fixture 2>&1); then
    echo "$log" >&2
    exit 1
fi
bin=$(realpath "$build/bin")

work=$(realpath "$(mktemp -d "${build}/startup.XXXXXX")")
xvfb=
cleanup() {
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
    [[ -s "$work/bus/pid" ]] && kill "$(cat "$work/bus/pid")" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
scripts/demo-world "$work/demo" "$bin" >/dev/null
mkdir -p "$work/demo/work" "$work/tmp"
# NvxWin reads the machine through the service, as on a user's desktop: a private system bus that
# starts nvxd in the demo's world (running, after the first round, as it stays for a minute).
bus=$(NVX_PLATFORM_INI="$work/demo/platform.ini" TMPDIR="$work/tmp" scripts/private-bus "$work/bus" "$bin")

for display in $(seq 90 140); do [[ -e /tmp/.X11-unix/X$display ]] || break; done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.05; done
# The server answers a first client before the rounds: what it still sets up then (its keyboard
# map, its fonts) counts for neither side.
DISPLAY=":$display" xset q >/dev/null

# Runs one program to its first shown window and 300 ms beyond, as long as the bare window stays
# (it quits itself then; NvxWin is ended then): prints "<ms since its start> <peak resident KiB>".
# Both are measured as they start for a user: NvxWin without its screenshot mode, whose captures
# of every window would add their images (2 MiB) to its peak.
run() {
    rm -f "$work/stamp" "$work/rss"
    cd "$work/demo/work"
    DISPLAY=":$display" NVXWIN_SHOWN_STAMP="$work/stamp" NVX_PLATFORM_INI="$work/demo/platform.ini" \
        DBUS_SYSTEM_BUS_ADDRESS="$bus" \
        TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/tmp" \
        /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>&1 &
    local timer=$!
    cd - >/dev/null
    for _ in $(seq 1200); do
        [[ -s "$work/stamp" ]] || ! kill -0 "$timer" 2>/dev/null && break
        sleep 0.05
    done
    sleep 0.3
    local program
    program=$(pgrep -P "$timer" || true)
    [[ -n "$program" ]] && kill "$program" 2>/dev/null
    wait "$timer" || true
    [[ -s "$work/stamp" ]] || { echo "no window shown by $1" >&2; exit 1; }
    echo "$(awk '{printf "%.1f", $2 / 1e6}' "$work/stamp") $(tail -n 1 "$work/rss")"
}

ours_ms=() ours_kib=() bare_ms=() bare_kib=()
for ((i = 1; i <= rounds; i++)); do
    read -r ms kib < <(run "$bin/NvxWin" VIEWST)
    ours_ms+=("$ms") ours_kib+=("$kib")
    read -r ms kib < <(run "$bin/qt_window_bench")
    bare_ms+=("$ms") bare_kib+=("$kib")
    printf 'round %d: NvxWin main window after %s ms (%d MiB); bare Qt window after %s ms (%d MiB)\n' \
        "$i" "${ours_ms[-1]}" $((ours_kib[-1] / 1024)) "$ms" $((kib / 1024))
done
mib() { for k in "$@"; do awk -v k="$k" 'BEGIN { printf "%.1f ", k / 1024 }'; done; }
/usr/bin/python3 bench/record_row.py "start-up to main window" ms --ours "${ours_ms[@]}" \
    --anchor "bare Qt window" "${bare_ms[@]}" --stat worst --max 3150 \
    --goal "<= 3150 ms every round (3 s splash)"
# shellcheck disable=SC2046
/usr/bin/python3 bench/record_row.py "NvxWin peak memory" MiB --ours $(mib "${ours_kib[@]}") \
    --anchor "bare Qt window" $(mib "${bare_kib[@]}") --ratio-max 1.5 \
    --goal "<= 1.50x a bare Qt window"
