#!/usr/bin/env bash
# 1000 sockets through one NvxWinSock control against a loopback server, every event counted,
# and the processor time of the host while nothing happens (it should be near zero: the pump
# blocks in poll until an event or its deadline, so an idle host makes one pass over the sockets
# and then sleeps; that one pass is all the idle time costs). Run by hand:
# bench/sock_many.sh [COUNT] [IDLE_SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/main}
[[ -f $build/build.ninja ]] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j 1 --target sock_many_bench NvxWinSock >/dev/null
# Each socket and its peer take a descriptor.
ulimit -n "$(( ${1:-1000} * 2 + 256 ))" 2>/dev/null || true
NVX_SOCK_MODULE="$build/lib/NvxWinSock.so" "$build/bin/sock_many_bench" "${1:-1000}" "${2:-3}"
