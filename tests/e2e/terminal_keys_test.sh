# Line entry in a real terminal (a tmux pane) with the editing keys as tmux
# sends them, with the printer echo switched on by Ctrl+P into a
# KORVID_PRINTER file: the row and the cursor after every key, and the
# finished lines on paper.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tmux_lib.sh"

data=$(data_copy data)
paper="$WORK/paper.txt"
prompt='*WHAT IS YOUR STRAIN NUMBER* ? '
first_column=$((${#prompt} + 1))

# The row holding the strain prompt, 1-based.
prompt_row() { screen | grep -nF -- "${prompt% }" | tail -n 1 | cut -d: -f1; }

# edited TEXT POSITION: the prompt row shows TEXT behind the prompt and the
# cursor stands at POSITION of the line (0 = before the first character).
edited() {
  local text=$1 position=$2 wanted shown deadline=$((SECONDS + WAIT_SECONDS))
  wanted="$(printf '%s' "$prompt$text" | sed 's/ *$//') $((first_column + position)),$(prompt_row)"
  until shown="$(screen | sed -n "$(prompt_row)p") $(cursor)" && [ "$shown" = "$wanted" ]; do
    [ "$SECONDS" -lt "$deadline" ] || give_up "line entry: '$shown', expected '$wanted'"
    sleep 0.05
  done
}

start_korvid 80 25 "$data" KORVID_PRINTER="$paper"
wait_screen '^Hit any key to continue'
type_text ' y'
wait_screen '^\*SIMULTANEOUSLY DEPRESS Ctrl \+ PrtSc KEYS\*$'
press C-p
wait_screen '^\*INSTRUCTIONS IN THE USE OF THIS SYSTEM\*\?'
expect_cursor hidden "a yes/no question"
type_text 'n4nny'
wait_screen '^\*WHAT IS YOUR STRAIN NUMBER\* \?$'
edited "" 0
expect_cursor shown "line entry"

type_text 'abc def'
edited "abc def" 7
press C-Left
edited "abc def" 4
press C-Left
edited "abc def" 0
press C-Right
edited "abc def" 4
type_text 'X'                       # overwrite mode
edited "abc Xef" 5
press Home IC                       # insert mode
type_text '12'
edited "12abc Xef" 2
press End BSpace
edited "12abc Xe" 8
press Left Left DC
edited "12abc e" 6
press F1                            # ignored
press Up                            # refused with the bell
edited "12abc e" 6
press End Right                     # Right at the end appends a blank
edited "12abc e " 8
press Escape                        # erases the line
edited "" 0
type_text 'final'
edited "final" 5
press Enter
wait_screen '^MYOWBMSNMLSW$'

# Column entry: Backspace at the start of a line deletes the character under
# the cursor.
type_text 'X+-0+-0+-0+-0'
press Home BSpace
wait_screen '^\+-0\+-0\+-0\+-0$'
press Enter
wait_screen '^Hit any key to continue \.\.\.$'
expect_cursor hidden "the report's pause"
type_text ' n'
wait_screen '^\*ANOTHER ISOLATE IDENTIFICATION\*\?$'
press n
wait_exit
expect_status 0 "line entry"
expect_restored "line entry"
wait_screen '^\*COMPUTER ANALYSIS COMPLETED FOR STRAIN # final$'

# The echo holds what followed Ctrl+P, each typed line once as finished.
grep -qF '*INSTRUCTIONS IN THE USE OF THIS SYSTEM*?' "$paper" || fail "echo: the question after Ctrl+P"
! grep -qF 'SIMULTANEOUSLY' "$paper" || fail "echo: nothing from before Ctrl+P"
grep -qxF "$prompt"$'final\r' "$paper" || fail "echo: the strain line as finished"
! grep -qF 'abc' "$paper" || fail "echo: no keystroke of the editing"
grep -qF '*COMPUTER ANALYSIS COMPLETED FOR STRAIN # final' "$paper" || fail "echo: the report"

finish
