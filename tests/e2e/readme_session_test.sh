# The README's screen of a session is what the program writes for the keys of
# docs/session.keys: the code block between the README's "session screen"
# markers against the transcript from the group question to the completion
# line.
. "$(dirname "$0")/lib.sh"

data=$(data_copy data)
(cd "$data" && timeout 20 "$KORVID" <"$SOURCE_DIR/docs/session.keys" >"$WORK/out" 2>"$WORK/err")
status=$?
expect_status 0 "session keys"

sed -n '/^\*ENTER TYPE OF ORGANISM/,/^\*COMPUTER ANALYSIS COMPLETED/p' "$WORK/out" >"$WORK/written"
grep -q '^\*COMPUTER ANALYSIS COMPLETED' "$WORK/written" || fail "the transcript holds no whole identification"

# Inside the markers: the opening fence, the screen, the closing fence.
sed -n '/^<!-- session screen: begin/,/^<!-- session screen: end/p' "$SOURCE_DIR/README.md" >"$WORK/block"
[ "$(sed -n 2p "$WORK/block")" = '```' ] && [ "$(tail -n 2 "$WORK/block" | head -n 1)" = '```' ] ||
  fail "README: the session screen markers do not enclose one code block"
sed '1,2d' "$WORK/block" | head -n -2 >"$WORK/shown"
[ -s "$WORK/shown" ] || fail "README: no session screen between the markers"

diff -u "$WORK/shown" "$WORK/written" >"$WORK/diff" ||
  fail "README: the session screen differs from what the program writes (- README, + program):
$(cat "$WORK/diff")"
finish
