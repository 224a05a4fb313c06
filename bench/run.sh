#!/usr/bin/env bash
# Builds the program, korvid-matrix and the benchmarks in Release and runs
# every benchmark, on the bundled matrix and on a laboratory's (generated,
# seeded): ROUNDS rounds, each running the Google Benchmark binary once
# (every benchmark, in random order) and then the NumPy single-isolate peers
# once per BLAS; then the batch tool beside its scoring alone, the C++
# batch peer and the NumPy batch peer, run after run; then the end-to-end
# stream runs; then the summary of ratios (min, median, max over the
# rounds) and goals. Everything it writes goes under
# build-bench/. A missed goal fails the run (status 1), named on stderr.
#
#   bench/run.sh                 ROUNDS=9, BATCH=1000000 (about ten minutes)
#   ROUNDS=3 BATCH=100000 bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

python=/usr/bin/python3  # Debian's, which has python3-numpy
build=build-bench
out=$build/results
rounds=${ROUNDS:-9}
batch=${BATCH:-1000000}
batch_rounds=${BATCH_ROUNDS:-3}
mkdir -p "$out"

# The peers' BLAS, each named and set for the peer's command alone: Debian's
# reference BLAS, and OpenBLAS (package libopenblas0-pthread) where it is
# installed, on one thread like the program, with the machine's core-type
# overrides unset so that OpenBLAS picks its kernel itself.
multiarch=$(gcc -print-multiarch)
blas_names=(reference)
blas_envs=("LD_LIBRARY_PATH=/usr/lib/$multiarch/blas")
if [ -e "/usr/lib/$multiarch/openblas-pthread/libblas.so.3" ]; then
  blas_names+=(openblas)
  blas_envs+=("-OPENBLAS_CORETYPE -OPENBLAS_L2_SIZE LD_LIBRARY_PATH=/usr/lib/$multiarch/openblas-pthread OPENBLAS_NUM_THREADS=1")
else
  echo "== OpenBLAS is not installed (libopenblas0-pthread): the peers run on the reference BLAS alone"
fi
with_blas() {  # with_blas ENV COMMAND...: the command in the environment ENV of the list above
  local settings=() unsets=()
  for item in $1; do
    if [[ $item == -* ]]; then unsets+=(-u "${item#-}"); else settings+=("$item"); fi
  done
  shift
  env "${unsets[@]}" "${settings[@]}" "$@"
}

# Warnings are the CI builds' business: GCC 12 at -O3 warns falsely inside libstdc++.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVID_BENCHMARKS=ON -DKORVID_WERROR=OFF >/dev/null
cmake --build "$build" --target korvid korvid-matrix korvid_bench cpp_batch_peer
bench_binary=$build/bench/korvid_bench

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
laboratory=$out/laboratory
"$bench_binary" --laboratory-data "$laboratory"
"$bench_binary" --check-exponentials
"$bench_binary" --candidates >"$out/candidates.txt"
for i in "${!blas_names[@]}"; do
  with_blas "${blas_envs[$i]}" "$python" -c \
    'import threadpoolctl, numpy; print("== BLAS '"${blas_names[$i]}"':", threadpoolctl.threadpool_info() or "reference (not listed by threadpoolctl)")' \
    2>/dev/null || true
done
echo "== the NumPy peers' candidate lists"
"$python" bench/numpy_peer.py data "$laboratory" "$out/candidates.txt" --json "$out/peer-check.json"

echo "== $rounds rounds"
for round in $(seq 1 "$rounds"); do
  "$bench_binary" --benchmark_enable_random_interleaving=true --benchmark_out="$out/round-$round.json" \
    --benchmark_out_format=json >"$out/round-$round.txt"
  for i in "${!blas_names[@]}"; do
    with_blas "${blas_envs[$i]}" "$python" bench/numpy_peer.py data "$laboratory" "$out/candidates.txt" --time \
      --json "$out/peer-${blas_names[$i]}-$round.json"
  done
  echo "round $round done"
done

echo "== batch: $batch isolates of each matrix"
"$bench_binary" --isolates bundled "$batch" >"$out/isolates-bundled.csv"
"$bench_binary" --isolates laboratory "$batch" >"$out/isolates-laboratory.csv"
"$bench_binary" --isolates laboratory "$batch" 10 >"$out/isolates-laboratory-tenth-not-done.csv"
blas_arguments=()
for i in "${!blas_names[@]}"; do blas_arguments+=(--blas "${blas_names[$i]}" "${blas_envs[$i]}"); done
"$python" bench/batch_run.py "$build/korvid-matrix" "$bench_binary" "$build/bench/cpp_batch_peer" "$out/batch" "$batch_rounds" \
  --matrix bundled bundled data "$out/isolates-bundled.csv" \
  --matrix laboratory laboratory "$laboratory" "$out/isolates-laboratory.csv" \
  --matrix laboratory-tenth-not-done laboratory "$laboratory" "$out/isolates-laboratory-tenth-not-done.csv" \
  "${blas_arguments[@]}" --jobs-curve laboratory-tenth-not-done --json "$out/batch.json"

echo "== end to end"
"$python" bench/stream_run.py "$build/korvid" data "$out/stream-bundled" --json "$out/stream-bundled.json"
"$python" bench/stream_run.py "$build/korvid" "$laboratory" "$out/stream-laboratory" --json "$out/stream-laboratory.json"

echo "== a laboratory's own matrix: build and validate, and identify --matrix of any size"
labmatrix_status=0
"$python" bench/labmatrix_run.py "$build/korvid-matrix" "$out/labmatrix" 3 --json "$out/labmatrix.json" \
  | tee "$out/labmatrix.txt" || labmatrix_status=1

echo "== summary"
"$python" bench/summarize.py "$out" "$rounds" "${blas_names[@]}" | tee "$out/summary.txt"
exit "$labmatrix_status"
