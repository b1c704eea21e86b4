#!/usr/bin/env bash
# pcident against dmidecode on the same dump of 100 SMBIOS structures: whole-process wall time,
# median of several runs. pcident must not be slower.
#   bench/pcident_vs_dmidecode.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/main}
runs=${2:-31}
bin=$build/bin
dmidecode=$(command -v dmidecode || echo /usr/sbin/dmidecode)
[[ -x $bin/pcident && -x $bin/smbios-fixture ]] || { echo "build first: $bin/pcident, $bin/smbios-fixture" >&2; exit 2; }
[[ -x $dmidecode ]] || { echo "dmidecode is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dump=$work/notebook-100.bin
# The notebook preset has 5 structures and the end of table; 94 more make 100.
"$bin/smbios-fixture" notebook "$dump" --filler 94
count=$("$dmidecode" --from-dump "$dump" 2>/dev/null | sed -n 's/^\([0-9]*\) structures occupying.*/\1/p')
echo "dump: $dump ($count structures, $(stat -c %s "$dump") bytes)"

export NVX_SMBIOS=$dump NVX_PLATFORM_INI=$work/none.ini

# Median wall time in microseconds of `runs` runs of the command.
median_us() {
    local times=()
    for ((i = 0; i < runs; i++)); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$((runs / 2 + 1))p"
}

"$bin/pcident" -Ds >/dev/null 2>&1 || true  # warm the page cache
pcident_us=$(median_us "$bin/pcident" -Ds)
dmidecode_us=$(median_us "$dmidecode" --from-dump "$dump")
dmidecode_s_us=$(median_us "$dmidecode" --from-dump "$dump" -s system-serial-number)

printf '%-48s %8s us\n' "pcident -Ds" "$pcident_us" \
    "dmidecode --from-dump" "$dmidecode_us" \
    "dmidecode --from-dump -s system-serial-number" "$dmidecode_s_us"
if ((pcident_us <= dmidecode_us)); then
    echo "pcident is not slower (median of $runs runs)"
else
    echo "pcident is SLOWER than dmidecode (median of $runs runs)"
    exit 1
fi
