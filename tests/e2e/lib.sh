# Helpers for the end-to-end scripts: each script is run as
#   bash script <korvid binary> <source dir>
# and fails (non-zero exit) when any check does not hold: `fail` counts the
# failure and goes on, `finish` ends with the count; the terminal scripts'
# `give_up` and `expect_screen` end the script at once.
set -u
# The last command of a pipeline runs in this shell, so that a check fed by
# a pipe (`{ ...; } | expect_screen 1`) counts its failure and its exit ends
# the script, not a subshell.
shopt -s lastpipe
KORVID=$(realpath "${1:?korvid binary}")
SOURCE_DIR=$(realpath "${2:?source dir}")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvid-e2e-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A fresh copy of the bundled data in $WORK/$1.
data_copy() {
  mkdir -p "$WORK/$1"
  cp "$SOURCE_DIR"/data/*.DAT "$WORK/$1/"
  echo "$WORK/$1"
}

# run_keys DIR KEYS: runs korvid in DIR with KEYS (printf format) on
# standard input; the transcript goes to $WORK/out, the status to $status.
run_keys() {
  local dir=$1 keys=$2
  (cd "$dir" && printf "$keys" | timeout 20 "$KORVID" >"$WORK/out" 2>"$WORK/err")
  status=$?
}

expect_status() {
  [ "$status" -eq "$1" ] || fail "$2: exit status $status, expected $1"
}

# expect_line TEXT WHAT: the transcript holds TEXT as a whole line.
expect_line() {
  grep -qxF -- "$1" "$WORK/out" || fail "$2: no line '$1' in the transcript"
}

expect_no_text() {
  ! grep -qF -- "$1" "$WORK/out" || fail "$2: '$1' should not appear"
}

finish() {
  if [ "$failures" -ne 0 ]; then
    if [ -f "$WORK/out" ]; then
      echo "--- last transcript ---" >&2
      tail -n 20 "$WORK/out" >&2
    fi
    exit 1
  fi
  echo "all checks passed"
}
