# The WebAssembly scoring gives the native scoring's bits: scoring_bits.cc
# built natively against the native build's library and built to
# WebAssembly, run on the same data, must print the same, byte for byte.
#   scoring_bits_test.sh NODE SCORING_BITS_JS CXX NATIVE_BUILD SOURCE_DIR WORK_DIR
set -u
node=$1 bits_js=$2 cxx=$3 native_build=$4 source=$5 work=$6
fail() { echo "FAIL: $*" >&2; exit 1; }

library="$native_build/libkorvid_core.a"
[ -f "$library" ] || fail "$library is missing: build the native programs first (cmake -S . -B build && cmake --build build) or configure the web build with -DKORVID_NATIVE_BUILD=DIR"
mkdir -p "$work"
# The library's own options where they bear on the arithmetic.
"$cxx" -std=c++20 -O2 -ffp-contract=off -I"$source/src" -I"$source/tests" "$source/tests/web/scoring_bits.cc" \
  "$library" -o "$work/scoring_bits" || fail "the native scoring_bits does not build"
"$work/scoring_bits" "$source/data" >"$work/native.txt" || fail "the native scoring_bits failed"
"$node" "$bits_js" "$source/data" >"$work/wasm.txt" 2>"$work/wasm.err" ||
  fail "the WebAssembly scoring_bits failed"

lines=$(wc -l <"$work/native.txt")
[ "$lines" -eq 24000 ] || fail "the native run printed $lines lines, not 24,000"
if ! cmp -s "$work/native.txt" "$work/wasm.txt"; then
  diff "$work/native.txt" "$work/wasm.txt" | head -n 6 >&2
  fail "the WebAssembly scoring differs from the native one ($(diff "$work/native.txt" "$work/wasm.txt" | grep -c '^<') lines)"
fi
candidates=$(grep -o '/' "$work/native.txt" | wc -l)
echo "ok: 20,000 isolates ($candidates candidate rows) and 4,000 x 463 exponentials with their sums, the same bits"
