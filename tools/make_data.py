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

Beside the table, TABLE with ".tsv" replaced by ".evidence.tsv" (when it
exists) names the published source of values: a header row "species", "test",
"code", "source", "evidence", then one row per source of a value, the
evidence paraphrased. A row must name a species and a test of the table and
give the code the table holds there (not "?"), and no row may repeat another;
anything else is refused. A coded value (not "?") with an evidence row is
sourced, one without is recalled (compiled from memory, unverified), a "?" is
unknown. A sourced value is inferred when every row behind it only follows
from another value of the same species (its evidence ends "so not this one":
the colour series, spore-chain form or spore surface given is another one),
and direct otherwise. The shares of the three are printed with the counts of
direct and inferred sourced values, and the provenance of every coded value is written to EVIDENCEFILE
(tab-separated: species, test, code, basis "sourced" or "recalled", source,
evidence; the unknown values have no row).

usage: make_data.py TABLE NAMEFILE TESTFILE MATRIXFILE EVIDENCEFILE
       make_data.py --all [DIR]   (every group: data/tables/XXX.tsv ->
                                   DIR/XXXORG.DAT, XXXTES.DAT, XXXIDAT.DAT,
                                   XXXEVID.TSV; DIR defaults to data/)
"""
import os
import sys

PERCENT = {"+": 99, "(+)": 90, "v": 50, "?": 50, "(-)": 10, "-": 1}
UNKNOWN = "?"
INFERRED_ENDING = "so not this one"
EVIDENCE_HEADER = ["species", "test", "code", "source", "evidence"]


class DataError(Exception):
    """A table or an evidence file that cannot be used, with where and why."""


def field(text):
    if "," in text or '"' in text or text != text.strip():
        if '"' in text:
            raise DataError(f"a name cannot hold a double quote: {text!r}")
        return f'"{text}"'
    return text


def tab_rows(path):
    """The (line number, cells) of a tab-separated file, without comments and empty lines."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if line.strip() and not line.startswith("#"):
                rows.append((number, line.split("\t")))
    if not rows:
        raise DataError(f"{path}: no header row")
    return rows


def read_table(path):
    """The test names, and (species name, codes) per species row."""
    rows = tab_rows(path)
    header = rows[0][1]
    if header[0] != "species":
        raise DataError(f"{path}: the first row must start with 'species'")
    tests = header[1:]
    species = []
    for number, cells in rows[1:]:
        if len(cells) != len(tests) + 1:
            raise DataError(f"{path}:{number}: {len(cells) - 1} codes for {len(tests)} tests")
        codes = [c.strip() for c in cells[1:]]
        for code in codes:
            if code not in PERCENT:
                raise DataError(f"{path}:{number}: unknown code {code!r}")
        species.append((cells[0].strip(), codes))
    return tests, species


def read_evidence(path, tests, species):
    """The evidence rows, each checked against the table: {(species, test): [(source, evidence)]}."""
    rows = tab_rows(path)
    if [c.strip() for c in rows[0][1]] != EVIDENCE_HEADER:
        raise DataError(f"{path}: the first row must be " + " ".join(EVIDENCE_HEADER))
    codes = {name: dict(zip(tests, row)) for name, row in species}
    evidence, seen = {}, {}
    for number, cells in rows[1:]:
        where = f"{path}:{number}"
        if len(cells) != len(EVIDENCE_HEADER):
            raise DataError(f"{where}: {len(cells)} columns, not {len(EVIDENCE_HEADER)}")
        name, test, code, source, words = (c.strip() for c in cells)
        if name not in codes:
            raise DataError(f"{where}: the table has no species {name!r}")
        if test not in codes[name]:
            raise DataError(f"{where}: the table has no test {test!r}")
        held = codes[name][test]
        if code != held:
            raise DataError(f"{where}: code {code!r} for {name}, {test}, but the table holds {held!r}")
        if code == UNKNOWN:
            raise DataError(f"{where}: {name}, {test} is not known ({UNKNOWN!r}): no evidence can back it")
        if not source or not words:
            raise DataError(f"{where}: a row needs its source and its evidence")
        key = (name, test, source, words)
        if key in seen:
            raise DataError(f"{where}: the same row as line {seen[key]}")
        seen[key] = number
        evidence.setdefault((name, test), []).append((source, words))
    return evidence


def provenance(tests, species, evidence):
    """The rows of the evidence file to bundle, and the counts of sourced, recalled and unknown values
    and of the sourced ones that are inferred."""
    rows, counts = [], {"sourced": 0, "recalled": 0, "unknown": 0, "inferred": 0}
    for name, codes in species:
        for test, code in zip(tests, codes):
            if code == UNKNOWN:
                counts["unknown"] += 1
                continue
            sources = evidence.get((name, test))
            basis = "sourced" if sources else "recalled"
            counts[basis] += 1
            if sources and all(words.endswith(INFERRED_ENDING) for _, words in sources):
                counts["inferred"] += 1
            for source, words in sources or [("", "")]:
                rows.append([name, test, code, basis, source, words])
    return rows, counts


SHARED = ("sourced", "recalled", "unknown")


def shares_text(counts):
    total = sum(counts[k] for k in SHARED)
    return ", ".join(f"{counts[k] * 100 / total:.1f} % {k} ({counts[k]})" for k in SHARED)


def checked_group(table):
    """The table's tests and species, the provenance rows and the counts; refuses what does not fit."""
    tests, species = read_table(table)
    evidence_path = table[:-len(".tsv")] + ".evidence.tsv" if table.endswith(".tsv") else None
    evidence = {}
    if evidence_path and os.path.exists(evidence_path):
        evidence = read_evidence(evidence_path, tests, species)
    rows, counts = provenance(tests, species, evidence)
    return tests, species, rows, counts


def make_group(table, name_file, test_file, matrix_file, evidence_file, checked=None):
    tests, species, rows, counts = checked or checked_group(table)
    for path, lines in ((name_file, [field(n) for n, _ in species]),
                        (test_file, [field(t) for t in tests]),
                        (matrix_file, [",".join(str(PERCENT[c]) for c in codes) for _, codes in species])):
        with open(path, "wb") as f:
            f.write("".join(l + "\r\n" for l in lines).encode("ascii"))
    with open(evidence_file, "w", encoding="utf-8", newline="\n") as f:
        f.write(f"# What each coded value of {os.path.basename(matrix_file)} rests on: 'sourced' rows name a\n"
                "# published source (the evidence paraphrased), 'recalled' values were compiled from\n"
                "# memory and are unverified; values not listed are not known (coded 50).\n")
        f.write(f"# Values: {shares_text(counts)}.\n")
        f.write("\t".join(["species", "test", "code", "basis", "source", "evidence"]) + "\n")
        f.writelines("\t".join(r) + "\n" for r in rows)
    direct = counts["sourced"] - counts["inferred"]
    print(f"{os.path.normpath(table)}: {len(species)} species, {len(tests)} tests; values {shares_text(counts)};"
          f" sourced {direct} direct, {counts['inferred']} inferred")
    return counts


GROUPS = ("SMY", "MYC", "CRA", "CRP")


def make_all(out_dir, tables_dir=None):
    """Every group's files, written only once every group's table and evidence have been checked."""
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
    tables = [os.path.join(tables_dir or os.path.join(data, "tables"), g + ".tsv") for g in GROUPS]
    checked = [checked_group(t) for t in tables]
    for g, table, group in zip(GROUPS, tables, checked):
        make_group(table, *(os.path.join(out_dir or data, g + kind) for kind in ("ORG.DAT", "TES.DAT", "IDAT.DAT", "EVID.TSV")),
                   checked=group)


def main(arguments):
    try:
        if arguments[:1] == ["--all"] and len(arguments) <= 2:
            make_all(arguments[1] if len(arguments) == 2 else None)
        elif len(arguments) == 5:
            make_group(*arguments)
        else:
            sys.exit(__doc__)
    except DataError as e:
        sys.exit(f"make_data.py: {e}")


if __name__ == "__main__":
    main(sys.argv[1:])
