# A full session (hardcopy echo into a file, the instructions, the species
# list, prompted entry, the missing-test evaluation, the reference
# percentages, another group in column entry) under valgrind: no memory
# error and no leak of any kind. A binary built with AddressSanitizer cannot
# run under valgrind; it is run with LeakSanitizer instead.
. "$(dirname "$0")/lib.sh"

data=$(data_copy data)
export KORVID_PRINTER="$WORK/paper.txt"
results=$(printf '%s\\n' - + - + 0 0 0 0 0 0 0 0 0 0 0 0 0)
keys=" y\\020y  2yynS1\\n${results} y3\\nnynn4nny\"x, y\"\\n000000000000\\n nn"

if nm -C "$KORVID" 2>/dev/null | grep -q __asan_init || ldd "$KORVID" 2>/dev/null | grep -q libasan; then
  checker="LeakSanitizer"
  (cd "$data" && printf "$keys" | ASAN_OPTIONS=detect_leaks=1:exitcode=99 timeout 120 "$KORVID" >"$WORK/out" 2>"$WORK/err")
  status=$?
else
  command -v valgrind >/dev/null || { echo "FAIL: valgrind is needed (apt-get install valgrind)" >&2; exit 1; }
  checker="valgrind"
  (cd "$data" && printf "$keys" | timeout 120 valgrind -q --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=all --errors-for-leak-kinds=all "$KORVID" >"$WORK/out" 2>"$WORK/err")
  status=$?
fi

expect_status 0 "full session under $checker"
[ ! -s "$WORK/err" ] || { fail "$checker reported:"; head -n 40 "$WORK/err" >&2; }
# The session went everywhere it should.
[ "$(grep -c 'SIGNIFICANT TESTS NOT DONE' "$WORK/out")" -ge 2 ] || fail "no missing-test evaluation"
expect_line "*WHICH # DO YOU WANT*? 3" "the reference percentages"
expect_line "*COMPUTER ANALYSIS COMPLETED FOR STRAIN # x, y" "the second isolate"
grep -qF "*LISTED BELOW ARE ALL 18 SPECIES BY #(CHOOSE YOUR #)*" "$WORK/out" || fail "no numbered list"
grep -qF "PERFORMED ON" "$KORVID_PRINTER" || fail "the echo reached the end"

finish
