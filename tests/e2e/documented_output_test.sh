# What the guide, the manual pages, the README and data/SOURCES.md say that
# korvid and korvid-matrix print is what they print: the report's tests not
# done beside identify's tests to do next for one isolate of group 4,
# evaluate's exit status on the bundled data, check's warning for an
# evidence file that no longer fits the matrix, and the sources that the
# instruction screens name, which the bundled data are not.
. "$(dirname "$0")/lib.sh"

MATRIX="$(dirname "$KORVID")/korvid-matrix"
GUIDE="$SOURCE_DIR/docs/korvid-matrix.md"
data=$(data_copy data)
isolate='++-0-+0-+0--'

# korvid's report with the missing-test evaluation: NONE against C. rathayi,
# Legume host against C. flaccumfaciens.
run_keys "$data" " nn4nyyISO-1\n$isolate\n nn"
expect_status 0 "the report of $isolate"
sed -n '/^\*SIGNIFICANT TESTS NOT DONE/,/^\*COMPUTER ANALYSIS/p' "$WORK/out" >"$WORK/report"
grep -A1 -xF '*SIGNIFICANT TESTS NOT DONE TO DIFFERENTIATE C. oortii FROM C. rathayi*' "$WORK/report" |
  tail -n 1 | grep -qxE ' +NONE' || fail "the report of $isolate: not NONE against C. rathayi: $(cat "$WORK/report")"
grep -A1 -xF '*SIGNIFICANT TESTS NOT DONE TO DIFFERENTIATE C. oortii FROM C. flaccumfaciens*' "$WORK/report" |
  tail -n 1 | grep -qxF 'Legu    9.800    -' ||
  fail "the report of $isolate: Legume host is not the test against C. flaccumfaciens: $(cat "$WORK/report")"

# identify's tests to do next for the same isolate, quoted in all three.
(cd "$data" && printf 'ISO-1,%s\n' "$isolate" | "$MATRIX" identify 4 | tr -d '\r' >"$WORK/identify.csv")
next=$(sed -n 2p "$WORK/identify.csv" | awk -F, '{ print $NF }')
[ -n "$next" ] || fail "identify $isolate: no tests to do next: $(cat "$WORK/identify.csv")"
for text in "$GUIDE" "$SOURCE_DIR/docs/man/korvid.1" "$SOURCE_DIR/docs/man/korvid-matrix.1"; do
  grep -qF "$next" "$text" || fail "$(basename "$text") does not quote identify's tests to do next, '$next'"
done

# evaluate's exit status on the bundled Mycobacterium matrix, as the guide shows it.
(cd "$data" && "$MATRIX" evaluate MYC >/dev/null 2>&1)
status=$?
shown=$(grep -A1 -F '$ korvid-matrix evaluate MYC > /dev/null; echo $?' "$GUIDE" | sed -n '2s/^ *//p')
[ "$shown" = "$status" ] || fail "evaluate MYC exits with $status, the guide shows '$shown'"

# check's warning when M. marinum's 37 C growth, coded v, is changed to 60
# in a working copy that holds the evidence file too.
lab=$(data_copy lab)
cp "$SOURCE_DIR"/data/*EVID.TSV "$lab/"
(cd "$lab" && "$MATRIX" export MYC >myc.csv &&
  awk -F, -v OFS=, '$1 == "M. marinum" { $6 = 60 } { print }' myc.csv >edited.csv &&
  "$MATRIX" import MYC edited.csv >/dev/null 2>&1) || fail "the working copy with 37C growth 60 was not made"
(cd "$lab" && "$MATRIX" check >"$WORK/check.txt" 2>&1)
warning=$(grep -F 'warning: MYCEVID.TSV' "$WORK/check.txt")
[ -n "$warning" ] || fail "check: no warning for the changed value: $(cat "$WORK/check.txt")"
grep -qxF -- "    $warning" "$GUIDE" || fail "the guide does not show check's warning as check writes it: '$warning'"

# The works the instructions name are named where the instructions are
# described, beside the word that the bundled data are not theirs.
run_keys "$data" ' ny   \003'
expect_status 130 "the instructions"
for work in "Bergey's Manual" "Kurylowicz et al." "Cowan & Steel (1974)"; do
  grep -qF "$work" "$WORK/out" || fail "the instructions do not name $work"
  for text in README.md docs/man/korvid.1 data/SOURCES.md; do
    tr '\n' ' ' <"$SOURCE_DIR/$text" | grep -qF "$work" || fail "$text does not name $work, which the instructions name"
  done
done
for text in README.md docs/man/korvid.1 data/SOURCES.md; do
  tr '\n' ' ' <"$SOURCE_DIR/$text" | grep -qF "The bundled files are not those data" ||
    fail "$text does not say that the bundled files are not the data the instructions name"
done

finish
