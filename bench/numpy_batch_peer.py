#!/usr/bin/python3
"""The batch peer: `korvid-matrix identify` as a laboratory's programmer would write it in NumPy.

Reads the isolates (CSV rows "designation,codes"), scores them a block at a
time with one matrix product per block (float64: the isolates' selections of
the precomputed ln P and ln (100 - P) table), and writes the candidates as CSV
rows "designation,rank,species number,species,score,conflicting tests": the
first six columns of korvid-matrix identify, which also writes statistics
that the peer leaves out. Then, given the tool's output, it says how many of
the tool's rows it gives exactly and fails if any isolate's candidates differ
(species, but one that single precision may move across 0.01; scores
within 1e-5 before rounding to 3 decimals, so a printed score may differ by
one in its last digit).

usage: numpy_batch_peer.py DATA_DIR ISOLATES_CSV OUT_CSV [--check TOOL_CSV] [--json OUT]
"""
import argparse
import json
import os
import sys
import time

import numpy as np

from group_data import MATRIX_FILE, NAME_FILE, TEST_FILE, read_matrix, read_text_fields
from numpy_peer import SCORE_TOLERANCE, SINGLE_PRECISION_RELATIVE, THRESHOLD, log_table

BLOCK = 4096
POSITIVE_CONFLICT_BELOW = 26  # the report's conflict limits
NEGATIVE_CONFLICT_ABOVE = 75


def read_isolates(path):
    """(designations, codes as an isolates x T uint8 array) of rows "designation,codes"."""
    with open(path, "rb") as f:
        lines = f.read().splitlines()
    pairs = [line.split(b",", 1) for line in lines if line]
    designations = [p[0].decode("utf-8") for p in pairs]
    codes = np.frombuffer(b"".join(p[1] for p in pairs), dtype=np.uint8).reshape(len(pairs), -1)
    return designations, codes


def identify(percent, names, tests, designations, codes, out):
    """Writes the CSV rows of every isolate; returns {isolate index: [(species, score), ...]}."""
    table, no_log = log_table(percent)
    test_count = percent.shape[1]
    lists = {}
    for start in range(0, len(designations), BLOCK):
        block = codes[start:start + BLOCK]
        selection = np.hstack([block == ord("+"), block == ord("-")])
        scorable = ~(selection & no_log).any(axis=1)
        log_likelihood = selection.astype(np.float64) @ table.T
        log_likelihood[~scorable] = 0.0
        likelihood = np.exp(log_likelihood - log_likelihood.max(axis=1, keepdims=True))
        score = likelihood / likelihood.sum(axis=1, keepdims=True)
        kept_rows, kept_species = np.nonzero(score >= THRESHOLD)
        kept_scores = score[kept_rows, kept_species]
        order = np.lexsort((-kept_scores, kept_rows))
        kept_rows, kept_species, kept_scores = kept_rows[order], kept_species[order], kept_scores[order]
        bounds = np.searchsorted(kept_rows, np.arange(len(block) + 1))
        best = np.where(bounds[1:] > bounds[:-1], kept_species[np.minimum(bounds[:-1], len(kept_species) - 1)], 0)
        best_percent = percent[best]
        conflicts = ((block == ord("+")) & (best_percent < POSITIVE_CONFLICT_BELOW)) | \
                    ((block == ord("-")) & (best_percent > NEGATIVE_CONFLICT_ABOVE))
        rows = []
        for i in range(len(block)):
            isolate = start + i
            if not scorable[i]:
                continue
            designation = designations[isolate]
            first, end = bounds[i], bounds[i + 1]
            if first == end:
                rows.append(f"{designation},,,,,\r\n")
                lists[isolate] = []
                continue
            conflict_text = "; ".join(f"{tests[t]} {best_percent[i, t] / 100:.3f} {chr(block[i, t])}"
                                      for t in np.flatnonzero(conflicts[i]))
            lists[isolate] = list(zip((kept_species[first:end] + 1).tolist(), kept_scores[first:end].tolist()))
            for rank, k in enumerate(range(first, end), 1):
                rows.append(f"{designation},{rank},{kept_species[k] + 1},{names[kept_species[k]]},"
                            f"{kept_scores[k]:.3f},{conflict_text if rank == 1 else ''}\r\n")
        out.write("".join(rows))
    return lists


def tool_lists(path):
    """{designation: (rows' first six columns, [(species, printed score), ...])} of the tool's output."""
    lists = {}
    with open(path, encoding="utf-8") as f:
        next(f)
        for line in f:
            fields = line.rstrip("\r\n").split(",")
            entry = lists.setdefault(fields[0], ([], []))
            entry[0].append(",".join(fields[:6]))
            if fields[1]:
                entry[1].append((int(fields[2]), float(fields[4])))
    return lists


def compare(designations, peer_lists, peer_csv, tool_csv):
    """(rows the peer gives exactly, rows of the tool, problems)."""
    tool = tool_lists(tool_csv)
    with open(peer_csv, encoding="utf-8") as f:
        peer_rows = [line.rstrip("\r\n") for line in f]
    by_designation = {}
    for row in peer_rows:
        by_designation.setdefault(row.split(",", 1)[0], []).append(row)
    exact = total = 0
    problems = []
    for isolate, designation in enumerate(designations):
        rows, candidates = tool.get(designation, ([], []))
        total += len(rows)
        exact += sum(a == b for a, b in zip(rows, by_designation.get(designation, [])))
        peer = peer_lists.get(isolate)
        if peer is None:
            continue
        printed = dict(candidates)
        scores = dict(peer)
        # Single precision may move a score across 0.01 (see numpy_peer.py).
        at_threshold = {s for s in set(printed) ^ set(scores)
                        if printed.get(s) == 0.01 or scores.get(s, 1.0) < 0.01 * (1 + SINGLE_PRECISION_RELATIVE)}
        if set(printed) ^ set(scores) != at_threshold:
            problems.append(f"{designation}: species {[s for s, _ in candidates]} in the tool, "
                            f"{[s for s, _ in peer]} in the peer")
            continue
        for species in set(printed) & set(scores):
            if abs(scores[species] - printed[species]) > 0.0005 + SCORE_TOLERANCE:
                problems.append(f"{designation}: species {species} {printed[species]} in the tool, "
                                f"{scores[species]} in the peer")
    return exact, total, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("data_dir")
    parser.add_argument("isolates")
    parser.add_argument("out")
    parser.add_argument("--check")
    parser.add_argument("--json")
    args = parser.parse_args()

    start = time.perf_counter()
    percent = np.array(read_matrix(os.path.join(args.data_dir, MATRIX_FILE)), dtype=np.float64)
    names = read_text_fields(os.path.join(args.data_dir, NAME_FILE), percent.shape[0])
    tests = read_text_fields(os.path.join(args.data_dir, TEST_FILE), percent.shape[1])
    designations, codes = read_isolates(args.isolates)
    with open(args.out, "w", encoding="utf-8", newline="") as out:
        out.write("designation,rank,species number,species,score,conflicting tests\r\n")
        lists = identify(percent, names, tests, designations, codes, out)
    seconds = time.perf_counter() - start
    results = {"isolates": len(designations), "seconds": seconds, "numpy": np.__version__}
    print(f"numpy batch peer: {len(designations)} isolates in {seconds:.2f} s")
    failed = False
    if args.check:
        exact, total, problems = compare(designations, lists, args.out, args.check)
        for problem in problems[:10]:
            print(f"numpy batch peer: {problem}", file=sys.stderr)
        failed = bool(problems)
        results.update(rows_exact=exact, tool_rows=total, isolates_differing=len(problems))
        print(f"numpy batch peer: {exact} of the tool's {total} rows given exactly (first six columns); "
              f"{'candidates agree' if not problems else f'{len(problems)} ISOLATES DIFFER'}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
