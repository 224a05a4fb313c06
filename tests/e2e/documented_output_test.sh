# What the guide, the manual pages, the README and data/SOURCES.md say that
# korvid and korvid-matrix print is what they print: the report's tests not
# done beside identify's tests to do next for one isolate of group 4,
# evaluate's exit status on the bundled data and its heading with the
# evidence file beside the data base files, check's warning for an
# evidence file that no longer fits the matrix, what check, evaluate and
# plot make of the example matrix's counts, and the sources that the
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

# evaluate's heading on the bundled Mycobacterium matrix, with the evidence
# file copied beside the .DAT files as the guide says, is the guide's.
withEvidence=$(data_copy with-evidence)
cp "$SOURCE_DIR/data/MYCEVID.TSV" "$withEvidence/"
(cd "$withEvidence" && "$MATRIX" evaluate MYC 2>&1 | head -n 2 >"$WORK/evaluate-heading.txt")
shown=$(grep -A2 -xF '    $ korvid-matrix evaluate MYC' "$GUIDE" | tail -n 2 | sed 's/^    //')
[ "$shown" = "$(cat "$WORK/evaluate-heading.txt")" ] ||
  fail "evaluate MYC beside MYCEVID.TSV begins '$(cat "$WORK/evaluate-heading.txt")', the guide shows '$shown'"
grep -B4 -xF '    $ korvid-matrix evaluate MYC' "$GUIDE" | grep -qF 'MYCEVID.TSV' ||
  fail "the guide does not say that its evaluate MYC has MYCEVID.TSV beside the files"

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

# The counts behind the example matrix, read by check, evaluate and plot as
# the guide shows them: every line check prints, before and after a count
# is edited, the lines of what evaluate says the values rest on, and a
# cell's tooltip.
counts=$WORK/counts
mkdir -p "$counts"
(cd "$counts" && "$MATRIX" build "$SOURCE_DIR/docs/examples/strains.csv" --counts counts.csv >lab.csv) ||
  fail "build --counts of the example strains"
# quoted TEXTFILE WHAT: each line of TEXTFILE that is not empty is a line of
# the guide, indented as its examples are.
quoted() {
  [ -s "$1" ] || fail "$2: no output"
  while IFS= read -r line; do
    [ -z "$line" ] || grep -qxF -- "    $line" "$GUIDE" || fail "the guide does not show $2 as it prints it: '$line'"
  done <"$1"
}
(cd "$counts" && "$MATRIX" check --matrix lab.csv --counts counts.csv >"$WORK/check-counts.txt" 2>&1)
status=$?
expect_status 0 "check --matrix lab.csv --counts counts.csv"
quoted "$WORK/check-counts.txt" "check --matrix lab.csv --counts counts.csv"
(cd "$counts" && "$MATRIX" evaluate --matrix lab.csv --counts counts.csv 2>&1 |
  sed -n '/^What the values rest on/,$p' >"$WORK/evaluate-counts.txt")
quoted "$WORK/evaluate-counts.txt" "evaluate --matrix lab.csv --counts counts.csv"
(cd "$counts" && "$MATRIX" plot --matrix lab.csv --counts counts.csv >"$WORK/plot-counts.svg" 2>&1)
tooltip=$(grep -oF '1 Examplea alba, Urease: 88 (7 of 8 positive)' "$WORK/plot-counts.svg")
[ -n "$tooltip" ] || fail "plot --counts: no tooltip '1 Examplea alba, Urease: 88 (7 of 8 positive)'"
tr '\n' ' ' <"$GUIDE" | grep -qF "\`$tooltip\`" ||
  fail "the guide does not quote plot's tooltip '$tooltip'"
sed -i 's/^Examplea alba,Urease,7,8\r\?$/Examplea alba,Urease,6,8/' "$counts/counts.csv"
(cd "$counts" && "$MATRIX" check --matrix lab.csv --counts counts.csv >"$WORK/check-edited.txt" 2>&1)
status=$?
shown=$(grep -A2 -F 'The matrix can serve every identification, but counts.csv does not describe its values.' "$GUIDE" |
  sed -n '2{/^ *\$ echo \$?$/!q};3s/^ *//p')
[ "$shown" = "$status" ] || fail "check with an edited count exits with $status, the guide shows '$shown'"
grep -qF 'row 4: lab.csv holds 88 for "Examplea alba" in "Urease"' "$WORK/check-edited.txt" ||
  fail "check with an edited count: $(cat "$WORK/check-edited.txt")"
grep -vE '^(Matrix file|  read:|  serves)' "$WORK/check-edited.txt" >"$WORK/check-edited-shown.txt"
quoted "$WORK/check-edited-shown.txt" "check with an edited count"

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
