# Broken data bases of group 4 (12 species, 12 tests), each run through the
# built program in stream mode: the report it must give (or the normal end
# where the data are still readable), with no crash, no hang, and nothing
# written: no file opened for writing, created, removed or renamed (strace),
# and the data directory unchanged. Standard error holds nothing but, after
# a report that a data base file caused, the one line that names it.
. "$(dirname "$0")/lib.sh"

command -v strace >/dev/null || { echo "FAIL: strace is needed (apt-get install strace)" >&2; exit 1; }
# LeakSanitizer cannot run under strace; leaks are the memory test's matter.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# A copy of the program that any user may run, for the case run without
# root's right to read every file.
cp "$KORVID" "$WORK/korvid"
chmod 755 "$WORK" "$WORK/korvid"

# A 12 x 12 matrix, every percentage 50 but P(1,1), one species per line.
matrix() {
  local first=${1:-50} line_end=${2:-\\r\\n} s t value
  for s in $(seq 12); do
    for t in $(seq 12); do
      value=50
      [ "$s$t" = 11 ] && value=$first
      printf '%s' "$value"
      [ "$t" -lt 12 ] && printf ','
    done
    printf "$line_end"
  done
}

opening=' nn4'                # title key, no hardcopy, no instructions, group 4
options='nny'                 # no species list, no missing tests, column entry
no_test_done='000000000000'
# KEYS for one isolate with RESULTS, to the normal end.
isolate() { printf 'S\\n%s\\n nn' "$1"; }

# new_case NAME: a fresh data directory $case_dir, the generated matrix in it.
new_case() {
  case_dir="$WORK/case-$1"
  mkdir -p "$case_dir"
  cp "$SOURCE_DIR"/data/*.DAT "$case_dir/"
  matrix >"$case_dir/CRPIDAT.DAT"
}

# The data directory's entries with their sizes, times and modes, and the
# files' contents.
snapshot() {
  (cd "$case_dir" && find . -printf '%p %y %s %T@ %m\n' | sort && find . -type f -readable -exec md5sum {} + | sort)
}

# run_case NAME KEYS EXPECTED [CAUSE [RUNNER]]: runs the program in $case_dir.
# EXPECTED is "normal" for a normal end, or the report's message and line as
# "MESSAGE@LINE"; CAUSE is the line expected on standard error (none when
# empty); RUNNER is a command to run the program through.
run_case() {
  local name=$1 keys=$2 expected=$3 cause=${4:-} runner=${5:-}
  local before after
  before=$(snapshot)
  (cd "$case_dir" && printf "$keys" |
    timeout 20 strace -f -qq -o "$WORK/trace" \
      -e trace=open,openat,openat2,creat,mkdir,mkdirat,unlink,unlinkat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,truncate,chmod,fchmodat,mknodat \
      $runner "$WORK/korvid" >"$WORK/out" 2>"$WORK/err")
  status=$?
  after=$(snapshot)

  [ "$status" -ne 124 ] || fail "$name: no end within 20 seconds"
  [ "$before" = "$after" ] || fail "$name: the data directory changed"
  ! grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|^[0-9]+ +(creat|mkdir|unlink|rename|link|symlink|truncate|chmod|fchmodat|mknod)' \
    "$WORK/trace" | grep -v -E '"/dev/(tty|null)"' >"$WORK/writes" || fail "$name: writes: $(head -3 "$WORK/writes")"
  if [ -z "$cause" ]; then
    [ ! -s "$WORK/err" ] || fail "$name: standard error: $(head -3 "$WORK/err")"
  else
    [ "$(cat "$WORK/err")" = "$cause" ] ||
      fail "$name: standard error is not the line '$cause': $(head -3 "$WORK/err")"
  fi
  if [ "$expected" = normal ]; then
    expect_status 0 "$name"
    tail -n 1 "$WORK/out" | grep -qE '^ {25}PERFORMED ON ' || fail "$name: no normal end"
  else
    local message=${expected%@*} line=${expected#*@}
    expect_status 1 "$name"
    grep -qxE "$message in line $line of module KORVID2  at address [0-9A-F]{4}:[0-9A-F]{4}" "$WORK/out" ||
      fail "$name: no report '$message' in line $line"
    [ "$(grep -c ' of module KORVID2 ' "$WORK/out")" -eq 1 ] || fail "$name: one report only"
  fi
  [ "$failures" -eq 0 ] || { echo "--- $name ---" >&2; tail -n 8 "$WORK/out" >&2; exit 1; }
}

# The generated matrix itself reads: every species scores 1/12.
new_case baseline
run_case baseline "$opening$options$(isolate $no_test_done)" normal
grep -c '0\.083$' "$WORK/out" | grep -qx 12 || fail "baseline: twelve candidates of 0.083"
baseline=$(head -n -1 "$WORK/out")

# Each file missing: found when it is opened, before the loading message.
for file in CRPORG.DAT@470 CRPTES.DAT@480 CRPIDAT.DAT@490; do
  new_case "missing-${file%@*}"
  rm "$case_dir/${file%@*}"
  run_case "missing ${file%@*}" "$opening" "File not found@${file#*@}" \
    "korvid: File not found: no ${file%@*}, in any case, in $case_dir"
  expect_no_text "LOADING" "missing ${file%@*}"
done

# A directory, a FIFO and a file nobody may read stand where a file should be.
new_case directory && rm "$case_dir/CRPTES.DAT" && mkdir "$case_dir/CRPTES.DAT"
unreadable() { echo "korvid: File not found: $case_dir/$1 is not a regular file that can be read"; }
run_case "directory for the test file" "$opening" "File not found@480" "$(unreadable CRPTES.DAT)"
new_case fifo && rm "$case_dir/CRPIDAT.DAT" && mkfifo "$case_dir/CRPIDAT.DAT"
run_case "FIFO for the matrix file" "$opening" "File not found@490" "$(unreadable CRPIDAT.DAT)"
new_case unreadable && chmod 000 "$case_dir/CRPIDAT.DAT" && chmod 755 "$case_dir"
runner=""
[ "$(id -u)" -eq 0 ] && runner="setpriv --reuid=65534 --regid=65534 --clear-groups"
run_case "matrix file without read permission" "$opening" "File not found@490" "$(unreadable CRPIDAT.DAT)" "$runner"

# Short files. The name file is not read by the load: its shortness shows
# when the list or the report reads past its last name.
ended_in() { echo "korvid: Input past end of file: $case_dir/$1"; }
new_case short-tests && head -n 11 "$SOURCE_DIR/data/CRPTES.DAT" >"$case_dir/CRPTES.DAT"
run_case "test file of 11 names" "$opening" "Input past end of file@513" \
  "$(ended_in CRPTES.DAT)"
new_case empty-tests && : >"$case_dir/CRPTES.DAT"
run_case "empty test file" "$opening" "Input past end of file@513" \
  "$(ended_in CRPTES.DAT)"
new_case short-matrix && matrix | head -c -5 >"$case_dir/CRPIDAT.DAT" && printf '\r\n' >>"$case_dir/CRPIDAT.DAT"
run_case "matrix of 143 values" "$opening" "Input past end of file@530" \
  "$(ended_in CRPIDAT.DAT)"
expect_line "*ONE MOMENT, LOADING DATA BASES*" "matrix of 143 values: the report follows the loading message"
new_case short-names && head -n 11 "$SOURCE_DIR/data/CRPORG.DAT" >"$case_dir/CRPORG.DAT"
run_case "name file of 11 names, report" "$opening$options$(isolate $no_test_done)" "Input past end of file@1500" \
  "$(ended_in CRPORG.DAT)"
new_case short-names-list && head -n 11 "$SOURCE_DIR/data/CRPORG.DAT" >"$case_dir/CRPORG.DAT"
run_case "name file of 11 names, species list" "${opening}y" "Input past end of file@610" \
  "$(ended_in CRPORG.DAT)"

# A first name longer than the longest text the program holds: the test
# name's width does not fit its 16-bit integer, the species name its string.
while IFS='|' read -r file keys expected; do
  new_case "long-name-$file-${expected#*@}"
  { printf '%40000s\r\n' X | tr ' ' X; tail -n +2 "$SOURCE_DIR/data/$file"; } >"$case_dir/$file"
  run_case "$file with a first name of 40000 characters" "$keys" "$expected" \
    "korvid: ${expected%@*}: $case_dir/$file"
done <<EOF
CRPTES.DAT|$opening|Overflow@515
CRPORG.DAT|${opening}y|Out of string space@610
CRPORG.DAT|$opening$options$(isolate $no_test_done)|Out of string space@1500
EOF

# Lines ending in LF alone: a line end is no separator, so a name or test
# file is one single field and the matrix rows run together (12 x 12 values
# in 133 fields).
new_case lf-tests && tr -d '\r' <"$SOURCE_DIR/data/CRPTES.DAT" >"$case_dir/CRPTES.DAT"
run_case "test file with LF line ends" "$opening" "Input past end of file@513" \
  "$(ended_in CRPTES.DAT)"
new_case lf-matrix && matrix 50 '\n' >"$case_dir/CRPIDAT.DAT"
run_case "matrix with LF line ends" "$opening" "Input past end of file@530" \
  "$(ended_in CRPIDAT.DAT)"
new_case lf-names && tr -d '\r' <"$SOURCE_DIR/data/CRPORG.DAT" >"$case_dir/CRPORG.DAT"
run_case "name file with LF line ends" "$opening$options$(isolate $no_test_done)" "Input past end of file@1500" \
  "$(ended_in CRPORG.DAT)"

# Ctrl-Z ends a file: inside the data it cuts them short; after the last
# value, what follows it is not data.
new_case ctrl-z-inside && { matrix | head -c 200; printf '\032'; matrix; } >"$case_dir/CRPIDAT.DAT"
run_case "Ctrl-Z inside the matrix" "$opening" "Input past end of file@530" \
  "$(ended_in CRPIDAT.DAT)"
new_case ctrl-z-names && { head -n 5 "$SOURCE_DIR/data/CRPORG.DAT"; printf '\032'; cat "$SOURCE_DIR/data/CRPORG.DAT"; } >"$case_dir/CRPORG.DAT"
run_case "Ctrl-Z after five names" "$opening$options$(isolate $no_test_done)" "Input past end of file@1500" \
  "$(ended_in CRPORG.DAT)"
new_case ctrl-z-end && { matrix; printf '\032garbage,40000,x\r\n'; } >"$case_dir/CRPIDAT.DAT"
run_case "Ctrl-Z after the matrix" "$opening$options$(isolate $no_test_done)" normal

# NUL bytes are dropped wherever they stand: the run is the baseline's.
new_case nul && matrix | sed 's/,/\x00,\x00/g; s/5/5\x00/g' >"$case_dir/CRPIDAT.DAT"
grep -qaP '\x00' "$case_dir/CRPIDAT.DAT" || fail "nul: the matrix holds NUL bytes"
run_case "NUL bytes in the matrix" "$opening$options$(isolate $no_test_done)" normal
[ "$(head -n -1 "$WORK/out")" = "$baseline" ] || fail "NUL bytes in the matrix: the run differs from the baseline"

# Values that are no percentages. Letters read as 0, so they fail only
# where a "+" result meets them; 0 and 100 fail only under "+" and "-";
# -5 and 250 take a logarithm of a negative value under "+" and "-".
positive_first='+00000000000'
negative_first='-00000000000'
# A value the loader cannot read names the matrix file on standard error; a
# value that fails only in the scoring does not ("-").
while read -r value results file expected; do
  new_case "value-$value-$results" && matrix "$value" >"$case_dir/CRPIDAT.DAT"
  cause=""
  [ "$file" = - ] || cause="korvid: ${expected%@*}: $case_dir/$file"
  run_case "P(1,1) = $value against $results" "$opening$options$(isolate "$results")" "$expected" "$cause"
done <<EOF
40000 $no_test_done CRPIDAT.DAT Overflow@530
-40000 $no_test_done CRPIDAT.DAT Overflow@530
1.5% $no_test_done CRPIDAT.DAT Type mismatch@530
abc $positive_first - Illegal function call@940
abc $negative_first - normal
0 $positive_first - Illegal function call@940
0 $negative_first - normal
100 $negative_first - Illegal function call@960
100 $positive_first - normal
-5 $positive_first - Illegal function call@940
-5 $negative_first - normal
250 $negative_first - Illegal function call@960
250 $positive_first - normal
EOF

finish
