#!/usr/bin/env bash
# Sends a 1 MiB support ticket to a loopback SMTP server through the program's mailer and the
# same message with `curl smtp://`, and compares the times (goal: the mailer within 1.2 times
# curl's). Rounds alternate between the two and the best of each counts, so that other load on
# the machine weighs on both alike. Builds an optimised driver in build/bench; scratch files go
# to a temporary folder beside the build, removed at the end.
# NVX_BENCH_BUILD=DIR uses an existing build folder as it is configured.
#   bench/smtp_send.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}

build=${NVX_BENCH_BUILD:-${NVX_BUILD_DIR:-build}/bench}
[[ -n "${NVX_BENCH_BUILD:-}" ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if ! log=$(cmake --build "$build" -j 1 --target smtp_send_bench 2>&1); then
    echo "$log" >&2
    exit 1
fi

work=$(realpath "$(mktemp -d "${build}/smtp.XXXXXX")")
peer=
cleanup() {
    [[ -n "$peer" ]] && kill "$peer" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/vault" "$work/mail" "$work/registry"

/usr/bin/python3 tests/peers/smtp_sink.py "$work/mail" > "$work/port" &
peer=$!
for _ in $(seq 100); do [[ -s "$work/port" ]] && break; sleep 0.05; done
port=$(awk '{print $2}' "$work/port")

# A ticket of 1 MiB: CR LF lines of printable text, some starting with "." (dot-stuffed on the wire).
/usr/bin/python3 - "$work/vault/qmsuppt.txt" <<'PY'
import sys
line = b"Norvex diagnostics result line with some text to fill it up ..........\r\n"
out = bytearray()
n = 0
while len(out) < 1024 * 1024:
    out += (b"." if n % 50 == 0 else b"") + line
    n += 1
open(sys.argv[1], "wb").write(bytes(out[:1024 * 1024 - 2]) + b"\r\n")
PY
printf '[GENERAL]\r\nSMTP_SERVER=127.0.0.1:%s\r\nCUSTOMER_MAIL=owner@example.org\r\nQM_MAIL=support@example.com\r\n' \
    "$port" > "$work/vault/NETWORK.INI"
# curl's message: the same headers the mailer writes, then the same ticket.
{
    printf 'From: owner@example.org\r\nTo: support@example.com\r\nSubject: Nvx SupportTicket PC ID=bench SN=     bench\r\n'
    printf 'MIME-Version: 1.0\r\nContent-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n'
    cat "$work/vault/qmsuppt.txt"
} > "$work/message.eml"

best() { sort -g | head -1; }
mailer=()
curled=()
for ((i = 0; i < rounds; i++)); do
    mailer+=("$(NVX_VAULT="$work/vault" NVX_REGISTRY="$work/registry" NVX_SMBIOS="$work/none" \
        NVX_PLATFORM_INI=/nonexistent "$build/bin/smtp_send_bench")")
    curled+=("$(curl -sS -o /dev/null -w '%{time_total}' "smtp://127.0.0.1:$port" \
        --mail-from owner@example.org --mail-rcpt support@example.com --upload-file "$work/message.eml")")
done
m=$(printf '%s\n' "${mailer[@]}" | best)
c=$(printf '%s\n' "${curled[@]}" | best)
received=$(ls "$work/mail"/*.eml | wc -l)
printf 'ticket 1 MiB, %d rounds each, %d messages received\n' "$rounds" "$received"
printf 'mailer (INVXWSendMail): best %.4f s\n' "$m"
printf 'curl smtp://:           best %.4f s\n' "$c"
/usr/bin/python3 bench/record_row.py "mail send 1 MiB" s --ours "${mailer[@]}" \
    --anchor "curl smtp://" "${curled[@]}" --stat best --ratio-max 1.2 --goal "<= 1.20x"
awk -v m="$m" -v c="$c" 'BEGIN { r = m / c; printf "ratio mailer/curl: %.2f (goal <= 1.20) %s\n", r, (r <= 1.2 ? "OK" : "OVER") }'
