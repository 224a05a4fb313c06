"""The largest organism group's data base files, as the benchmark scripts read them."""
import re

# Group 1, Streptomyces: the files and counts of the program's group table.
NAME_FILE = "SMYORG.DAT"
TEST_FILE = "SMYTES.DAT"
MATRIX_FILE = "SMYIDAT.DAT"
SPECIES_COUNT = 463
TEST_COUNT = 23


def _text(path):
    with open(path, "rb") as f:
        return f.read().split(b"\x1a", 1)[0]


def read_matrix(path, species=SPECIES_COUNT, tests=TEST_COUNT):
    """The first species x tests whole-number fields of a matrix file, as rows of lists.

    The bundled files hold plain whole numbers separated by commas and line
    ends, which is all this reader takes; anything else is refused.
    """
    text = _text(path).decode("ascii")
    fields = [f for f in re.split(r"[,\s]+", text) if f]
    if len(fields) < species * tests:
        raise ValueError(f"{path}: {len(fields)} fields, {species * tests} needed")
    values = [int(f) for f in fields[: species * tests]]
    return [values[s * tests:(s + 1) * tests] for s in range(species)]


def read_text_fields(path, count):
    """The first count names of a name or test file: one unquoted name a line, blanks trimmed."""
    lines = _text(path).decode("cp437").split("\r\n")
    if len(lines) < count:
        raise ValueError(f"{path}: {len(lines)} lines, {count} needed")
    return [line.strip(" ") for line in lines[:count]]
