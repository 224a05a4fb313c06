#!/usr/bin/python3
"""A laboratory's own matrix from strain records, timed: build and validate
beside identify, and identify --matrix on a matrix far larger than any group.

1. 20 strains per species of a 463 x 23 matrix (9,260 strains, every row its
   own, values drawn as the laboratory matrix of the benchmarks draws them:
   1, 10, 50, 90 or 99 in the proportions of the bundled groups 2 to 4):
   `build` and `validate` (leave-one-out and resubstitution) against
   `identify --matrix` on the same strains as isolates, once, validate and
   identify on one thread each (`--jobs 1`; on every core, a batch this
   small is mostly the threads' start), and both again on every core for
   the record. Goal: build
   and validate together take at most 3 times as long as identify (a
   leave-one-out that rebuilt the whole matrix per strain would take
   hundreds of times as long).
2. `identify --matrix` on one thread (`--jobs 1`) against a 463 x 23 and a
   2,000 x 100 matrix, both in every round, on as many isolates as make
   4 x 10^8 isolate cells (37,562 and 2,000): the time per isolate and matrix
   cell, of the whole run and beyond a run with the first isolate alone (the
   start and the matrix's load left out). Goal, for both: the large
   matrix's at most 1.5 times the small one's (the work grows linearly with
   the cells).

Each figure is the median of ROUNDS runs, each ratio the median of the
rounds' ratios. A missed goal is named on standard error and the script
exits with status 1.

usage: labmatrix_run.py TOOL WORK_DIR [ROUNDS] [--json OUT]
"""
import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import time

# Isolates times matrix cells in each batch: 2,000 isolates of the large
# matrix, 37,562 of the small one, so that both runs are long enough to time
# on a busy machine.
ISOLATE_CELLS = 2000 * 2000 * 100
SHARES = [(1, 461), (10, 25), (50, 209), (90, 17), (99, 288)]  # per mille


def draw_matrix(species, tests, rng):
    rows, seen = [], set()
    while len(rows) < species:
        row = []
        for _ in range(tests):
            draw = rng.randrange(1000)
            for percent, per_mille in SHARES:
                if draw < per_mille:
                    row.append(percent)
                    break
                draw -= per_mille
        if tuple(row) not in seen:
            seen.add(tuple(row))
            rows.append(row)
    return rows


def results_of(row, rng):
    return "".join("+" if rng.randrange(100) < p else "-" for p in row)


def write_matrix(path, rows):
    with open(path, "w", newline="") as f:
        f.write("species," + ",".join(f"T{t + 1}" for t in range(len(rows[0]))) + "\r\n")
        for s, row in enumerate(rows, 1):
            f.write(f"S{s}," + ",".join(map(str, row)) + "\r\n")


def timed(command, stdin_path=None, expected=(0,)):
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    start = time.perf_counter()
    completed = subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    if stdin_path:
        stdin.close()
    if completed.returncode not in expected:
        raise RuntimeError(f"{' '.join(command)} ended with status {completed.returncode}")
    return seconds


def median_of(rounds, run):
    return statistics.median(run() for _ in range(rounds))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("work")
    parser.add_argument("rounds", nargs="?", type=int, default=3)
    parser.add_argument("--json")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    rng = random.Random(1983)
    tool = args.tool

    # 1. build and validate beside identify.
    laboratory = draw_matrix(463, 23, rng)
    strains = os.path.join(args.work, "strains.csv")
    isolates = os.path.join(args.work, "strains-as-isolates.csv")
    with open(strains, "w", newline="") as s, open(isolates, "w", newline="") as i:
        s.write("strain,species," + ",".join(f"T{t + 1}" for t in range(23)) + "\r\n")
        number = 0
        for species, row in enumerate(laboratory, 1):
            for _ in range(20):
                number += 1
                codes = results_of(row, rng)
                s.write(f"L{number},S{species},{codes}\r\n")
                i.write(f"L{number},{codes}\r\n")
    built = os.path.join(args.work, "built.csv")
    with open(built, "wb") as out:
        subprocess.run([tool, "build", strains], stdout=out, check=True)
    build = median_of(args.rounds, lambda: timed([tool, "build", strains]))
    # The goal compares the work on one thread each: on every core, a batch
    # this small takes a few milliseconds, most of them the threads' start.
    # validate's status 1 says a strain was identified acceptably as another species.
    validate = median_of(args.rounds, lambda: timed([tool, "validate", "--jobs", "1", strains],
                                                    expected=(0, 1)))
    identify = median_of(args.rounds, lambda: timed([tool, "identify", "--jobs", "1", "--matrix", built],
                                                    isolates))
    ratio = (build + validate) / identify
    validate_all_cores = median_of(args.rounds, lambda: timed([tool, "validate", strains], expected=(0, 1)))
    identify_all_cores = median_of(args.rounds, lambda: timed([tool, "identify", "--matrix", built], isolates))

    # 2. identify --matrix, 463 x 23 against 2,000 x 100, both in every round.
    # A run with the first isolate alone is timed beside each batch: the
    # difference is the work per isolate, without the start and the load of
    # the matrix, which weigh more beside the small matrix's batch.
    runs = {}
    for name, species, tests in (("463x23", 463, 23), ("2000x100", 2000, 100)):
        rows = draw_matrix(species, tests, rng)
        matrix = os.path.join(args.work, f"matrix-{name}.csv")
        write_matrix(matrix, rows)
        batch = os.path.join(args.work, f"isolates-{name}.csv")
        one = os.path.join(args.work, f"isolate-{name}.csv")
        isolates = round(ISOLATE_CELLS / (species * tests))
        with open(batch, "w", newline="") as f, open(one, "w", newline="") as first:
            for k in range(isolates):
                line = f"I{k},{results_of(rows[rng.randrange(species)], rng)}\r\n"
                f.write(line)
                if k == 0:
                    first.write(line)
        command = [tool, "identify", "--jobs", "1", "--matrix", matrix]
        runs[name] = (isolates, species * tests, command, batch, one)
    rounds = []
    for _ in range(args.rounds):
        figures = {}
        for name, (isolates, cells, command, batch, one) in runs.items():
            whole = timed(command, batch)
            alone = timed(command, one)
            figures[name] = (whole / (isolates * cells), (whole - alone) / ((isolates - 1) * cells))
        rounds.append(figures)
    per_cell = {name: statistics.median(r[name][0] for r in rounds) for name in runs}
    per_cell_beyond_first = {name: statistics.median(r[name][1] for r in rounds) for name in runs}
    growth = statistics.median(r["2000x100"][0] / r["463x23"][0] for r in rounds)
    growth_beyond_first = statistics.median(r["2000x100"][1] / r["463x23"][1] for r in rounds)

    print(f"9,260 strains of 463 species, 23 tests: build {build:.3f} s, validate {validate:.3f} s, "
          f"identify --matrix {identify:.3f} s, both --jobs 1; (build + validate) / identify = {ratio:.2f} "
          f"(goal: at most 3)")
    print(f"  on every core (the default jobs): validate {validate_all_cores:.3f} s, "
          f"identify --matrix {identify_all_cores:.3f} s")
    print(f"identify --matrix --jobs 1: {per_cell['463x23'] * 1e9:.2f} ns per isolate and cell on 463 x 23 "
          f"({runs['463x23'][0]:,} isolates), {per_cell['2000x100'] * 1e9:.2f} on 2,000 x 100 "
          f"({runs['2000x100'][0]:,}); ratio {growth:.2f} (goal: at most 1.5)")
    print(f"  beyond the first isolate (start and load left out): "
          f"{per_cell_beyond_first['463x23'] * 1e9:.2f} and {per_cell_beyond_first['2000x100'] * 1e9:.2f} ns; "
          f"ratio {growth_beyond_first:.2f} (goal: at most 1.5)")
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"build": build, "validate": validate, "identify": identify, "ratio": ratio,
                       "validate_all_cores": validate_all_cores, "identify_all_cores": identify_all_cores,
                       "per_cell_ns": {k: v * 1e9 for k, v in per_cell.items()}, "growth": growth,
                       "per_cell_beyond_first_ns": {k: v * 1e9 for k, v in per_cell_beyond_first.items()},
                       "growth_beyond_first": growth_beyond_first}, f, indent=1)
    missed = []
    if ratio > 3:
        missed.append(f"build and validate take {ratio:.2f} times identify's time, more than 3")
    if growth > 1.5:
        missed.append(f"identify --matrix per cell on 2,000 x 100 is {growth:.2f} times that on 463 x 23, more than 1.5")
    if growth_beyond_first > 1.5:
        missed.append(f"identify --matrix per cell beyond the first isolate on 2,000 x 100 is "
                      f"{growth_beyond_first:.2f} times that on 463 x 23, more than 1.5")
    for goal in missed:
        print(f"missed goal: {goal}", file=sys.stderr)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
