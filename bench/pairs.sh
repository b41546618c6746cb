#!/usr/bin/env bash
# Times whole processes in interleaved pairs: poudrelle-render on one thread, then the plain
# C loop, on the same files and pinned to the same core, PAIRS times; then poudrelle-render
# on every core given. Checks first that both give the same samples.
#   bench/pairs.sh BUILD [PAIRS] [CORE] [ALL_CORES]   e.g. bench/pairs.sh build/bench 8 3 0-14
set -euo pipefail
build=${1:?build folder}
pairs=${2:-8}
core=${3:-0}
all=${4:-0-$(($(nproc) - 1))}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/cloud_files" "$work/source.wav" "$work/cloud.pattern"
render=("$build/bin/poudrelle-render" -q --length 60)
plain=("$build/bench/plain_mix" "$work/source.wav" "$work/cloud.pattern" 60)

"${render[@]}" --threads 1 "$work/source.wav" "$work/cloud.pattern" "$work/ours.wav"
"${plain[@]}" "$work/plain.wav"
sox "$work/ours.wav" -t raw "$work/ours.raw"
sox "$work/plain.wav" -t raw "$work/plain.raw"
cmp -s "$work/ours.raw" "$work/plain.raw" || { echo "the outputs differ" >&2; exit 1; }

seconds() {  # command...: wall-clock seconds
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
echo "pair  one-thread  plain-loop  ratio  all-cores($all)"
for i in $(seq "$pairs"); do
    ours=$(seconds taskset -c "$core" "${render[@]}" --threads 1 "$work/source.wav" \
        "$work/cloud.pattern" "$work/ours.wav")
    base=$(seconds taskset -c "$core" "${plain[@]}" "$work/plain.wav")
    many=$(seconds taskset -c "$all" "${render[@]}" "$work/source.wav" "$work/cloud.pattern" \
        "$work/many.wav")
    printf '%4d  %9.3f s  %9.3f s  %5.2f  %9.3f s\n' "$i" "$ours" "$base" \
        "$(echo "$base / $ours" | bc -l)" "$many"
done
