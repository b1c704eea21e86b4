#!/usr/bin/env bash
# From exec to the main window shown, on the demo Vault, and the program's peak resident memory.
# Goal: the splash's 3 s plus at most 300 ms; at most 120 MB.
#   bench/shell_startup.sh [ROUNDS]        (run scripts/demo once first: it prepares build/demo)
# NvxWin runs under Xvfb with NVXWIN_SCREENSHOT_DIR: it saves main.png 1000 ms after the main window
# is shown, so the time to the window is the picture's time minus that second.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/main/bin
demo=$PWD/build/demo
rounds=${1:-5}
[[ -f "$demo/platform.ini" ]] || { echo "run scripts/demo first" >&2; exit 1; }
export NVX_PLATFORM_INI=$demo/platform.ini
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
for ((i = 1; i <= rounds; i++)); do
    rm -f "$shots"/*.png
    start=$(date +%s.%N)
    (cd "$demo/work" && NVXWIN_SCREENSHOT_DIR=$shots /usr/bin/time -f '%M' -o "$shots/rss" \
        xvfb-run -a -s "-screen 0 1280x800x24" "$bin/NvxWin" VIEWST >/dev/null 2>&1)
    shown=$(stat -c %.9Y "$shots/main.png")
    printf 'round %d: main window after %.3f s; peak resident memory of the run %d MB\n' "$i" \
        "$(echo "$shown - $start - 1" | bc -l)" "$(( $(cat "$shots/rss") / 1024 ))"
done
echo "(the memory figure is the largest process of the run: NvxWin or Xvfb)"
