# The manual pages render without a warning, and they cover what --help
# prints: every option, setting and key of korvid, every command of
# korvid-matrix (each in a subsection of its own) and every option of each
# command's help within that command's subsection.
#   bash man_pages_test.sh <korvid> <source dir> <korvid-matrix> <directory of the pages>
. "$(dirname "$0")/../e2e/lib.sh"
MATRIX=${3:?korvid-matrix binary}
PAGES=${4:?directory of the manual pages}
command -v groff >/dev/null || { echo "FAIL: groff is not installed (apt-get install groff-base)" >&2; exit 1; }

# render PAGE: the page as plain text in one long line per paragraph, so that
# no word is hyphenated or broken; hyphens and minus signs as "-".
render() {
  groff -man -Tutf8 -P-cbou -rLL=250n "$1" 2>/dev/null | sed 's/\xe2\x80\x90/-/g; s/\xe2\x88\x92/-/g'
}

# The options (-x, --xyz) a help text names.
options_of() {
  grep -oE '(^|[^[:alnum:]_-])--?[[:alpha:]][[:alnum:]-]*' | sed -E 's/^[^-]*//' | sort -u
}

# holds_word TEXTFILE WORD: WORD stands in the text, not as part of a longer word.
holds_word() {
  grep -qE -- "(^|[^[:alnum:]_-])$(printf '%s' "$2" | sed 's/[+.]/\\&/g')([^[:alnum:]_-]|$)" "$1"
}

# Each page names the version the programs print, read in place as installed.
version=$("$KORVID" --version | sed -n 's/^korvid //p')
[ -n "$version" ] || fail "korvid --version names no version"
for page in "$SOURCE_DIR/docs/man/korvid.1" "$SOURCE_DIR/docs/man/korvid-matrix.1" \
  "$PAGES/korvid.1" "$PAGES/korvid-matrix.1"; do
  grep -q "^\.TH .* \"KORVID $version\" " "$page" ||
    fail "$page does not name version $version: $(grep '^\.TH' "$page")"
done

for page in korvid.1 korvid-matrix.1; do
  [ -f "$PAGES/$page" ] || { fail "$page: no such page in $PAGES"; continue; }
  groff -man -Tutf8 -ww -z "$PAGES/$page" 2>"$WORK/warnings"
  [ ! -s "$WORK/warnings" ] || fail "$page: groff warns: $(cat "$WORK/warnings")"
done

# korvid: its options, its setting and its keys.
render "$PAGES/korvid.1" >"$WORK/korvid.txt"
"$KORVID" --help >"$WORK/korvid.help" || fail "korvid --help: exit status $?"
{
  options_of <"$WORK/korvid.help"
  grep -oE 'KORVID_[A-Z_]+' "$WORK/korvid.help"
  grep -oE 'Ctrl\+[[:alnum:]]+' "$WORK/korvid.help"
} | sort -u >"$WORK/korvid.names"
[ -s "$WORK/korvid.names" ] || fail "korvid --help: no option, setting or key found in it"
while read -r name; do
  holds_word "$WORK/korvid.txt" "$name" || fail "korvid.1 does not name '$name', which korvid --help prints"
done <"$WORK/korvid.names"

# korvid-matrix: the tool's own options anywhere, each command in its subsection.
render "$PAGES/korvid-matrix.1" >"$WORK/matrix.txt"
"$MATRIX" --help >"$WORK/matrix.help" || fail "korvid-matrix --help: exit status $?"
while read -r option; do
  holds_word "$WORK/matrix.txt" "$option" || fail "korvid-matrix.1 does not name '$option', which korvid-matrix --help prints"
done < <(options_of <"$WORK/matrix.help")

sed -n '/^Commands:/,/^$/p' "$WORK/matrix.help" | sed -nE 's/^  ([[:alpha:]][[:alnum:]-]*)( .*)?$/\1/p' >"$WORK/commands"
[ -s "$WORK/commands" ] || fail "korvid-matrix --help: no command found under 'Commands:'"
while read -r command; do
  # The subsection: from its heading (indented by three blanks) to the next heading.
  awk -v name="$command" '
    /^[^ ]/ || /^   [^ ]/ { inside = ($0 ~ "^   " name "( |$)") }
    inside' "$WORK/matrix.txt" >"$WORK/section"
  if [ ! -s "$WORK/section" ]; then
    fail "korvid-matrix.1 has no subsection for the command '$command'"
    continue
  fi
  [ "$command" = help ] && continue  # the help command has no help of its own
  "$MATRIX" "$command" --help >"$WORK/command.help" || fail "korvid-matrix $command --help: exit status $?"
  while read -r option; do
    holds_word "$WORK/section" "$option" ||
      fail "korvid-matrix.1: the subsection of '$command' does not name '$option', which its --help prints"
  done < <(options_of <"$WORK/command.help")
done <"$WORK/commands"

finish
