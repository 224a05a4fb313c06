# Configuring without GoogleTest (as on a machine that has only cmake and a
# compiler, Ninja or not): the configure succeeds with one message that says
# the unit tests are left out, and korvid and korvid-matrix build.
#   bash without_googletest_test.sh <source dir> <cmake>
set -u
SOURCE_DIR=$(realpath "${1:?source dir}")
CMAKE=${2:?cmake}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvid-build-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# CI requires GoogleTest; a user's machine does not set CI.
if ! env -u CI "$CMAKE" -S "$SOURCE_DIR" -B "$WORK/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
     -DCMAKE_BUILD_TYPE=Release >"$WORK/configure.log" 2>&1; then
  cat "$WORK/configure.log" >&2
  fail "the configure fails without GoogleTest"
  exit 1
fi
[ "$(grep -c 'GoogleTest was not found' "$WORK/configure.log")" -eq 1 ] ||
  fail "no single message that the unit tests are left out"
"$CMAKE" --build "$WORK/build" --target help >"$WORK/targets" 2>&1 || fail "no target list"
grep -q 'korvid_tests' "$WORK/targets" && fail "the unit tests are still a target"
"$CMAKE" --build "$WORK/build" --target korvid korvid-matrix -j2 >"$WORK/build.log" 2>&1 ||
  { tail -20 "$WORK/build.log" >&2; fail "korvid and korvid-matrix do not build"; }
"$WORK/build/korvid" --version | grep -q '^korvid ' || fail "the built korvid does not run"

[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
