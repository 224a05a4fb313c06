#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time from its seed
# corpus under tests/fuzz/corpus/. Any crash, hang, leak or sanitizer report
# stops the run and fails it; the input is kept under the build directory.
#   tests/fuzz/run.sh [seconds per target (60)] [build directory (build-fuzz)]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
build=$(realpath -m "${2:-$source_dir/build-fuzz}")
targets="field_reader line_conversion key_decoder print_using csv_import identify_rows matrix_scoring counts_file"

command -v clang++-14 >/dev/null || { echo "run.sh: clang++-14 is needed (apt-get install clang-14 libclang-rt-14-dev)" >&2; exit 1; }
cmake -S "$source_dir" -B "$build" -G Ninja -DKORVID_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target korvid_fuzzers

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
for target in $targets; do
  seeds="$source_dir/tests/fuzz/corpus/$target"
  work="$build/corpus/$target"
  mkdir -p "$work" "$build/artifacts"
  echo "=== fuzz_$target for ${seconds}s"
  # New inputs go to the first directory; the seeds stay as they are.
  "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$work" "$seeds" 2>"$build/$target.log" ||
    { tail -n 60 "$build/$target.log" >&2; echo "fuzz_$target FAILED (log: $build/$target.log)" >&2; exit 1; }
  grep -E '^(stat::number_of_executed_units|stat::new_units_added)' "$build/$target.log" || true
done
echo "all fuzz targets ran clean"
