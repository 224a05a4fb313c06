#!/usr/bin/python3
"""Memory of batch identification: `korvid-matrix identify` on batches of
10^4, 10^5 and 10^6 isolates of group 2 (one column per test, drawn with a
fixed seed), its peak resident memory per batch. The rows are read and
answered one at a time, so the peak must not grow with the batch: the goal
is the largest batch within 1 MiB of the smallest. Then one row whose
designation is 10^5, 10^6 and 10^8 characters long (longer than a cell may
be: the row is reported and skipped): a cell is kept only to its bound, so
the peak must not grow with the row either, the same goal.

A child's peak counts the pages of this process at the spawn as well (the
kernel keeps the high-water mark across the exec), so each figure is also
given above the floor of `korvid-matrix --version` spawned the same way.

usage: identify_memory.py KORVID_MATRIX DATA_DIR WORK_DIR [--json OUT]
"""
import argparse
import json
import os
import random
import subprocess
import sys

BATCHES = (10_000, 100_000, 1_000_000)
TESTS = 17  # group 2
SEED = 1983
GOAL_KIB = 1024
LONG_CELLS = (100_000, 1_000_000, 100_000_000)


def write_batch(path, rows, rng):
    with open(path, "w", newline="") as out:
        for i in range(rows):
            out.write("Lab %d,%s\r\n" % (i, ",".join(rng.choice("+-0") for _ in range(TESTS))))


def write_long_row(path, characters):
    # Written in pieces: this process's own peak would count in the child's.
    with open(path, "w", newline="") as out:
        piece = "d" * 65536
        for _ in range(characters // len(piece)):
            out.write(piece)
        out.write("d" * (characters % len(piece)) + "," + "+" * TESTS + "\r\n")


def peak_kib(arguments, data, batch, status=0):
    """The peak resident memory (KiB) of one run of the tool on the batch file."""
    with open(batch, "rb") as rows, open(os.devnull, "wb") as nowhere:
        process = subprocess.Popen(arguments, cwd=data, stdin=rows, stdout=nowhere)
        _, result, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(result) != status:
        sys.exit(f"{' '.join(arguments)} < {batch} ended with status {os.waitstatus_to_exitcode(result)}")
    return usage.ru_maxrss  # KiB on Linux


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("matrix")
    parser.add_argument("data")
    parser.add_argument("work")
    parser.add_argument("--json")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    rng = random.Random(SEED)
    matrix = os.path.abspath(args.matrix)
    floor = peak_kib([matrix, "--version"], args.data, os.devnull)
    print(f"floor (--version): {floor} KiB")
    peaks = {}
    for rows in BATCHES:
        batch = os.path.join(args.work, f"isolates-{rows}.csv")
        write_batch(batch, rows, rng)
        peaks[rows] = peak_kib([matrix, "identify", "2"], args.data, batch)
        print(f"{rows:>9} isolates: peak {peaks[rows]} KiB, {peaks[rows] - floor} KiB above the floor")
    growth = peaks[BATCHES[-1]] - peaks[BATCHES[0]]
    met = growth <= GOAL_KIB
    print(f"growth from {BATCHES[0]} to {BATCHES[-1]} isolates: {growth} KiB (goal: at most {GOAL_KIB}): "
          + ("met" if met else "NOT met"))
    long_peaks = {}
    for characters in LONG_CELLS:
        row = os.path.join(args.work, f"designation-{characters}.csv")
        write_long_row(row, characters)
        long_peaks[characters] = peak_kib([matrix, "identify", "2"], args.data, row, status=1)
        os.remove(row)
        print(f"a designation of {characters:>9} characters: peak {long_peaks[characters]} KiB")
    long_growth = long_peaks[LONG_CELLS[-1]] - long_peaks[LONG_CELLS[0]]
    long_met = long_growth <= GOAL_KIB
    print(f"growth from {LONG_CELLS[0]} to {LONG_CELLS[-1]} characters: {long_growth} KiB (goal: at most {GOAL_KIB}): "
          + ("met" if long_met else "NOT met"))
    if args.json:
        with open(args.json, "w") as out:
            json.dump({"floor_kib": floor, "peak_kib": peaks, "growth_kib": growth, "goal_kib": GOAL_KIB, "met": met,
                       "long_cell_peak_kib": long_peaks, "long_cell_growth_kib": long_growth, "long_cell_met": long_met}, out)
    return 0 if met and long_met else 1


if __name__ == "__main__":
    sys.exit(main())
