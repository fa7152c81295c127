#!/usr/bin/env bash
# DESFile throughput (through the sealkit tool) next to OpenSSL's DES-ECB on
# the same file. Builds nothing.
#   bench/sealkit/run.sh BUILD_DIR [SIZE_MB] [RUNS]
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: $0 BUILD_DIR [SIZE_MB=20] [RUNS=3]" >&2
    exit 2
fi
build=$1
size_mb=${2:-20}
runs=${3:-3}
tool="$build/bin/sealkit"
[[ -x "$tool" ]] || { echo "no sealkit tool at $tool (build target sealkit-cli first)" >&2; exit 1; }
command -v openssl >/dev/null || { echo "openssl not found" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c $((size_mb * 1024 * 1024)) /dev/urandom > "$work/plain"
key_text="benchmark key"
key_hex=$("$tool" key "$key_text")
ossl=(openssl enc -des-ecb -provider legacy -provider default -nopad -K "$key_hex")

# Best wall time of $runs runs, in nanoseconds.
best() {
    local best_ns=0 start end ns
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "$@" > /dev/null
        end=$(date +%s%N)
        ns=$((end - start))
        if ((best_ns == 0 || ns < best_ns)); then best_ns=$ns; fi
    done
    echo "$best_ns"
}

mbps() { awk -v mb="$size_mb" -v ns="$1" 'BEGIN { printf "%.1f", mb / (ns / 1e9) }'; }

enc_sk=$(best "$tool" encrypt "$work/plain" "$work/sk.enc" "$key_text")
dec_sk=$(best "$tool" decrypt "$work/sk.enc" "$work/sk.dec" "$key_text")
enc_os=$(best "${ossl[@]}" -in "$work/plain" -out "$work/os.enc")
dec_os=$(best "${ossl[@]}" -d -in "$work/os.enc" -out "$work/os.dec")

cmp -s "$work/plain" "$work/sk.dec" || { echo "sealkit round trip failed" >&2; exit 1; }
cmp -s "$work/plain" "$work/os.dec" || { echo "openssl round trip failed" >&2; exit 1; }

echo "file: ${size_mb} MiB, best of ${runs} runs (MB = MiB; process start and file I/O included)"
printf "%-9s %14s %14s %8s\n" "" "DESFile MB/s" "OpenSSL MB/s" "ratio"
for dir in encrypt decrypt; do
    if [[ $dir == encrypt ]]; then sk=$enc_sk; os=$enc_os; else sk=$dec_sk; os=$dec_os; fi
    printf "%-9s %14s %14s %8s\n" "$dir" "$(mbps "$sk")" "$(mbps "$os")" \
        "$(awk -v a="$os" -v b="$sk" 'BEGIN { printf "%.2f", a / b }')"
done
echo "ratio = DESFile throughput / OpenSSL throughput"
