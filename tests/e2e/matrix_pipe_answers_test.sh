# korvid-matrix identify on pipes answers each row as it arrives, on one
# thread and on several: the feed sends row 1, waits for its answer on the
# output pipe (failing after a generous 20 s), and only then sends row 2
# and ends the input.
. "$(dirname "$0")/lib.sh"

command -v python3 >/dev/null || { echo "FAIL: python3 is needed (apt-get install python3)" >&2; exit 1; }
MATRIX=$(dirname "$KORVID")/korvid-matrix
[ -x "$MATRIX" ] || { echo "FAIL: no korvid-matrix beside $KORVID" >&2; exit 1; }
data=$(data_copy pipe)

for jobs in 1 4; do
python3 - "$MATRIX" "$data" "$jobs" <<'PYTHON' || fail "identify --jobs $jobs on pipes"
import select, subprocess, sys
matrix, data, jobs = sys.argv[1:4]
process = subprocess.Popen([matrix, "identify", "2", data, "--jobs", jobs], stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE)
process.stdin.write(b"a," + b"+" * 17 + b"\n")
process.stdin.flush()
answer = b""
while b"\na," not in answer:
    ready, _, _ = select.select([process.stdout], [], [], 20)
    if not ready:
        process.kill()
        sys.exit("FAIL: no answer to row 1 within 20 s while the pipe waits for row 2; got %r" % answer)
    chunk = process.stdout.read1(65536)
    if not chunk:
        sys.exit("FAIL: the output ended before row 1 was answered; got %r" % answer)
    answer += chunk
process.stdin.write(b"b," + b"-" * 17 + b"\n")
process.stdin.close()
rest = process.stdout.read()
if process.wait() != 0 or b"\nb," not in answer + rest:
    sys.exit("FAIL: status %d, row 2 unanswered: %r" % (process.returncode, answer + rest))
PYTHON
done

finish
