# korvid-matrix's output lost as a user loses it: to /dev/full, with standard
# output closed, on a file that may grow no further (as on a full disk): every
# command ends with status 2 and says so on standard error. Out of memory
# (import reading /dev/zero, a file it reads whole up to its bound, under a memory limit)
# ends the same way, with a message instead of an abort (the limit, 100 MB,
# is below what import's largest matrix file needs while it is read);
# identify, which keeps no more of a line than a cell may hold, reads 300 MB
# of one line under that limit and skips the row.
. "$(dirname "$0")/lib.sh"

MATRIX=$(dirname "$KORVID")/korvid-matrix
[ -x "$MATRIX" ] || { echo "FAIL: no korvid-matrix beside $KORVID" >&2; exit 1; }
data=$(data_copy lost)
lost="korvid-matrix: cannot write to standard output; the output is incomplete"

# expect_lost WHAT: status 2 and the message in $WORK/err.
expect_lost() {
  expect_status 2 "$1"
  grep -qxF "$lost" "$WORK/err" || fail "$1: no message on standard error: $(head -c 300 "$WORK/err")"
}

for command in "export 1" "check" "identify 2" "evaluate 2" "help"; do
  (cd "$data" && echo "A1,00000000000000000" | "$MATRIX" $command >/dev/full 2>"$WORK/err")
  status=$?
  expect_lost "$command to /dev/full"
  (cd "$data" && echo "A1,00000000000000000" | "$MATRIX" $command >&- 2>"$WORK/err")
  status=$?
  expect_lost "$command with standard output closed"
done

# A pipe whose reader has gone before the first write (its read end closed
# when the command starts, so that no write can reach a buffer): the command
# is not ended by SIGPIPE but reports the loss.
command -v python3 >/dev/null || { echo "FAIL: python3 is needed" >&2; exit 1; }
for command in "export 1" "evaluate 1" "check" "identify 2" "plot 4"; do
  (cd "$data" && echo "A1,00000000000000000" | python3 -c '
import os, subprocess, sys
read, write = os.pipe()
os.close(read)
# The child gets the default action of SIGPIPE back (restore_signals).
status = subprocess.run(sys.argv[1:], stdout=write).returncode
sys.exit(128 - status if status < 0 else status)' "$MATRIX" $command 2>"$WORK/err")
  status=$?
  expect_lost "$command into a pipe without a reader"
done

# A file limit of 8 KiB (the signal it raises ignored, so that the write
# fails as on a full disk): export 1 writes 44 KiB.
(cd "$data" && trap '' XFSZ && ulimit -f 8 && "$MATRIX" export 1 >"$WORK/limited.csv" 2>"$WORK/err")
status=$?
expect_lost "export 1 into a file that stops growing at 8 KiB"
[ "$(stat -c %s "$WORK/limited.csv")" -eq 8192 ] || fail "the limited file holds $(stat -c %s "$WORK/limited.csv") bytes"

# The output that is written stays what it was.
(cd "$data" && "$MATRIX" export 1 >"$WORK/whole.csv" 2>"$WORK/err")
status=$?
expect_status 0 "export 1 to a file"
cmp -s <(head -c 8192 "$WORK/whole.csv") "$WORK/limited.csv" || fail "the limited file is not the start of the export"

# A sanitizer's allocator aborts on exhaustion by design, and cannot run under
# a limit of address space; the in-process test covers that build.
if nm -C "$MATRIX" 2>/dev/null | grep -q __asan_init || ldd "$MATRIX" 2>/dev/null | grep -q libasan; then
  echo "note: out of memory checked in process only (a sanitizer build)"
else
  (cd "$data" && ulimit -v 100000 && timeout 60 "$MATRIX" import 2 /dev/zero . >/dev/null 2>"$WORK/err")
  status=$?
  expect_status 2 "import of /dev/zero under a memory limit"
  grep -qxF "korvid-matrix: out of memory" "$WORK/err" || fail "out of memory: $(head -c 300 "$WORK/err")"
  (cd "$data" && ulimit -v 100000 && head -c 300000000 /dev/zero | timeout 60 "$MATRIX" identify 2 >/dev/null 2>"$WORK/err")
  status=$?
  expect_status 1 "identify of one line of 300 MB under a memory limit"
  grep -qxF "korvid-matrix: line 1: column 1 holds 300000000 characters, more than the 32767 a cell may hold; row skipped" "$WORK/err" ||
    fail "the long line: $(head -c 300 "$WORK/err")"
fi

finish
