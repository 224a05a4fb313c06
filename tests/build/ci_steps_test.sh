# CI stops at the first step that fails, with a non-zero status, whichever
# step it is: .ci/run is run on a scratch tree in which every tool it calls
# is a stand-in that records its call and fails when told to. Each call is
# made to fail in turn, with every package installed and with one missing
# (which adds the calls of apt-get); no call may follow the failing one.
# When no call fails, CI ends with status 0 after its last step, and the
# README's test command was run word for word.
#   bash ci_steps_test.sh <source dir>
set -u
SOURCE_DIR=$(realpath "${1:?source dir}")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvid-ci-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The tools CI calls on the PATH, and the scripts of the tree it calls, each
# replaced by the stand-in; a tool missing here is "command not found" below.
stand_ins="cmake ctest apt-get emcmake"
tree_scripts="tests/fuzz/run.sh"

tree="$WORK/tree"
bin="$WORK/bin"
mkdir -p "$tree/.ci" "$bin"
cp "$SOURCE_DIR/.ci/run" "$tree/.ci/run"
# The stand-in: one line per call in $CALLS, status 7 on call number $FAIL_AT.
cat >"$WORK/stand_in" <<'EOF'
#!/bin/bash
echo "$(basename "$0") $*" >>"$CALLS"
[ "$(wc -l <"$CALLS")" -ne "$FAIL_AT" ] || exit 7
EOF
chmod +x "$WORK/stand_in"
for tool in $stand_ins; do ln -s "$WORK/stand_in" "$bin/$tool"; done
for script in $tree_scripts; do
  mkdir -p "$tree/$(dirname "$script")"
  ln -s "$WORK/stand_in" "$tree/$script"
done
# dpkg -s answers from $MISSING (not a step: a missing package is no failure).
cat >"$bin/dpkg" <<'EOF'
#!/bin/bash
[ "$1" = -s ] && [[ " $MISSING " != *" $2 "* ]]
EOF
chmod +x "$bin/dpkg"
# What the stand-ins themselves and the script's own plumbing need.
for tool in bash dirname basename wc; do ln -s "$(command -v "$tool")" "$bin/$tool"; done

# run_ci MISSING FAIL_AT: CI's status in $status, its calls in $WORK/calls.
run_ci() {
  : >"$WORK/calls"
  (cd "$WORK" && env -i PATH="$bin" CALLS="$WORK/calls" MISSING="$1" FAIL_AT="$2" \
    bash "$tree/.ci/run" >"$WORK/out" 2>&1 </dev/null)
  status=$?
}

. "$(dirname "$0")/readme_command.sh"
test_command=$(readme_command "Build and run every test")
[ -n "$test_command" ] || fail "README: no command after 'Build and run every test'"

for missing in "" "tmux"; do
  label="packages missing: '${missing}'"
  run_ci "$missing" 0
  if [ "$status" -ne 0 ]; then
    fail "$label: CI ends with status $status when no step fails: $(tail -n 5 "$WORK/out")"
    continue
  fi
  total=$(wc -l <"$WORK/calls")
  # The README's test command's calls, one after the other.
  expected=$(printf '%s\n' "$test_command" | sed 's/ && /\n/g')
  [[ $'\n'"$(cat "$WORK/calls")"$'\n' == *$'\n'"$expected"$'\n'* ]] ||
    fail "$label: CI does not run the README's test command ($test_command); its calls:
$(cat "$WORK/calls")"
  if [ -n "$missing" ]; then
    head -n 2 "$WORK/calls" | grep -q "^apt-get install .*$missing" ||
      fail "$label: $missing is not installed first: $(head -n 2 "$WORK/calls")"
  else
    grep -q '^apt-get' "$WORK/calls" && fail "$label: apt-get runs with every package installed"
  fi
  for ((n = 1; n <= total; n++)); do
    run_ci "$missing" "$n"
    step=$(sed -n "${n}p" "$WORK/calls")
    [ "$status" -ne 0 ] || fail "$label: step $n ($step) fails, yet CI ends with status 0"
    [ "$(wc -l <"$WORK/calls")" -eq "$n" ] ||
      fail "$label: step $n ($step) fails, yet CI goes on with: $(sed -n "$((n + 1))p" "$WORK/calls")"
  done
done

[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
