#!/usr/bin/env bash
# Processor use of RunAndWait while its child runs: a child that sleeps 3 s must cost the
# waiting process at most 1 % of one core. Run by hand: bench/runandwait_cpu.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/main}
[[ -f $build/build.ninja ]] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j 1 --target runandwait_bench >/dev/null
"$build/bin/runandwait_bench" "${1:-3}"
