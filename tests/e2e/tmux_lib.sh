# Helpers for running the built program in a real terminal: a tmux pane of a
# chosen size on a private server. Source after lib.sh.
#
#   start_korvid COLUMNS ROWS DIR [NAME=VALUE...]   start it in DIR
#   press KEY...          tmux key names (Enter, Left, C-c, F1, ...)
#   type_text TEXT        literal characters, a newline as Enter
#   wait_screen REGEX     poll until a row matches (fails after a timeout)
#   wait_exit             poll until the program has ended; sets $status
#   press_until_exit KEY  press KEY until the program has ended; sets $status
#   expect_screen FIRST < rows   the pane's rows from FIRST on, trailing blanks trimmed
#   expect_cursor shown|hidden WHAT
#   expect_restored WHAT  the terminal modes and the visible cursor came back
#   pane_modes            the terminal modes now (stty -g)
#   wait_program_modes    poll until the program has set its own modes
command -v tmux >/dev/null || { echo "FAIL: tmux is needed (apt-get install tmux)" >&2; exit 1; }

export LC_ALL=C.UTF-8
TMUX_SOCKET="$WORK/tmux.socket"  # goes with $WORK
tm() { tmux -u -S "$TMUX_SOCKET" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$WORK"' EXIT
WAIT_SECONDS=15
# A session of its own keeps the server up between the program's sessions.
tm new-session -d -s keeper -x 80 -y 25 "exec sleep 100000"

# The pane runs a shell that keeps the terminal modes before and after the
# program and its exit status, then stays open so that the screen can still
# be read. With PANE_INPUT set, the program's standard input is that file
# instead of the terminal; PANE_REDIRECT adds redirections (such as
# '>/dev/full'); with PANE_OUTPUT set, its standard output goes into that
# command (the status is still the program's); with HOLD_START
# set, the program starts only when release_start is called.
start_korvid() {
  local columns=$1 rows=$2 dir=$3
  shift 3
  rm -f "$WORK/status" "$WORK/pid" "$WORK/stty.before" "$WORK/stty.after" "$WORK/go" "$WORK/piped"
  local input="" run
  [ -z "${PANE_INPUT:-}" ] || input="<'$PANE_INPUT'"
  input="$input ${PANE_REDIRECT:-}"
  run="env $* sh -c 'echo \$\$ >\"$WORK/pid\"; exec \"$KORVID\"' $input"
  [ -z "${PANE_OUTPUT:-}" ] ||
    run="{ $run; echo \$? >'$WORK/piped'; } | $PANE_OUTPUT; (exit \$(cat '$WORK/piped'))"
  cat >"$WORK/pane.sh" <<EOF
stty -g >"$WORK/stty.before"
${HOLD_START:+until [ -f "$WORK/go" ]; do sleep 0.02; done}
$run
status=\$?
stty -g >"$WORK/stty.after"
echo \$status >"$WORK/status.new" && mv "$WORK/status.new" "$WORK/status"
exec sleep 600
EOF
  ! tm has-session -t =korvid 2>/dev/null || tm kill-session -t =korvid
  tm new-session -d -s korvid -x "$columns" -y "$rows" -c "$dir" "sh $WORK/pane.sh"
}

release_start() { touch "$WORK/go"; }

press() { tm send-keys -t korvid "$@"; }
# A newline in TEXT is the Enter key (a terminal sends CR for it; LF is Ctrl+J).
type_text() {
  local text=$1 line
  while [[ $text == *$'\n'* ]]; do
    line=${text%%$'\n'*}
    [ -z "$line" ] || tm send-keys -t korvid -l -- "$line"
    tm send-keys -t korvid Enter
    text=${text#*$'\n'}
  done
  [ -z "$text" ] || tm send-keys -t korvid -l -- "$text"
}

# The pane's rows, trailing blanks trimmed, every row present.
screen() { tm capture-pane -p -t korvid | sed 's/ *$//'; }

show_screen() {
  echo "--- screen ($(tm display -p -t korvid '#{pane_width}x#{pane_height}'), cursor at column,row $(cursor)) ---" >&2
  screen | cat -n >&2
}

# Fails the script at once: later steps would only wait in vain.
give_up() {
  fail "$*"
  show_screen
  exit 1
}

wait_screen() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  until screen | grep -qE -- "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || give_up "no row matching '$1' within $WAIT_SECONDS seconds"
    sleep 0.05
  done
}

wait_exit() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  until [ -f "$WORK/status" ]; do
    [ "$SECONDS" -lt "$deadline" ] || give_up "the program did not end within $WAIT_SECONDS seconds"
    sleep 0.05
  done
  status=$(cat "$WORK/status")
}

# The exit sequence discards the keys typed during its short pause: the key
# is pressed again until the program has ended.
press_until_exit() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  until [ -f "$WORK/status" ]; do
    [ "$SECONDS" -lt "$deadline" ] || give_up "the program did not end within $WAIT_SECONDS seconds"
    press "$@"
    sleep 0.25
  done
  status=$(cat "$WORK/status")
}

# Waits until the pane shows the expected rows from row FIRST on (stdin,
# one per line), then compares them; a mismatch is shown as a diff.
expect_screen() {
  local first=$1 expected deadline=$((SECONDS + WAIT_SECONDS))
  expected=$(cat)
  local count
  count=$(printf '%s\n' "$expected" | wc -l)
  until [ "$(screen | sed -n "$first,$((first + count - 1))p")" = "$expected" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      fail "the screen from row $first differs from the expected rows (< expected, > shown):"
      diff <(printf '%s\n' "$expected") <(screen | sed -n "$first,$((first + count - 1))p") >&2
      show_screen
      exit 1
    fi
    sleep 0.05
  done
}

# The cursor as "column,row", both 1-based.
cursor() { tm display -p -t korvid '#{e|+:#{cursor_x},1},#{e|+:#{cursor_y},1}'; }
cursor_visible() { [ "$(tm display -p -t korvid '#{cursor_flag}')" = 1 ]; }

# expect_cursor shown|hidden WHAT: waits for the cursor to be so (the
# program's last bytes may still be on their way through tmux).
expect_cursor() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  until { [ "$1" = shown ] && cursor_visible; } || { [ "$1" = hidden ] && ! cursor_visible; }; do
    [ "$SECONDS" -lt "$deadline" ] || { fail "$2: the cursor is not $1"; return; }
    sleep 0.05
  done
}

expect_restored() {
  [ -s "$WORK/stty.before" ] && [ -s "$WORK/stty.after" ] || fail "$1: terminal modes not recorded"
  [ "$(cat "$WORK/stty.before")" = "$(cat "$WORK/stty.after")" ] ||
    fail "$1: terminal modes changed: $(cat "$WORK/stty.before") -> $(cat "$WORK/stty.after")"
  expect_cursor shown "$1: after the end"
}

korvid_pid() { cat "$WORK/pid"; }

# The terminal modes of the pane now.
pane_modes() { stty -g <"$(tm display -p -t korvid '#{pane_tty}')"; }
# Waits until the program has set its own terminal modes (keys typed before
# would be echoed by the terminal).
wait_program_modes() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  until [ -s "$WORK/stty.before" ] && [ "$(pane_modes)" != "$(cat "$WORK/stty.before")" ]; do
    [ "$SECONDS" -lt "$deadline" ] || give_up "the program did not set its terminal modes"
    sleep 0.05
  done
}
