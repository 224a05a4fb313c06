# korvid-matrix plot -o FILE whose write fails (here a file-size limit of
# 8 KiB, SIGXFSZ ignored so that the write reports EFBIG) leaves no part of
# the picture: no FILE, no temporary beside it, an earlier FILE as it was;
# status 2 and a message. A FILE that is a device is written directly.
. "$(dirname "$0")/lib.sh"

MATRIX=$(dirname "$KORVID")/korvid-matrix
[ -x "$MATRIX" ] || { echo "FAIL: no korvid-matrix beside $KORVID" >&2; exit 1; }
data=$(data_copy plot-output)
mkdir "$WORK/pictures"

limited_plot() {  # GROUP FILE: plot under the limit
  (ulimit -f 8 && trap '' XFSZ && exec "$MATRIX" plot "$1" "$data" -o "$2") 2>"$WORK/err"
  status=$?
}

limited_plot 1 "$WORK/pictures/one.svg"
expect_status 2 "a plot larger than the file-size limit"
grep -q "^korvid-matrix: cannot write .*one.svg.*: File too large$" "$WORK/err" || fail "no message: $(cat "$WORK/err")"
[ -z "$(ls -A "$WORK/pictures")" ] || fail "left behind: $(ls -A "$WORK/pictures" | tr '\n' ' ')"

"$MATRIX" plot 4 "$data" -o "$WORK/pictures/kept.svg" || fail "a plot within the limit"
cp "$WORK/pictures/kept.svg" "$WORK/earlier.svg"
limited_plot 1 "$WORK/pictures/kept.svg"
expect_status 2 "a plot over an earlier one"
cmp -s "$WORK/pictures/kept.svg" "$WORK/earlier.svg" || fail "the earlier picture was changed"
[ "$(ls -A "$WORK/pictures")" = kept.svg ] || fail "left behind: $(ls -A "$WORK/pictures" | tr '\n' ' ')"

"$MATRIX" plot 4 "$data" -o /dev/null
status=$?
expect_status 0 "a plot to a device"

finish
