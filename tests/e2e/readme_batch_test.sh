# The README's batch example is what korvid-matrix writes for it: every row
# shown between the README's "batch example" markers is a row of the output
# of the command shown above them, in the same order.
. "$(dirname "$0")/lib.sh"

MATRIX="$(dirname "$KORVID")/korvid-matrix"
data=$(data_copy data)
printf 'ISO-1,++-0-+0-+0--\nISO-2,000000000000\n' >"$WORK/isolates.csv"
grep -qF "printf 'ISO-1,++-0-+0-+0--\nISO-2,000000000000\n' > isolates.csv" "$SOURCE_DIR/README.md" ||
  fail "README: the batch example's input is not the one this test uses"
(cd "$data" && "$MATRIX" identify 4 <"$WORK/isolates.csv" | tr -d '\r' >"$WORK/out")
status=$?
expect_status 0 "identify"

sed -n '/^<!-- batch example: begin/,/^<!-- batch example: end/p' "$SOURCE_DIR/README.md" |
  sed -n 's/^    //p' >"$WORK/shown"
[ -s "$WORK/shown" ] || fail "README: no rows between the batch example markers"
# Each shown row must be an output row, after the one shown before it.
line=0
while IFS= read -r row; do
  found=$(tail -n +"$((line + 1))" "$WORK/out" | grep -nxF -- "$row" | head -n 1 | cut -d: -f1)
  if [ -z "$found" ]; then
    fail "README shows a row the output does not have (in this place): $row"
  else
    line=$((line + found))
  fi
done <"$WORK/shown"

finish
