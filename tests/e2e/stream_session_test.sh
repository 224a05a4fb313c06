# The built program in stream mode: keys from standard input, transcript on
# standard output; its exits and its command line.
. "$(dirname "$0")/lib.sh"

data=$(data_copy data)
opening=' nn'                            # title key, no hardcopy, no instructions
group4='4nny'                            # group 4, no list, no missing tests, column entry
isolate='STRAIN 7\n+-0+-0+-0+-0\n n'     # designation, results, report pause, no percentages

# A normal end.
run_keys "$data" "$opening$group4${isolate}n"
expect_status 0 "normal end"
expect_line "*COMPUTER ANALYSIS COMPLETED FOR STRAIN # STRAIN 7" "normal end"
last=$(tail -n 1 "$WORK/out")
[[ "$last" =~ ^\ {25}PERFORMED\ ON\ [0-9]{2}-[0-9]{2}-[0-9]{4}\ {8}[0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] ||
  fail "normal end: last line is '$last'"
expect_no_text $'\e' "normal end: no escape sequence in a transcript"
[ ! -s "$WORK/err" ] || fail "normal end: something on standard error"

# Two isolates of the same group, then the other path back to the group prompt.
run_keys "$data" "$opening$group4${isolate}yny${isolate}ynn${group4}${isolate}n"
expect_status 0 "three isolates"
[ "$(grep -c 'LOADING DATA BASES' "$WORK/out")" -eq 2 ] || fail "three isolates: loaded twice"

# A fatal error: a missing data base file, redirected, so no key wait.
rm "$data/CRPIDAT.DAT"
run_keys "$data" "$opening$group4"
expect_status 1 "missing file"
grep -qE '^File not found in line 490 of module KORVID2  at address [0-9A-F]{4}:[0-9A-F]{4}$' "$WORK/out" ||
  fail "missing file: no report line"
expect_no_text "LOADING" "missing file: found before the loading message"
expect_no_text "Hit any key to return to system" "missing file: redirected runs do not wait"
tail -n 1 "$WORK/out" | grep -q '^File not found in line 490 ' || fail "missing file: the transcript ends with the report"
[ "$(cat "$WORK/err")" = "korvid: File not found: no CRPIDAT.DAT, in any case, in $data" ] ||
  fail "missing file: standard error does not name the file and the directory: $(cat "$WORK/err")"
cp "$SOURCE_DIR/data/CRPIDAT.DAT" "$data/"

# A break (Ctrl+C) at the group prompt.
run_keys "$data" "$opening\003"
expect_status 130 "break"
expect_line "3) Coryneform (animal isolate), 4) Coryneform (plant isolate)*Break*" "break"

# A break while a line is typed keeps the typed text.
run_keys "$data" "$opening${group4}abc\003"
expect_status 130 "break in a line"
expect_line "*WHAT IS YOUR STRAIN NUMBER* ? abc*Break*" "break in a line"

# The keys end while the program waits.
run_keys "$data" "$opening"
expect_status 1 "end of input"
grep -qE '^Input past end of file in line [0-9]+ of module KORVID2 ' "$WORK/out" || fail "end of input: no report"

# Hardcopy into a file named by KORVID_PRINTER: Ctrl+P switches the echo on.
paper="$WORK/paper.txt"
(cd "$data" && printf " y\020n${group4}${isolate}n" | KORVID_PRINTER="$paper" timeout 20 "$KORVID" >"$WORK/out")
status=$?
expect_status 0 "hardcopy"
expect_line "*SIMULTANEOUSLY DEPRESS Ctrl + PrtSc KEYS*" "hardcopy"
grep -qF "*INSTRUCTIONS IN THE USE OF THIS SYSTEM*?" "$paper" || fail "hardcopy: the echo holds the next question"
grep -qF "*COMPUTER ANALYSIS COMPLETED FOR STRAIN # STRAIN 7" "$paper" || fail "hardcopy: the echo holds the report"
! grep -qF "SIMULTANEOUSLY" "$paper" || fail "hardcopy: lines before the key press are not on paper"
grep -q $'\r$' "$paper" || fail "hardcopy: lines end in CR LF"

# Ctrl+P with no printer (a missing device, as /dev/lp0 without a printer
# adapter; a directory) or with a printer file in a directory that does not
# exist, after either answer to the hardcopy question: the echo's first
# character ends the run, and standard error names the path.
for printer in /dev/korvid-no-such-printer "$WORK" "$WORK/no-such-directory/paper.txt"; do
  for answer in y n; do
    (cd "$data" && printf " $answer\020" | KORVID_PRINTER="$printer" timeout 20 "$KORVID" >"$WORK/out" 2>"$WORK/err")
    status=$?
    label="Ctrl+P after '$answer' with the printer $printer"
    expect_status 1 "$label"
    tail -n 1 "$WORK/out" | grep -qE '^Device unavailable in line [0-9]+ of module KORVID2 ' ||
      fail "$label: the transcript does not end with the report: $(tail -n 1 "$WORK/out")"
    [ "$(cat "$WORK/err")" = "korvid: Device unavailable: printer $printer" ] ||
      fail "$label: standard error does not name the path: $(cat "$WORK/err")"
  done
done
[ ! -e /dev/korvid-no-such-printer ] || fail "a file was made under /dev/"

# A data base file is no printer: the echo would append the session to it.
before=$(cksum <"$data/CRPORG.DAT")
(cd "$data" && printf " y n${group4}${isolate}n" | KORVID_PRINTER=CRPORG.DAT timeout 20 "$KORVID" >"$WORK/out")
status=$?
expect_status 0 "a data base file as the printer"
expect_line "No printer: KORVID_PRINTER names a data base file!" "a data base file as the printer"
[ "$(cksum <"$data/CRPORG.DAT")" = "$before" ] || fail "a data base file as the printer: the file changed"

# The data directory finds its files in any case, so a data base name is no
# printer in any case either, whether or not that file exists: a printer file
# made under such a name would be read as the data base by the next run.
lower="$WORK/lower-case"
mkdir -p "$lower"
for file in "$data"/*.DAT; do cp "$file" "$lower/$(basename "$file" | tr A-Z a-z)"; done
lacking=$(data_copy lacking)
rm "$lacking/CRPORG.DAT"
for case in "$lower CRPORG.DAT" "$lower crporg.dat" "$lacking CRPORG.DAT" "$lacking CrpOrg.Dat"; do
  read -r dir printer <<<"$case"
  before=$(cd "$dir" && ls -1 && cat -- *)
  (cd "$dir" && printf " y\020n" | KORVID_PRINTER="$printer" timeout 20 "$KORVID" >"$WORK/out" 2>"$WORK/err")
  expect_line "No printer: KORVID_PRINTER names a data base file!" "$printer in $(basename "$dir")"
  [ "$(cd "$dir" && ls -1 && cat -- *)" = "$before" ] || fail "$printer in $(basename "$dir"): a file was made or changed"
done

# A FIFO hands the echo to the program that reads it, here as a spooler would.
fifo="$WORK/spooler"
mkfifo "$fifo"
timeout 20 cat "$fifo" >"$WORK/spooled" &
reader=$!
(cd "$data" && printf " y\020n${group4}${isolate}n" | KORVID_PRINTER="$fifo" timeout 20 "$KORVID" >"$WORK/out")
status=$?
wait "$reader"
expect_status 0 "a FIFO as the printer"
grep -qF "*COMPUTER ANALYSIS COMPLETED FOR STRAIN # STRAIN 7" "$WORK/spooled" || fail "a FIFO as the printer: the echo"

# With standard output closed, the transcript goes nowhere; the printer file
# opened later receives the echo alone, not the transcript as well.
paper="$WORK/closed-output.txt"
(cd "$data" && printf " y\020n${group4}${isolate}n" | KORVID_PRINTER="$paper" timeout 20 "$KORVID" >&-)
status=$?
expect_status 0 "standard output closed"
grep -qF "*COMPUTER ANALYSIS COMPLETED FOR STRAIN # STRAIN 7" "$paper" || fail "standard output closed: the echo"
! grep -qF "User-Supported Software" "$paper" || fail "standard output closed: the transcript went to the printer"

# The installed program finds its data from any directory.
prefix="$WORK/prefix"
cmake --install "$(dirname "$KORVID")" --prefix "$prefix" >/dev/null || fail "install"
mkdir -p "$WORK/elsewhere"
(cd "$WORK/elsewhere" && printf "$opening$group4${isolate}n" | timeout 20 "$prefix/bin/korvid" >"$WORK/out")
status=$?
expect_status 0 "installed data"

# A current directory with some of the files uses only them.
mkdir -p "$WORK/partial" && cp "$SOURCE_DIR/data/SMYORG.DAT" "$WORK/partial/"
(cd "$WORK/partial" && printf "$opening$group4" | timeout 20 "$prefix/bin/korvid" >"$WORK/out" 2>"$WORK/err")
status=$?
expect_status 1 "partial directory"
grep -qE '^File not found in line 470 ' "$WORK/out" || fail "partial directory: the current directory is used alone"

# A transcript that cannot be written is a failure, not a normal end.
(cd "$data" && printf "$opening$group4${isolate}n" | timeout 20 "$KORVID" >/dev/full 2>"$WORK/err")
status=$?
expect_status 1 "output to a full device"
grep -q "^korvid: cannot write to standard output: " "$WORK/err" || fail "output to a full device: no message"

# The command line.
"$KORVID" --help >"$WORK/out" 2>&1 && grep -q "KORVID_PRINTER" "$WORK/out" || fail "--help"
"$KORVID" --version | grep -qE '^korvid [0-9]+\.[0-9]+\.[0-9]+$' || fail "--version"
# The help or the version that cannot be written is a failure, as a
# transcript's is: to a full device, and into a pipe whose reader has gone
# before the first write (its read end closed when korvid starts, which
# gets the default action of SIGPIPE back), which does not end korvid by
# SIGPIPE.
command -v python3 >/dev/null || { echo "FAIL: python3 is needed" >&2; exit 1; }
into_pipe_without_reader() {
  python3 -c '
import os, subprocess, sys
read, write = os.pipe()
os.close(read)
status = subprocess.run(sys.argv[1:], stdout=write).returncode
sys.exit(128 - status if status < 0 else status)' "$@"
}
for option in --help --version; do
  "$KORVID" "$option" >/dev/full 2>"$WORK/err"
  status=$?
  expect_status 1 "$option to a full device"
  grep -q "^korvid: cannot write to standard output: " "$WORK/err" ||
    fail "$option to a full device: no message: $(cat "$WORK/err")"
  into_pipe_without_reader "$KORVID" "$option" 2>"$WORK/err"
  status=$?
  expect_status 1 "$option into a pipe without a reader"
  grep -q "^korvid: cannot write to standard output: " "$WORK/err" ||
    fail "$option into a pipe without a reader: no message: $(cat "$WORK/err")"
done
"$KORVID" --bogus >"$WORK/out" 2>"$WORK/err"
status=$?
expect_status 2 "unknown argument"
grep -q "^usage: korvid" "$WORK/err" || fail "unknown argument: usage on standard error"
"$KORVID" --help | tr '\n' ' ' | grep -qF " $status wrong argument," ||
  fail "--help does not name exit status $status, a wrong argument's: $("$KORVID" --help | grep -A1 '^Exit status')"

finish
