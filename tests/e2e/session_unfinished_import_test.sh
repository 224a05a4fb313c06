# A korvid session that is already running when a korvid-matrix import of
# group 2 is killed between its renames (strace injects the SIGKILL) does not
# read the mixed files: loading group 2 ends the run with the report and the
# status that korvid gives at start, and the data directory is left as the
# import left it. One that is running when an import completes keeps the
# data base it loaded.
. "$(dirname "$0")/lib.sh"

command -v strace >/dev/null || { echo "FAIL: strace is needed (apt-get install strace)" >&2; exit 1; }
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
MATRIX=$(dirname "$KORVID")/korvid-matrix
[ -x "$MATRIX" ] || { echo "FAIL: no korvid-matrix beside $KORVID" >&2; exit 1; }
data=$(data_copy session)
"$MATRIX" export 2 "$data" | sed 's/^M\. /New M. /' >"$WORK/new.csv" || { echo "FAIL: export" >&2; exit 1; }

mkfifo "$WORK/keys"
(cd "$data" && exec timeout 20 "$KORVID" <"$WORK/keys" >"$WORK/out" 2>"$WORK/err") &
korvid=$!
exec 3>"$WORK/keys"
printf ' nn' >&3  # the title's key, no hardcopy, no instructions: the group prompt
for _ in $(seq 100); do grep -q "ENTER TYPE OF ORGANISM" "$WORK/out" && break; sleep 0.1; done
grep -q "ENTER TYPE OF ORGANISM" "$WORK/out" || fail "korvid did not reach the group prompt"

(strace -qq -o /dev/null -e trace=rename -e inject=rename:signal=KILL:when=3 \
  "$MATRIX" import 2 "$WORK/new.csv" "$data" >/dev/null || true) 2>/dev/null
[ -e "$data/.korvid-import" ] || fail "the killed import left no record"
before=$(cd "$data" && ls -lA --time-style=full-iso && cat * .[!.]* 2>/dev/null | md5sum)

printf '2' >&3
wait "$korvid"
status=$?
exec 3>&-
expect_status 1 "korvid loading a group after the interrupted import"
[ "$(cat "$WORK/err")" = "korvid: $data/.korvid-import: an import of data base files did not finish, and the files of a group may be partly old and partly new; 'korvid-matrix check $data' finishes it" ] ||
  fail "the report differs from the one at start: $(cat "$WORK/err")"
expect_no_text "LOADING" "the group's files read"
[ "$before" = "$(cd "$data" && ls -lA --time-style=full-iso && cat * .[!.]* 2>/dev/null | md5sum)" ] ||
  fail "korvid changed the data directory"

# An import that completes while a session runs changes nothing in it: the
# session keeps the data base it loaded, names and matrix alike. (Group 4
# exported with its species rows reversed and imported after the load; the
# report names the species that both data bases give the score.)
data=$(data_copy completed)
"$MATRIX" export 4 "$data" | { IFS= read -r header; printf '%s\n' "$header"; tac; } >"$WORK/reversed.csv" ||
  fail "export"
rm -f "$WORK/keys" && mkfifo "$WORK/keys"
(cd "$data" && exec timeout 20 "$KORVID" <"$WORK/keys" >"$WORK/out" 2>"$WORK/err") &
korvid=$!
exec 3>"$WORK/keys"
printf ' nn4nny' >&3  # group 4, column entry: the strain question
for _ in $(seq 100); do grep -q "WHAT IS YOUR STRAIN NUMBER" "$WORK/out" && break; sleep 0.1; done
grep -q "WHAT IS YOUR STRAIN NUMBER" "$WORK/out" || fail "korvid did not reach the strain question"
"$MATRIX" import 4 "$WORK/reversed.csv" "$data" >/dev/null || fail "the import"
printf 'S1\n+-+----+----\n nn' >&3
exec 3>&-
wait "$korvid"
status=$?
expect_status 0 "a session after an import that completed"
expect_line "C. poinsettiae                                   0.683" "the loaded data base's best species"
expect_line "C. betae                                         0.314" "the loaded data base's runner-up"

finish
