# The built program in a real terminal (a tmux pane): the title box, the
# instructions, and a full identification in each group and both entry modes,
# at 80x25, and the 25-row screen placed in terminals of 80x24 and 120x40,
# also when the terminal changes size.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tmux_lib.sh"

data=$(data_copy data)

# The 25 rows of the screen (stdin) as a terminal of ROWS rows shows them:
# below the rows above them in a taller one; in one of 24 rows, row 25
# takes the last row while row 24 is blank.
on_terminal() {
  local rows=$1 screen
  mapfile -t screen
  if [ "$rows" -ge 25 ]; then
    for _ in $(seq $((rows - 25))); do echo; done
    printf '%s\n' "${screen[@]}"
  else
    printf '%s\n' "${screen[@]:0:23}"
    if [ -z "${screen[23]}" ]; then echo "${screen[24]}"; else echo "${screen[23]}"; fi
  fi
}

title_screen() {
  cat <<'EOF'
                   ═══════════════ D L W ═══════════════

                           User-Supported Software
      ╓──────────────────────────────────────────────────────────────╖
      ║    If you find KORVID of value, please support the people    ║
      ║   who keep it with a contribution (the README tells how).    ║
      ║                                                              ║
      ║            ===  The KORVID Project (KORVID)  ===             ║
      ║       Kept by the contributors to the KORVID project.        ║
      ║     For where to write and where to send a contribution,     ║
      ║       see the README file that comes with the program.       ║
      ║                                                              ║
      ║ You are encouraged to copy KORVID and share it with other    ║
      ║ users, provided that it is not distributed in modified form, ║
      ║ that no fee or other consideration is charged for it, and    ║
      ║ that this notice is not bypassed or removed.                 ║
      ╙──────────────────────────────────────────────────────────────╜

                          Please share KORVID on the conditions above.





Hit any key to continue ...
EOF
}

# The title in each size: the box, the pause row, no cursor; an arrow key
# ends the pause and the banner follows on a cleared screen.
for size in 80x25 80x24 120x40; do
  columns=${size%x*} rows=${size#*x}
  start_korvid "$columns" "$rows" "$data"
  title_screen | on_terminal "$rows" | expect_screen 1
  expect_cursor hidden "$size: the title"
  press Up
  {
    echo '                                 K O R V I D'
    echo '              ** COMPUTER IDENTIFICATION OF ACTINOMYCETALES  **'
    echo
    echo '*DO YOU WANT HARDCOPY FOR THIS SESSION*?'
    for _ in $(seq 21); do echo; done
  } | on_terminal "$rows" | expect_screen 1
  press C-c
  wait_screen '^Hit any key to return to system$'
  press_until_exit Enter
  expect_status 130 "$size: break at the hardcopy question"
  expect_restored "$size"
done

# A resize while the program waits for a key redraws the screen at once, in
# the new size, without a key.
start_korvid 80 25 "$data"
wait_screen '^Hit any key to continue'
press Space
for size in 120x40 80x24 80x25; do
  tm resize-window -t korvid -x "${size%x*}" -y "${size#*x}"
  {
    echo '                                 K O R V I D'
    echo '              ** COMPUTER IDENTIFICATION OF ACTINOMYCETALES  **'
    echo
    echo '*DO YOU WANT HARDCOPY FOR THIS SESSION*?'
    for _ in $(seq 21); do echo; done
  } | on_terminal "${size#*x}" | expect_screen 1
done
press C-c
press_until_exit Enter
expect_status 130 "resized"
expect_restored "resized"

# The instructions: both pauses, then the group prompt.
start_korvid 80 25 "$data"
wait_screen '^Hit any key to continue'
type_text ' ny'
expect_screen 1 <<'EOF'

*DO YOU WANT HARDCOPY FOR THIS SESSION*?

*INSTRUCTIONS IN THE USE OF THIS SYSTEM*?
   KORVID is an identification system for the highly diverse
genera: Streptomyces, Mycobacterium, Corynebacterium, Listeria,
Kurthia, Arachnia, Erysipelothrix, Rothia, & Bacterionema.
   1).  Your strain number is your isolate designation.
   2).  Reference spp. likelihoods are accessible.
        ALWAYS check computer's diagnosis with reference sources
        (see below).
   3).  Test results are entered +, -, or 0 (zero), where zero
        =missing result.
   4).  Streptomyces data: Bergey's Manual of Determinative Bacteriology,
        8th edition, Buchanan & Gibbons (eds.), 1974.
        SEE ALSO: Kurylowicz et al., Numerical Taxonomy of Streptomycetes,
        Polish Medical Publishers, Warsaw, 1975.
   5).  **IMPORTANT:Many Streptomyces 'species' really
        are biovars & thus there are minimal 'species' differences.
        Also, there are considerable data missing for the genus.
   6).  Please be patient with Streptomyces identification as the
        computer may require 50-60 seconds (463 spp.).
                ###  STRIKE ANY KEY TO CONTINUE  ###


EOF
press F1
wait_screen '^               ##  STRIKE ANY KEY TO CONTINUE  ##$'
press Space
expect_screen 1 <<'EOF'
        Also, there are considerable data missing for the genus.
   6).  Please be patient with Streptomyces identification as the
        computer may require 50-60 seconds (463 spp.).
                ###  STRIKE ANY KEY TO CONTINUE  ###
   7).  NOTE:There are 4 Mycobacterium complex's in system.
        See Bergey's Manual (8th edition) to separate these complexes.
   8).  Coryneform data: Cowan & Steel (1974), Manual for the Identification
        of Medical Bacteria; Bergey's.  Corynebacterium spp. are divided into
        either ANIMAL or PLANT pathogenic spp., so you should know
        where your isolate originated.  If not, try both groups.
   9).  NOTE:Listeria, Kurthia, Rothia, Arachnia, Bacterionema
        & Erysipelothrix spp. are included in animal-coryneform
        pathogen file.
               ##  STRIKE ANY KEY TO CONTINUE  ##

KORVID is developed and kept by the contributors to the KORVID project.
Please send criticism and suggested improvements; the README file of the
KORVID project tells where to send them.
Thank you for your help!
==================================================================


*ENTER TYPE OF ORGANISM:  1) Streptomyces, 2) Mycobacterium,
3) Coryneform (animal isolate), 4) Coryneform (plant isolate)

EOF
[ "$(cursor)" = "62,24" ] || fail "instructions: the cursor stands at $(cursor), not behind the group prompt"

# A full identification: the results that a species of the group shows
# (+ above 50, - below, 0 at 50), typed in one line or one per prompt.
species_results() {
  tr -d '\r' <"$data/$1" | sed -n "${2}p" |
    awk -F, '{ for (i = 1; i <= NF; i++) printf "%s", ($i > 50 ? "+" : ($i < 50 ? "-" : "0")) }'
}

# The screen with the closing row's date and time masked.
masked_screen() { screen | sed -E 's/[0-9]{2}-[0-9]{2}-[0-9]{4} +[0-9:]{8}$/DATE/'; }

# Waits until the masked screen shows the rows of FILE; WHAT names a mismatch.
expect_masked_screen() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  until [ "$(masked_screen)" = "$(cat "$1")" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      fail "$2 (< expected, > shown):"
      masked_screen | diff "$1" - >&2
      return
    fi
    sleep 0.05
  done
}

# identify GROUP MATRIX SPECIES VERTICAL SIZE: types the whole session at
# once (the keyboard keeps type-ahead) and compares the final screen with the
# last rows of the stream transcript of the same keys (which is checked
# against the expected rows by the stream tests and the one screen below).
identify() {
  local group=$1 matrix=$2 species=$3 vertical=$4 size=$5 results keys entry transcript
  results=$(species_results "$matrix" "$species")
  if [ "$vertical" = y ]; then
    entry="$results"$'\n'
  else
    entry=$(printf '%s\n' $(echo "$results" | fold -w1))$'\n'
  fi
  # Title key, no hardcopy, no instructions, the group, no list, missing tests
  # evaluated, the entry mode, the strain, the results, the report pause, no
  # percentages, no other isolate.
  keys=" nn${group}ny${vertical}STRAIN $group$vertical"$'\n'"$entry nn"
  transcript="$WORK/transcript"
  (cd "$data" && printf '%s' "$keys" | timeout 60 "$KORVID" >"$transcript")
  grep -q "COMPUTER ANALYSIS COMPLETED FOR STRAIN # STRAIN $group$vertical" "$transcript" ||
    give_up "group $group: the stream run did not complete"
  start_korvid "${size%x*}" "${size#*x}" "$data"
  wait_screen '^Hit any key to continue'
  type_text "$keys"
  WAIT_SECONDS=60 wait_exit
  expect_status 0 "group $group, vertical $vertical, $size"
  # The screen ends in the empty row of the cursor and row 25; a taller
  # terminal shows the rows that scrolled off above it.
  local rows=${size#*x} shown_rows
  shown_rows=$((rows >= 25 ? rows - 2 : 23))
  {
    tail -n "$shown_rows" "$transcript" | sed 's/ *$//' | sed -E 's/[0-9]{2}-[0-9]{2}-[0-9]{4} +[0-9:]{8}$/DATE/'
    for _ in $(seq $((rows - shown_rows))); do echo; done
  } >"$WORK/expected"
  expect_masked_screen "$WORK/expected" "group $group, vertical $vertical, $size: the final screen is not the end of the transcript"
  expect_restored "group $group, vertical $vertical, $size"
}

identify 1 SMYIDAT.DAT 391 y 80x25
identify 1 SMYIDAT.DAT 391 n 80x25
identify 2 MYCIDAT.DAT 2 y 80x25
identify 2 MYCIDAT.DAT 2 n 80x25
identify 3 CRAIDAT.DAT 5 y 80x25
identify 3 CRAIDAT.DAT 5 n 80x25
identify 4 CRPIDAT.DAT 3 y 80x25
identify 4 CRPIDAT.DAT 3 n 80x25
identify 4 CRPIDAT.DAT 3 y 80x24
identify 2 MYCIDAT.DAT 2 n 120x40

# One final screen checked row by row: group 4 in column entry, species 3's
# results: the column heads scrolled up, the report, the closing line.
start_korvid 80 25 "$data"
wait_screen '^Hit any key to continue'
type_text " nn4nnyS7"$'\n'"$(species_results CRPIDAT.DAT 3)"$'\n'" nn"
wait_exit
cat >"$WORK/expected" <<'EOF'
loge i acmnt
iwe pdgtoea
t  ci ret ch
yccogco  h o
 oolmowrhohs
 ll elteosot
    n hdsts
    t   t t
---+-0+---+-
   **COMPUTER DIAGNOSIS**               **IDENTIFICATION SCORE**
C. sepedonicum                                   0.993

Hit any key to continue ...

*ISOLATE TEST RESULTS AGAINST C. sepedonicum*
          NONE

*COMPUTER ANALYSIS COMPLETED FOR STRAIN # S7

*WOULD YOU LIKE PROBABILITIES FOR ONE OF THE STRAINS*?

*ANOTHER ISOLATE IDENTIFICATION*?
                         PERFORMED ON DATE


EOF
expect_masked_screen "$WORK/expected" "group 4: the final screen"

# And in prompted entry, with a wrong result asked again: the question
# marks in one column behind the padded names, the message, the "? " alone.
start_korvid 80 25 "$data"
wait_screen '^Hit any key to continue'
type_text " nn4nnnS8"$'\n'"$(printf '%s\n' - - - + - 0 + - - x - + -)"$'\n nn'
wait_exit
cat >"$WORK/expected" <<'EOF'
Slow growth   ? +
Nitrate red   ? -
Monocot host  ? -
Legume host   ? x
*PLEASE ENTER ONLY A +,-, OR 0(ZERO)*
? -
Solanac host  ? +
Wheat host    ? -

   **COMPUTER DIAGNOSIS**               **IDENTIFICATION SCORE**
C. sepedonicum                                   0.993

Hit any key to continue ...

*ISOLATE TEST RESULTS AGAINST C. sepedonicum*
          NONE

*COMPUTER ANALYSIS COMPLETED FOR STRAIN # S8

*WOULD YOU LIKE PROBABILITIES FOR ONE OF THE STRAINS*?

*ANOTHER ISOLATE IDENTIFICATION*?
                         PERFORMED ON DATE


EOF
expect_masked_screen "$WORK/expected" "group 4, prompted entry: the final screen"

finish
