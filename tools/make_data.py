#!/usr/bin/env python3
"""Builds the reference data base files of one organism group from its coded table.

A table is tab-separated UTF-8 text: the first row holds "species" and the test
names; every further row holds a species name and one code per test:

    +    positive (all or nearly all strains)        -> 99
    (+)  most strains positive                        -> 90
    v    variable                                     -> 50
    ?    not known from the sources                   -> 50
    (-)  most strains negative                        -> 10
    -    negative (all or nearly all strains)         -> 1

Lines starting with "#" are comments. The three files are written in the data
base text format with CR LF line ends: names one to a line (quoted when they
hold a comma, a quote or blanks at either end), percentages one species to a
line, separated by commas.

usage: make_data.py TABLE NAMEFILE TESTFILE MATRIXFILE
       make_data.py --all      (every group: data/tables/XXX.tsv -> data/XXX*.DAT)
"""
import os
import sys

PERCENT = {"+": 99, "(+)": 90, "v": 50, "?": 50, "(-)": 10, "-": 1}


def field(text):
    if "," in text or '"' in text or text != text.strip():
        if '"' in text:
            sys.exit(f"a name cannot hold a double quote: {text!r}")
        return f'"{text}"'
    return text


def main(table, name_file, test_file, matrix_file):
    rows = []
    with open(table, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line.strip() or line.startswith("#"):
                continue
            cells = line.split("\t")
            rows.append((number, cells))
    header = rows[0][1]
    if header[0] != "species":
        sys.exit(f"{table}: the first row must start with 'species'")
    tests = header[1:]
    names, matrix = [], []
    for number, cells in rows[1:]:
        if len(cells) != len(tests) + 1:
            sys.exit(f"{table}:{number}: {len(cells) - 1} codes for {len(tests)} tests")
        try:
            matrix.append([PERCENT[c.strip()] for c in cells[1:]])
        except KeyError as e:
            sys.exit(f"{table}:{number}: unknown code {e}")
        names.append(cells[0].strip())
    for path, lines in ((name_file, [field(n) for n in names]),
                        (test_file, [field(t) for t in tests]),
                        (matrix_file, [",".join(map(str, v)) for v in matrix])):
        with open(path, "wb") as f:
            f.write("".join(l + "\r\n" for l in lines).encode("ascii"))
    print(f"{table}: {len(names)} species, {len(tests)} tests")


GROUPS = ("SMY", "MYC", "CRA", "CRP")

if __name__ == "__main__":
    if sys.argv[1:] == ["--all"]:
        data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
        for g in GROUPS:
            main(os.path.join(data, "tables", g + ".tsv"),
                 *(os.path.join(data, g + kind + ".DAT") for kind in ("ORG", "TES", "IDAT")))
    elif len(sys.argv) == 5:
        main(*sys.argv[1:])
    else:
        sys.exit(__doc__)
