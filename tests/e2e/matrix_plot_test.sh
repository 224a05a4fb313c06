# korvid-matrix plot, drawn as a browser would draw it: the SVG of group 4,
# a few of its cells set by hand (0, 25, 100, 50) and a species name full of
# XML's special characters, rendered by rsvg-convert; the PNG must have the
# SVG's size and those cells their colours, the 50 its "?" mark; and the
# example matrix with its counts, the cells of few strains dotted.
. "$(dirname "$0")/lib.sh"

command -v rsvg-convert >/dev/null || { echo "FAIL: rsvg-convert is needed (apt-get install librsvg2-bin)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "FAIL: python3 is needed (apt-get install python3)" >&2; exit 1; }
MATRIX="$(dirname "$KORVID")/korvid-matrix"

data=$(data_copy plot)
(cd "$data" && "$MATRIX" export 4 >crp.csv) || fail "export"
# Species 1..4 get 0, 25, 100 and 50 in tests 1..4; species 5 the name.
python3 - "$data/crp.csv" <<'EOF' || fail "editing the CSV"
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline="", encoding="utf-8")))
for species, value in zip(range(1, 5), ["0", "25", "100", "50"]):
    rows[species][species] = value
rows[5][0] = "C. <a & b>'s"
csv.writer(open(sys.argv[1], "w", newline="", encoding="utf-8")).writerows(rows)
EOF
(cd "$data" && "$MATRIX" import 4 crp.csv >/dev/null) || fail "import of the edited CSV"
(cd "$data" && "$MATRIX" plot 4 -o plot.svg) || fail "plot"
rsvg-convert "$data/plot.svg" -o "$data/plot.png" 2>"$WORK/err" || fail "rsvg-convert: $(cat "$WORK/err")"

E2E_DIR=$(dirname "$0") python3 - "$data/plot.svg" "$data/plot.png" <<'EOF' || fail "the rendered picture"
import os, sys
import xml.etree.ElementTree as ET
sys.path.insert(0, os.environ["E2E_DIR"])
from png_pixels import read_png

svg = ET.parse(sys.argv[1]).getroot()  # fails on XML that is not well formed
ns = {"s": "http://www.w3.org/2000/svg"}
width, height = int(svg.get("width")), int(svg.get("height"))
cells = {r.get("id"): r for r in svg.iter("{http://www.w3.org/2000/svg}rect") if r.get("id")}
problems = []
if len(cells) != 12 * 12:
    problems.append(f"{len(cells)} cells, not 144")
labels = [t.text for t in svg.iter("{http://www.w3.org/2000/svg}text")]
if "5 C. <a & b>'s" not in labels:
    problems.append("the name of species 5 is not shown as typed")

w, h, pixel = read_png(sys.argv[2])
if (w, h) != (width, height):
    problems.append(f"the image is {w} x {h}, the SVG {width} x {height}")

def corner(cell, dx, dy):
    r = cells[cell]
    return pixel(int(float(r.get("x"))) + dx, int(float(r.get("y"))) + dy)

for cell, colour in [("cell-1-1", (0xd4, 0xe4, 0xf4)), ("cell-2-2", (0x78, 0xb5, 0xd9)),
                     ("cell-3-3", (0x08, 0x30, 0x6b)), ("cell-4-4", (0xfd, 0xb8, 0x63))]:
    seen = corner(cell, 2, 2)
    if any(abs(s - e) > 2 for s, e in zip(seen, colour)):
        problems.append(f"{cell}: {seen}, expected {colour}")
# The "?" of the 50: dark pixels in the middle of an orange cell.
darkest = min(sum(corner("cell-4-4", dx, dy)) for dx in range(4, 12) for dy in range(3, 13))
if darkest > 3 * 128:
    problems.append("cell-4-4 (50) shows no mark")
# Below the grid's last row and left of the legend: the white ground.
if pixel(1, h - 2) != (255, 255, 255):
    problems.append(f"the ground is {pixel(1, h - 2)}, not white")
for problem in problems:
    print("FAIL:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
EOF

# The example matrix with the counts build wrote beside it: each cell of
# the species of one strain carries the dot, white ringed in black, and
# keeps its shade around it; a cell of nine strains has none; the legend's
# text of the dot lies within the picture.
counts=$WORK/counts
mkdir -p "$counts"
(cd "$counts" && "$MATRIX" build "$SOURCE_DIR/docs/examples/strains.csv" --counts counts.csv >lab.csv &&
  "$MATRIX" plot --matrix lab.csv --counts counts.csv -o plot.svg) || fail "build and plot with the counts"
rsvg-convert "$counts/plot.svg" -o "$counts/plot.png" 2>"$WORK/err" || fail "rsvg-convert: $(cat "$WORK/err")"
E2E_DIR=$(dirname "$0") python3 - "$counts/plot.svg" "$counts/plot.png" <<'EOF' || fail "the rendered picture with the counts"
import os, sys
import xml.etree.ElementTree as ET
sys.path.insert(0, os.environ["E2E_DIR"])
from png_pixels import read_png

SVG = "{http://www.w3.org/2000/svg}"
svg = ET.parse(sys.argv[1]).getroot()
w, h, pixel = read_png(sys.argv[2])
cells = {r.get("id"): r for r in svg.iter(SVG + "rect") if r.get("id")}
problems = []
def fill(cell):
    colour = cells[cell].get("fill")
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))
def near(seen, colour):
    return all(abs(s - e) <= 2 for s, e in zip(seen, colour))
dots = [c for c in svg.iter(SVG + "circle") if c.get("class") == "few"]
if len(dots) != 6 + 1:
    problems.append(f"{len(dots)} dots, not those of Examplea solitaria's 6 cells and the legend's")
for test in range(1, 7):
    cell = f"cell-3-{test}"
    x, y = int(cells[cell].get("x")), int(cells[cell].get("y"))
    dot = next((d for d in dots if x <= float(d.get("cx")) < x + 16 and y <= float(d.get("cy")) < y + 16), None)
    if dot is None:
        problems.append(f"{cell}: no dot")
        continue
    cx, cy, r = int(float(dot.get("cx"))), int(float(dot.get("cy"))), int(float(dot.get("r")))
    if not near(pixel(cx, cy), (255, 255, 255)):
        problems.append(f"{cell}: the dot's middle is {pixel(cx, cy)}, not white")
    # Seen on any shade: its white middle on a dark one, its black ring on a light one.
    contrast = max(sum(abs(a - b) for a, b in zip(pixel(px, cy), fill(cell))) for px in (cx, cx - r))
    if contrast < 240:
        problems.append(f"{cell}: the dot stands out from the shade by {contrast} only")
    for corner in [(x + 2, y + 12), (x + 2, y + 2), (x + 12, y + 12)]:
        if not near(pixel(*corner), fill(cell)):
            problems.append(f"{cell}: {pixel(*corner)} at {corner}, not its shade {fill(cell)}")
x1, y1 = int(cells["cell-1-1"].get("x")), int(cells["cell-1-1"].get("y"))
if not near(pixel(x1 + 11, y1 + 3), fill("cell-1-1")):
    problems.append("cell-1-1, of nine strains, is marked")
legend = [t for t in svg.iter(SVG + "text") if t.text == "fewer than 5 strains tested"]
if len(legend) != 1 or float(legend[0].get("x")) + 7 * len(legend[0].text) > w:
    problems.append("the legend's text of the dot is missing or lies beyond the picture")
for problem in problems:
    print("FAIL:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
EOF

finish
