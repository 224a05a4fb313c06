# Stop and continue under an interactive shell's job control in a real
# terminal (bash in a tmux pane): SIGTSTP gives the terminal back before the
# program stops; SIGSTOP from outside cannot. The shell writes its lines and
# takes the terminal in its own modes; after `fg` the program's modes are
# set again (a key is taken at once, unechoed) and the whole screen is drawn
# again, the shell's lines gone.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tmux_lib.sh"

data=$(data_copy data)
command -v bash >/dev/null || { echo "FAIL: bash is needed" >&2; exit 1; }

# The shell in the pane, at its prompt in $data.
start_shell() {
  ! tm has-session -t =korvid 2>/dev/null || tm kill-session -t =korvid
  tm new-session -d -s korvid -x 80 -y 25 -c "$data" "env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i"
  wait_screen '^\$$'
}
# shell_line COMMAND: types the command at the shell's prompt.
shell_line() { type_text "$1"$'\n'; }

for stop in TSTP STOP; do
  start_shell
  rm -f "$WORK/pid" "$WORK/status"
  shell_line "stty -g >'$WORK/stty.before'; sh -c 'echo \$\$ >\"$WORK/pid\"; exec \"$KORVID\"'"
  wait_screen '^Hit any key to continue'
  type_text ' nn'
  wait_screen '^3\) Coryneform \(animal isolate\), 4\) Coryneform \(plant isolate\)$'
  screen >"$WORK/shown"
  running_modes=$(pane_modes)

  kill -"$stop" "$(korvid_pid)"
  wait_screen '^\[1\]\+ +Stopped'
  if [ "$stop" = TSTP ]; then
    expect_cursor shown "SIGTSTP: while stopped"
    # The shell's lines follow the session instead of standing over it.
    [ "$(screen | sed -n 9p)" = "3) Coryneform (animal isolate), 4) Coryneform (plant isolate)" ] ||
      { fail "SIGTSTP: the session's last row is overwritten"; show_screen; }
  fi
  shell_line fg
  expect_screen 1 <"$WORK/shown"
  expect_cursor hidden "SIG$stop: after fg"
  [ "$(pane_modes)" = "$running_modes" ] || fail "SIG$stop: the program's terminal modes are not set again"
  press 4  # one key, no Enter: the group is chosen
  wait_screen '^\*WOULD YOU LIKE A LIST OF 12 SPECIES IN DATA BASE\*\?$'
  kill -TERM "$(korvid_pid)"
  wait_screen '^\$$'
  shell_line "echo \$? >'$WORK/status.new'; stty -g >'$WORK/stty.after'; mv '$WORK/status.new' '$WORK/status'"
  wait_exit
  expect_status 143 "SIG$stop, then SIGTERM"
  expect_restored "SIG$stop, then SIGTERM"
done

finish
