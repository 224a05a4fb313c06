# readme_command START: the command shown after the README's line that
# begins with START (its first indented line), for the tests that run it.
readme_command() {
  awk -v start="$1" 'index($0, start) == 1 { found = 1 } found && /^    / { sub(/^    /, ""); print; exit }' \
    "$SOURCE_DIR/README.md"
}
