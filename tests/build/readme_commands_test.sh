# The README's two commands, "build and start" and "build and run every
# test", share the build folder: each configures it as the other left it, in
# either order (a generator named by one and not the other stops the second
# at once). Each order is tried on a folder of its own, with the configure
# of each command as the README writes it.
#   bash readme_commands_test.sh <source dir> <cmake>
set -u
SOURCE_DIR=$(realpath "${1:?source dir}")
CMAKE=${2:?cmake}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvid-readme-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

. "$(dirname "$0")/readme_command.sh"
run_command=$(readme_command "Build and start the program")
test_command=$(readme_command "Build and run every test")
[ -n "$run_command" ] || { echo "FAIL: README: no command after 'Build and start the program'" >&2; exit 1; }
[ -n "$test_command" ] || { echo "FAIL: README: no command after 'Build and run every test'" >&2; exit 1; }

# The first command of a line, the configure, with its folder "build" replaced.
configure_of() {
  local configure=${1%% && *}
  [[ "$configure" == "cmake -S . -B build"* ]] || { echo "not a configure of build/: $configure"; return; }
  echo "${configure/ -B build/ -B $2}"
}

for order in "run test" "test run"; do
  folder="$WORK/${order// /-then-}"
  for which in $order; do
    command_line=${which}_command
    configure=$(configure_of "${!command_line}" "$folder")
    [[ "$configure" == cmake* ]] || { fail "$which command: $configure"; continue; }
    # The configure as a user's shell runs it: no generator chosen beforehand.
    (cd "$SOURCE_DIR" && env -u CMAKE_GENERATOR ${configure/#cmake/"$CMAKE"} >"$WORK/configure.log" 2>&1) ||
      fail "$order: the $which command's configure ($configure) fails after the one before it:
$(grep -A3 'Error' "$WORK/configure.log" | head -n 8)"
  done
done

[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
