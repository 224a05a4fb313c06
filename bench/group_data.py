"""The largest organism group's bundled percent matrix, as the benchmark scripts read it."""
import re

# Group 1, Streptomyces: the counts of the program's group table.
MATRIX_FILE = "SMYIDAT.DAT"
SPECIES_COUNT = 463
TEST_COUNT = 23


def read_matrix(path, species=SPECIES_COUNT, tests=TEST_COUNT):
    """The first species x tests whole-number fields of a matrix file, as rows of lists.

    The bundled files hold plain whole numbers separated by commas and line
    ends, which is all this reader takes; anything else is refused.
    """
    with open(path, "rb") as f:
        text = f.read().split(b"\x1a", 1)[0].decode("ascii")
    fields = [f for f in re.split(r"[,\s]+", text) if f]
    if len(fields) < species * tests:
        raise ValueError(f"{path}: {len(fields)} fields, {species * tests} needed")
    values = [int(f) for f in fields[: species * tests]]
    return [values[s * tests:(s + 1) * tests] for s in range(species)]
