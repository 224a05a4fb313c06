#!/usr/bin/env bash
# Builds the program and the benchmarks in Release and runs every benchmark:
# the Google Benchmark binary, the NumPy peer (checked against the program's
# candidate lists), the end-to-end stream run, then the summary of ratios and
# goals. Everything it writes goes under build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."

python=/usr/bin/python3  # Debian's, which has python3-numpy
build=build-bench
out=$build/results
mkdir -p "$out"

# Warnings are the CI builds' business: GCC 12 at -O3 warns falsely inside libstdc++.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVID_BENCHMARKS=ON -DKORVID_WERROR=OFF >/dev/null
cmake --build "$build" --target korvid korvid-matrix korvid_bench

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
# Repetitions interleaved at random, so that a slower spell of the machine
# does not fall on one benchmark alone; the summary takes each one's best.
"$build/bench/korvid_bench" --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true --benchmark_out="$out/benchmarks.json" --benchmark_out_format=json

echo "== NumPy peer"
"$build/bench/korvid_bench" --candidates >"$out/candidates.txt"
"$python" bench/numpy_peer.py data "$out/candidates.txt" --json "$out/peer.json"

echo "== end to end"
"$python" bench/stream_run.py "$build/korvid" data "$out/stream" --json "$out/stream.json"

echo "== identify's memory"
"$python" bench/identify_memory.py "$build/korvid-matrix" data "$out/memory" --json "$out/memory.json"

echo "== summary"
"$python" bench/summarize.py "$out/benchmarks.json" "$out/peer.json" "$out/stream.json"
