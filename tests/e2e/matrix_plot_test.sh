# korvid-matrix plot, drawn as a browser would draw it: the SVG of group 4,
# a few of its cells set by hand (0, 25, 100, 50) and a species name full of
# XML's special characters, rendered by rsvg-convert; the PNG must have the
# SVG's size and those cells their colours, the 50 its "?" mark.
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

python3 - "$data/plot.svg" "$data/plot.png" <<'EOF' || fail "the rendered picture"
import struct, sys, zlib
import xml.etree.ElementTree as ET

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

def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG layout"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), w * channels
    rows, prev = [], bytearray(stride)
    for y in range(h):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, lambda x, y: tuple(rows[y][x * channels:x * channels + 3])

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

finish
