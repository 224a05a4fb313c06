# korvid-matrix import of group 2 killed before each of its system calls
# that touch files (strace injects the SIGKILL), then at seeded random
# moments. After every kill:
#  - with no record of an unfinished import, the three files are wholly the
#    old set or wholly the new one;
#  - with the record, korvid refuses to start, says why and changes nothing,
#    and the tool's export refuses;
#  - check (killed once more in the middle when there is a record to finish)
#    or a repeated import finishes or clears away what was left: the files
#    are wholly old or wholly new, and no temporary file and no record remain.
. "$(dirname "$0")/lib.sh"

command -v strace >/dev/null || { echo "FAIL: strace is needed (apt-get install strace)" >&2; exit 1; }
# LeakSanitizer cannot run under strace, and a killed process reports nothing.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
MATRIX=$(dirname "$KORVID")/korvid-matrix
[ -x "$MATRIX" ] || { echo "FAIL: no korvid-matrix beside $KORVID" >&2; exit 1; }
files="MYCORG.DAT MYCTES.DAT MYCIDAT.DAT"
record=.korvid-import

# The old set is the bundled one; the new set changes every name and value.
base=$(data_copy base)
"$MATRIX" export 2 "$base" >"$WORK/old.csv" || { echo "FAIL: export" >&2; exit 1; }
awk -F, 'BEGIN { OFS = "," }
  NR == 1 { for (i = 2; i <= NF; i++) $i = $i " (b)"; print; next }
  { $1 = "New " $1; for (i = 2; i <= NF; i++) $i = 100 - $i; print }' "$WORK/old.csv" | tr -d '\r' >"$WORK/new.csv"
set_of() { (cd "$1" && cat $files | md5sum); }
old_set=$(set_of "$base")
newer=$(data_copy newer)
"$MATRIX" import 2 "$WORK/new.csv" "$newer" >/dev/null 2>&1 || { echo "FAIL: a clean import" >&2; exit 1; }
new_set=$(set_of "$newer")
# A repeated import of the old file writes the bundled data in its own layout.
again=$(data_copy again)
"$MATRIX" import 2 "$WORK/old.csv" "$again" >/dev/null 2>&1 || { echo "FAIL: a clean import" >&2; exit 1; }
reimported_set=$(set_of "$again")
[ "$old_set" != "$new_set" ] || { echo "FAIL: the two sets are the same" >&2; exit 1; }

count_old=0 count_new=0 count_recorded=0 count_leftovers=0
: >"$WORK/out"

# The data directory's entries other than the twelve data base files.
extras() { (cd "$1" && ls -A | grep -vxE '(SMY|MYC|CRA|CRP)(ORG|TES|IDAT)\.DAT'); }

wholly_old_or_new() {  # DIR WHAT [count]
  local set
  set=$(set_of "$1")
  if [ "$set" = "$old_set" ]; then [ -n "${3:-}" ] && count_old=$((count_old + 1));
  elif [ "$set" = "$new_set" ]; then [ -n "${3:-}" ] && count_new=$((count_new + 1));
  else fail "$2: the files are a mix of the old and the new set"; fi
}

# after_kill DIR WHAT RECOVERY: the checks above, RECOVERY being check or import.
after_kill() {
  local dir=$1 what=$2 recovery=$3 before
  [ -n "$(extras "$dir")" ] && count_leftovers=$((count_leftovers + 1))
  if [ -e "$dir/$record" ]; then
    count_recorded=$((count_recorded + 1))
    before=$(cd "$dir" && ls -lA --time-style=full-iso && cat * .[!.]* 2>/dev/null | md5sum)
    (cd "$dir" && timeout 20 "$KORVID" </dev/null >"$WORK/out" 2>"$WORK/err")
    status=$?
    expect_status 1 "$what: korvid with an unfinished import"
    grep -qF "did not finish" "$WORK/err" || fail "$what: korvid does not say why it stops: $(cat "$WORK/err")"
    [ ! -s "$WORK/out" ] || fail "$what: korvid showed something"
    [ "$before" = "$(cd "$dir" && ls -lA --time-style=full-iso && cat * .[!.]* 2>/dev/null | md5sum)" ] ||
      fail "$what: korvid changed the data directory"
    "$MATRIX" export 2 "$dir" >/dev/null 2>&1
    status=$?
    expect_status 2 "$what: export with an unfinished import"
    # A recovery killed at its first rename leaves it to the next one.
    (strace -qq -o /dev/null -e trace=rename -e inject=rename:signal=KILL:when=1 \
      "$MATRIX" check "$dir" >/dev/null || true) 2>/dev/null
  else
    wholly_old_or_new "$dir" "$what (before recovery)"
  fi
  if [ "$recovery" = check ]; then
    "$MATRIX" check "$dir" >"$WORK/check" 2>&1
    status=$?
    [ "$status" -ne 2 ] || fail "$what: check could not run: $(cat "$WORK/check")"
    wholly_old_or_new "$dir" "$what (after check)" count
  else
    "$MATRIX" import 2 "$WORK/old.csv" "$dir" >"$WORK/check" 2>&1
    status=$?
    expect_status 0 "$what: the repeated import"
    [ "$(set_of "$dir")" = "$reimported_set" ] || fail "$what: the repeated import did not write its files"
  fi
  [ -z "$(extras "$dir")" ] || fail "$what: left behind: $(extras "$dir" | tr '\n' ' ')"
}

# Every point: before the n-th call of each system call that the import
# makes on files, as a clean run counts them.
calls="openat,write,fsync,fchmod,close,rename,unlink,flock"
probe=$(data_copy probe)
strace -qq -o "$WORK/calls" -e trace=$calls "$MATRIX" import 2 "$WORK/new.csv" "$probe" >/dev/null 2>&1
points=0
for call in ${calls//,/ }; do
  total=$(grep -c "^$call(" "$WORK/calls")
  for n in $(seq "$total"); do
    dir=$(data_copy "at-$call-$n")
    (strace -qq -o /dev/null -e trace="$call" -e inject="$call":signal=KILL:when="$n" \
      "$MATRIX" import 2 "$WORK/new.csv" "$dir" >/dev/null || true) 2>/dev/null
    recovery=check
    [ $((points % 4)) -eq 3 ] && recovery=import
    after_kill "$dir" "killed before $call #$n" $recovery
    rm -rf "$dir"
    points=$((points + 1))
  done
done
[ "$points" -ge 20 ] || fail "only $points points of the import were reached"
[ "$count_recorded" -gt 0 ] && [ "$count_leftovers" -gt "$count_recorded" ] ||
  fail "the kills never stopped an import past its record ($count_recorded) or before it"

# Random moments, within the time that a whole import takes.
RANDOM=1517
start=$(date +%s%N)
"$MATRIX" import 2 "$WORK/new.csv" "$probe" >/dev/null 2>&1
span=$((($(date +%s%N) - start) / 1000))  # microseconds
mkfifo "$WORK/never"
exec 9<>"$WORK/never"
for i in $(seq 120); do
  dir=$(data_copy "random-$i")
  delay=$(((RANDOM * 32768 + RANDOM) % (span + 1)))
  "$MATRIX" import 2 "$WORK/new.csv" "$dir" >/dev/null 2>&1 &
  pid=$!
  read -t "$(printf '0.%06d' "$delay")" -u 9
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  recovery=check
  [ $((i % 4)) -eq 0 ] && recovery=import
  after_kill "$dir" "killed after ${delay}us (of ${span}us)" $recovery
  rm -rf "$dir"
done

echo "points $points, random kills 120: old $count_old, new $count_new, recorded $count_recorded, with leftovers $count_leftovers"
finish
