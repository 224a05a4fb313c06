# korvid-matrix identify's progress as a user sees it: with standard error on
# a terminal (a pseudo-terminal here) and rows that keep coming for longer
# than a second (the feed pauses 1.5 s after the first row), the terminal
# shows the rows done and the rate, and the final figures stay on its last
# line. With standard error in a file, or standard output on the terminal
# too, nothing but the messages appears. The CSV is the same in every case.
. "$(dirname "$0")/lib.sh"

command -v python3 >/dev/null || { echo "FAIL: python3 is needed (apt-get install python3)" >&2; exit 1; }
MATRIX=$(dirname "$KORVID")/korvid-matrix
[ -x "$MATRIX" ] || { echo "FAIL: no korvid-matrix beside $KORVID" >&2; exit 1; }
data=$(data_copy progress)

# run_fed WHERE: identify 2 on rows fed slowly; WHERE is "tty" (standard
# error on a pseudo-terminal), "narrow" (the same, the terminal 30 columns
# wide), "file" (standard error in $WORK/err.file), or "both" (standard
# output and error on the pseudo-terminal). What the
# terminal showed goes to $WORK/tty.WHERE, the CSV to $WORK/out.WHERE.
run_fed() {
  python3 - "$MATRIX" "$data" "$WORK" "$1" <<'PYTHON'
import fcntl, os, pty, struct, subprocess, sys, termios, time
matrix, data, work, where = sys.argv[1:5]
master, slave = pty.openpty()
if where == "narrow":
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 30, 0, 0))
out = slave if where == "both" else open(f"{work}/out.{where}", "wb")
err = open(f"{work}/err.file", "wb") if where == "file" else slave
process = subprocess.Popen([matrix, "identify", "2"], cwd=data, stdin=subprocess.PIPE, stdout=out, stderr=err)
os.close(slave)
rows = [b"I%d,%s\n" % (i, b"+-0"[i % 3:i % 3 + 1] * 17) for i in range(40)]
rows[20] = b"I20,+-x\n"
process.stdin.write(rows[0])
process.stdin.flush()
time.sleep(1.5)
process.stdin.write(b"".join(rows[1:]))
process.stdin.close()
shown = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:  # the terminal is closed once the process has ended
        break
    if not chunk:
        break
    shown += chunk
open(f"{work}/tty.{where}", "wb").write(shown)
sys.exit(process.wait())
PYTHON
  status=$?
}

# screen FILE: the lines a terminal shows for FILE's bytes: a CR returns to
# the start of the line, ESC [ K erases from there to its end.
screen() {
  python3 - "$1" <<'PYTHON'
import sys
for raw in open(sys.argv[1], "rb").read().decode().split("\n"):
    line, column = "", 0
    for part in raw.replace("\x1b[K", "\0").split("\r"):
        column = 0
        for c in part:
            if c == "\0":
                line = line[:column]
            else:
                line = line[:column] + c + line[column + 1:]
                column += 1
    print(line)
PYTHON
}

run_fed tty
expect_status 1 "identify with standard error on a terminal"
grep -qE "rows? per second" "$WORK/tty.tty" || fail "no progress on the terminal: $(cat -A "$WORK/tty.tty" | head -c 400)"
screen "$WORK/tty.tty" >"$WORK/screen"
grep -qxE "korvid-matrix: 40 rows done, [0-9]+ rows? per second" "$WORK/screen" ||
  fail "the final figures are not left on a line: $(cat "$WORK/screen")"
grep -qx "korvid-matrix: line 21: column 2 holds 3 characters; the group has 17 tests; row skipped" "$WORK/screen" ||
  fail "the message is not on a line of its own: $(cat "$WORK/screen")"

# On a terminal narrower than the line, each drawing stays short of the last
# column: a line that wrapped would leave its first part behind at every
# redraw.
run_fed narrow
expect_status 1 "identify with standard error on a narrow terminal"
grep -q "rows done" "$WORK/tty.narrow" || fail "no progress on the narrow terminal"
python3 - "$WORK/tty.narrow" <<'PYTHON' || fail "a drawing as wide as the terminal: $(cat -A "$WORK/tty.narrow" | head -c 600)"
import sys
shown = open(sys.argv[1], "rb").read().decode()
drawings = [part.split("\x1b[K")[0] for part in shown.split("\r")[1:] if "rows done" in part]
sys.exit(0 if drawings and all(len(d) < 30 for d in drawings) else 1)
PYTHON

run_fed file
expect_status 1 "identify with standard error in a file"
[ "$(cat "$WORK/err.file")" = "korvid-matrix: line 21: column 2 holds 3 characters; the group has 17 tests; row skipped" ] ||
  fail "standard error in a file holds more than the message: $(cat -A "$WORK/err.file" | head -c 400)"
cmp -s "$WORK/out.tty" "$WORK/out.file" || fail "the CSV differs with progress shown"
[ "$(wc -l <"$WORK/out.file")" -gt 39 ] || fail "the CSV holds too few rows"

run_fed both
expect_status 1 "identify with both on the terminal"
grep -q "rows done" "$WORK/tty.both" && fail "progress among the CSV on the terminal"
grep -q "I39," "$WORK/tty.both" || fail "no CSV on the terminal"

finish
