# A seeded soak of random key presses (printable characters, control keys,
# escape sequences whole and broken, UTF-8 valid and invalid) fed to the
# built program at each kind of prompt: 10,000 keys per prompt, in runs of
# 500. Every run ends within its time with a documented exit: 0, 1 with a
# report (the keys running out is "Input past end of file"), or 130 after a
# break. Some runs go to a terminal (a tmux pane): every cursor position the
# program writes lies on the 80x25 screen, and the terminal comes back as it
# was; some are typed on the terminal.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tmux_lib.sh"

command -v python3 >/dev/null || { echo "FAIL: python3 is needed (apt-get install python3)" >&2; exit 1; }
data=$(data_copy data)
export KORVID_PRINTER="$WORK/paper.txt"   # Ctrl+P may switch the echo on
keys_per_prompt=10000
keys_per_run=500
seed=${KORVID_SOAK_SEED:-20240611}

# make_keys SEED COUNT RUNS: RUNS files $WORK/keys.N of COUNT random key
# presses each, as the bytes a terminal sends.
make_keys() {
  python3 - "$1" "$2" "$3" "$WORK" <<'EOF'
import random, sys
seed, count, runs, work = sys.argv[1:]
rng = random.Random(int(seed))
sequences = [b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D", b"\x1b[H", b"\x1b[F", b"\x1b[1~", b"\x1b[4~",
             b"\x1b[2~", b"\x1b[3~", b"\x1b[5~", b"\x1b[6~", b"\x1b[1;5C", b"\x1b[1;5D", b"\x1b[1;5F",
             b"\x1b[1;5H", b"\x1b[1;2A", b"\x1b[Z", b"\x1bOP", b"\x1bOQ", b"\x1b[15~", b"\x1b[24~",
             b"\x1b[1;3P", b"\x1bx", b"\x1b\x1b[A", b"\x1b[", b"\x1b[1;", b"\x1bO", b"\x1b[999999999~",
             b"\x1b[200~", b"\x1b]0;t\x07", b"\x1b"]
utf8 = ["é", "ü", "€", "╔", "░", "ß", "Ω", "😀", "中"]
invalid = [b"\x80", b"\xbf", b"\xc0\xaf", b"\xc3", b"\xe2\x82", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\xff", b"\xfe"]
answers = b"yYnN01234+-0 \r"
def key(out):
    kind = rng.random()
    if kind < 0.35:
        out += bytes([rng.choice(answers)])
    elif kind < 0.60:
        out += bytes([rng.randrange(32, 127)])
    elif kind < 0.75:
        out += rng.choice(sequences)
    elif kind < 0.85:
        # Control keys; Ctrl+C (a break) is rare so that runs go deep.
        code = rng.randrange(0, 32)
        if code == 3 and rng.random() < 0.9:
            code = 13
        out += bytes([code]) + (b"\x7f" if rng.random() < 0.1 else b"")
    elif kind < 0.93:
        out += rng.choice(utf8).encode()
    else:
        out += rng.choice(invalid)
for run in range(1, int(runs) + 1):
    out = bytearray()
    for _ in range(int(count)):
        key(out)
    with open(f"{work}/keys.{run}", "wb") as file:
        file.write(out)
EOF
}

# The keys that bring a run to each kind of prompt (group 4, the smallest).
prompts=(
  "title pause@"
  "hardcopy question@ "
  "echo request@ y"
  "group key@ nn"
  "strain line@ nn4nny"
  "prompted results@ nn4nnnS\n"
  "column results@ nn4nnyS\n"
  "report pause@ nn4nnyS\n000000000000\n"
  "species number@ nn4nnyS\n000000000000\n y"
  "another isolate@ nn4nnyS\n000000000000\n n"
)
messages=$(printf '%s|' "Illegal function call" "Overflow" "Out of memory" "Subscript out of range" \
  "Type mismatch" "Out of string space" "Device timeout" "Device fault" "Out of paper" "File not found" \
  "Device I/O error" "Input past end of file" "Device unavailable" "Disk not ready" "Disk-media error")
messages=${messages%|}

stream_runs=$((${#prompts[@]} * keys_per_prompt / keys_per_run))
make_keys "$seed" "$keys_per_run" "$stream_runs"
runs=0 ends=""
for entry in "${prompts[@]}"; do
  name=${entry%%@*} prefix=${entry#*@}
  for run in $(seq $((keys_per_prompt / keys_per_run))); do
    runs=$((runs + 1))
    { printf "$prefix"; cat "$WORK/keys.$runs"; } >"$WORK/keys"
    (cd "$data" && timeout 30 "$KORVID" <"$WORK/keys" >"$WORK/out" 2>"$WORK/err")
    status=$?
    what="$name, run $run of seed $seed"
    case $status in
      0) tail -n 1 "$WORK/out" | grep -qE '^ {25}PERFORMED ON ' || fail "$what: status 0 without the closing row" ;;
      1) grep -qE "^($messages) in line [0-9]+ of module KORVID2  at address [0-9A-F]{4}:[0-9A-F]{4}$" "$WORK/out" ||
           fail "$what: status 1 without a report" ;;
      130) grep -qF '*Break*' "$WORK/out" || fail "$what: status 130 without *Break*" ;;
      *) fail "$what: exit status $status" ;;
    esac
    [ ! -s "$WORK/err" ] || fail "$what: standard error: $(head -c 300 "$WORK/err")"
    ends="$ends$status "
    [ "$failures" -eq 0 ] || { cp "$WORK/keys" "${TMPDIR:-/tmp}/korvid-soak-failed-keys"; finish; }
  done
done
echo "$runs runs; exits: $(echo $ends | tr ' ' '\n' | sort | uniq -c | tr '\n' ' ')"
# The soak must reach the deep ends too, not stop at its first prompts.
for wanted in 0 1 130; do
  [[ " $ends" == *" $wanted "* ]] || fail "no run ended with status $wanted"
done

# In a terminal: runs of the same kind drawn on a tmux pane, keys still from
# a file. The pane's output is kept: every cursor move stays on the screen.
make_keys "$((seed + 1))" 2000 "${#prompts[@]}"
runs=0
for entry in "${prompts[@]}"; do
  name=${entry%%@*} prefix=${entry#*@}
  runs=$((runs + 1))
  { printf "$prefix"; cat "$WORK/keys.$runs"; } >"$WORK/keys"
  rm -f "$WORK/pane.out"
  PANE_INPUT="$WORK/keys" HOLD_START=1 start_korvid 80 25 "$data" KORVID_PRINTER="$KORVID_PRINTER"
  tm pipe-pane -o -t korvid "cat >>$WORK/pane.out"
  release_start
  wait_exit
  case $status in 0|1|130) ;; *) fail "terminal, $name: exit status $status" ;; esac
  expect_restored "terminal, $name"
  cursor_row=$(tm display -p -t korvid '#{cursor_y}')
  [ "$cursor_row" -lt 25 ] || fail "terminal, $name: cursor row $cursor_row"
  grep -aoE $'\e\\[[0-9]+;[0-9]+H' "$WORK/pane.out" | tr -d $'\e[H' >"$WORK/moves"
  [ -s "$WORK/moves" ] || fail "terminal, $name: no cursor move in the pane's output"
  awk -F';' '$1 < 1 || $1 > 25 || $2 < 1 || $2 > 80 { print; bad = 1 } END { exit bad }' "$WORK/moves" >"$WORK/off" ||
    fail "terminal, $name: cursor moved off the screen: $(head -3 "$WORK/off" | tr '\n' ' ')"
done

# Typed on the terminal itself: bursts of random keys through the terminal's
# raw input at the first prompts, then Ctrl+C until the program has ended
# (a break, or the key that ends the exit sequence's wait).
make_keys "$((seed + 2))" 1000 4
runs=0
for entry in "${prompts[@]:0:4}"; do
  name=${entry%%@*} prefix=${entry#*@}
  runs=$((runs + 1))
  start_korvid 80 25 "$data" KORVID_PRINTER="$KORVID_PRINTER"
  wait_screen '^Hit any key to continue'
  type_text "$(printf "$prefix")"
  # In chunks, each one write to the terminal.
  od -An -v -tx1 "$WORK/keys.$runs" | tr -s ' \n' '\n\n' | grep . | xargs -n 200 sh -c \
    'tmux -u -S "$0" -f /dev/null send-keys -t korvid -H "$@"' "$TMUX_SOCKET"
  press_until_exit C-c
  case $status in 0|1|130) ;; *) fail "typed, $name: exit status $status" ;; esac
  expect_restored "typed, $name"
done

finish
