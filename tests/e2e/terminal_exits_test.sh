# Every way out of the program in a real terminal (a tmux pane): a break at
# the group prompt, in a line and during a long load, a missing data file, the
# record of an unfinished import found at the load, SIGTERM and SIGHUP,
# other signals that end it, output into a closed pipe or a full device, a
# terminal too small, and the normal end. After each, the terminal modes
# (stty -g) are those of before the start and the cursor is visible.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tmux_lib.sh"

data=$(data_copy data)
group_prompt_rows() {
  echo '*ENTER TYPE OF ORGANISM:  1) Streptomyces, 2) Mycobacterium,'
  echo "3) Coryneform (animal isolate), 4) Coryneform (plant isolate)$1"
}

to_group_prompt() {
  start_korvid 80 25 "$1"
  wait_screen '^Hit any key to continue'
  type_text ' nn'
  wait_screen '^3\) Coryneform \(animal isolate\), 4\) Coryneform \(plant isolate\)$'
}

# Ctrl+C at the group prompt: "*Break*" behind the prompt, the exit
# sequence's row below it, a key, exit status 130.
to_group_prompt "$data"
press C-c
{
  group_prompt_rows '*Break*'
  echo 'Hit any key to return to system'
  for _ in $(seq 15); do echo; done
} | expect_screen 8
expect_cursor hidden "break: the exit sequence's wait"
press_until_exit q
expect_status 130 "break at the group prompt"
expect_restored "break at the group prompt"

# Ctrl+C in line entry, with the insert cursor shown.
to_group_prompt "$data"
type_text '4nny'
wait_screen '^\*WHAT IS YOUR STRAIN NUMBER\* \?$'
press IC
type_text 'abc'
wait_screen '\? abc$'
press C-c
wait_screen '^\*WHAT IS YOUR STRAIN NUMBER\* \? abc\*Break\*$'
wait_screen '^Hit any key to return to system$'
press_until_exit Enter
expect_status 130 "break in line entry"
expect_restored "break in line entry"

# Ctrl+C while the echo (Ctrl+P at the instructions' question) waits for a
# FIFO that nothing reads: a break, as during a long load, not a "Device
# timeout" when the wait runs out.
mkfifo "$WORK/unread.fifo"
start_korvid 80 25 "$data" KORVID_PRINTER="$WORK/unread.fifo"
wait_screen '^Hit any key to continue'
type_text ' n'
wait_screen '^\*INSTRUCTIONS IN THE USE OF THIS SYSTEM\*\?$'
press C-p
press C-c
wait_screen '\*Break\*$'
press_until_exit q
expect_status 130 "break while the echo waits for a reader"
expect_restored "break while the echo waits for a reader"

# Ctrl+C during a long load ends it there, before the load is done: the
# matrix file holds its values behind 2 GB of NUL bytes (sparse on disk),
# which take seconds to read through.
long=$(data_copy long)
rm "$long/CRPIDAT.DAT"
truncate -s 2G "$long/CRPIDAT.DAT" && cat "$data/CRPIDAT.DAT" >>"$long/CRPIDAT.DAT" || fail "a sparse file"
to_group_prompt "$long"
press 4
wait_screen '^\*ONE MOMENT, LOADING DATA BASES\*$'
press C-c
{
  echo '*ONE MOMENT, LOADING DATA BASES*'
  echo '*Break*'
  echo 'Hit any key to return to system'
} | expect_screen 11
press_until_exit q
expect_status 130 "break during a long load"
expect_restored "break during a long load"

# The same while the species list reads a name file of that kind.
cp "$data/CRPIDAT.DAT" "$long/"
rm "$long/CRPORG.DAT"
truncate -s 2G "$long/CRPORG.DAT" && cat "$data/CRPORG.DAT" >>"$long/CRPORG.DAT" || fail "a sparse file"
to_group_prompt "$long"
press 4
wait_screen '^\*WOULD YOU LIKE A LIST OF 12 SPECIES IN DATA BASE\*\?$'
press y
sleep 0.2  # apart from the y, so that the break is not taken at the question
press C-c
wait_screen '^\*Break\*$'
! screen | grep -qE '^ +1 +[A-Z]' || fail "break during a long list: a species was listed"
press_until_exit q
expect_status 130 "break during a long list"
expect_restored "break during a long list"
rm -rf "$long"

# A missing data file: the report on the row after the prompt, an empty row,
# the exit sequence; after a key, exit status 1.
missing=$(data_copy missing)
rm "$missing/CRPIDAT.DAT"
to_group_prompt "$missing"
press 4
wait_screen '^Hit any key to return to system$'
screen | sed -n 8,13p >"$WORK/shown"
group_prompt_rows '' >"$WORK/expected"
grep -E '^File not found in line 490 of module KORVID2  at address [0-9A-F]{4}:[0-9A-F]{4}$' "$WORK/shown" >>"$WORK/expected"
printf '\nHit any key to return to system\n\n' >>"$WORK/expected"
diff "$WORK/expected" "$WORK/shown" >&2 || fail "missing data file: the report rows"
press_until_exit Space
expect_status 1 "missing data file"
expect_restored "missing data file"
# Once the terminal is given back, one line on standard error names the
# file, below the exit sequence (wrapped at the pane's width).
below=$(screen | awk 'below { printf "%s", $0 } /^Hit any key to return to system$/ { below = 1 }')
[ "$below" = "korvid: File not found: no CRPIDAT.DAT, in any case, in $missing" ] ||
  { fail "missing data file: below the exit sequence: '$below'"; show_screen; }

# The record of an unfinished import, made while the program waits at the
# group prompt: loading the group ends the run at once with the report that
# korvid gives at start, below the screen it leaves; exit status 1.
unfinished=$(data_copy unfinished)
to_group_prompt "$unfinished"
echo "MYCORG.DAT" >"$unfinished/.korvid-import"
press 2
wait_exit
expect_status 1 "an unfinished import found at the load"
expect_restored "an unfinished import found at the load"
screen | grep -q "^korvid: .*\.korvid-import: an import of data base" ||
  { fail "an unfinished import found at the load: no report on the terminal"; show_screen; }

# Signals: SIGTERM in line entry (cursor shown, insert mode), SIGHUP at a
# yes/no question; the status is 128 plus the signal number.
to_group_prompt "$data"
type_text '4nnn'
wait_screen '^\*WHAT IS YOUR STRAIN NUMBER\* \?$'
press IC
type_text 'S'
wait_screen '\? S$'
kill -TERM "$(korvid_pid)"
wait_exit
expect_status 143 "SIGTERM"
expect_restored "SIGTERM"

to_group_prompt "$data"
type_text '4'
wait_screen '^\*WOULD YOU LIKE A LIST OF 12 SPECIES IN DATA BASE\*\?$'
kill -HUP "$(korvid_pid)"
wait_exit
expect_status 129 "SIGHUP"
expect_restored "SIGHUP"

# Every signal that ends the program gives the terminal back: those that ask
# for the end with status 128 + N, a fault signal by its default action (the
# shell shows 128 + N as well). At a yes/no question the cursor is hidden.
for signal in USR1:138 ALRM:142 XFSZ:153 ABRT:134; do
  to_group_prompt "$data"
  type_text '4'
  wait_screen '^\*WOULD YOU LIKE A LIST OF 12 SPECIES IN DATA BASE\*\?$'
  expect_cursor hidden "SIG${signal%:*}: at a yes/no question"
  kill -"${signal%:*}" "$(korvid_pid)"
  wait_exit
  expect_status "${signal#*:}" "SIG${signal%:*}"
  expect_restored "SIG${signal%:*}"
done

# Standard output into a pipe whose reader has gone (korvid | head -c 300):
# the write fails, and the run ends with the message and status 1 instead of
# being killed by SIGPIPE with the terminal left raw.
PANE_OUTPUT='head -c 300 >/dev/null' start_korvid 80 25 "$data"
wait_program_modes
press_until_exit Space  # each key has more written, once head has ended
expect_status 1 "output into a closed pipe"
expect_restored "output into a closed pipe"
wait_screen '^korvid: cannot write to standard output: Broken pipe$'

# Standard output that cannot be written, the keyboard a terminal: the run
# ends at its first wait for a key instead of taking keys with nothing shown.
PANE_REDIRECT='>/dev/full' start_korvid 80 25 "$data"
wait_exit
expect_status 1 "output to a full device"
expect_restored "output to a full device"
wait_screen '^korvid: cannot write to standard output: No space left on device$'

# A terminal too small for the screen is refused before anything is drawn.
for size in 79x25 80x23; do
  start_korvid "${size%x*}" "${size#*x}" "$data"
  wait_exit
  expect_status 1 "terminal of $size"
  expect_restored "terminal of $size"
  wait_screen 'Enlarge the window and start again\.$'
  [ "$(screen | tr '\n' ' ' | tr -s ' ' | sed 's/ *$//')" = "korvid: the terminal is ${size%x*} columns by ${size#*x} rows; korvid needs at least 80 columns and 24 rows. Enlarge the window and start again." ] ||
    { fail "terminal of $size: the refusal"; show_screen; }
done

# The normal end writes the closing row and ends at once.
to_group_prompt "$data"
type_text '4nnyS'$'\n''000000000000'$'\n'' nn'
wait_exit
expect_status 0 "normal end"
expect_restored "normal end"
wait_screen '^ {25}PERFORMED ON [0-9]{2}-[0-9]{2}-[0-9]{4} {8}[0-9]{2}:[0-9]{2}:[0-9]{2}$'

finish
