#!/usr/bin/python3
"""The peer: the scoring as a laboratory's programmer would write it in NumPy.

Scores every species of the largest group for the isolates that the
benchmark binary scored, checks that it finds the program's candidate list
(species order, scores within 1e-6), and times itself over many repetitions.

usage: numpy_peer.py DATA_DIR CANDIDATES_FILE [--json OUT]
  CANDIDATES_FILE: the output of `korvid_bench --candidates`.
"""
import argparse
import json
import os
import sys
import time

import numpy as np

from group_data import MATRIX_FILE, read_matrix

THRESHOLD = np.float32(0.01)  # the program's single-precision constant
SCORE_TOLERANCE = 1e-6
BATCHES = 7
SECONDS_PER_BATCH = 0.2


def score_species(percent, codes):
    """(species numbers best first, their scores) of the species scoring at least 0.01.

    percent: N x T float array of percentages; codes: T uint8 codes of '+', '-', '0'.
    """
    done = codes != ord("0")
    positive = codes[done] == ord("+")
    observed = percent[:, done]
    factors = np.where(positive, observed, 100.0 - observed)
    if (factors <= 0).any():
        raise ValueError("Illegal function call: a result meets a percentage without a logarithm")
    log_likelihood = np.log(factors).sum(axis=1)
    likelihood = np.exp(log_likelihood - log_likelihood.max())
    score = likelihood / likelihood.sum()
    kept = np.flatnonzero(score >= THRESHOLD)
    ranked = kept[np.argsort(-score[kept], kind="stable")]
    return ranked + 1, score[ranked]


def read_program_lists(path):
    """[(isolate name, codes, [(species, score), ...]), ...] from `korvid_bench --candidates`."""
    lists, current = [], None
    with open(path) as f:
        for line in f:
            words = line.split()
            if words[0] == "isolate":
                current = (words[1], words[2], [])
            elif words[0] == "end":
                lists.append(current)
                current = None
            else:
                current[2].append((int(words[0]), float(words[1])))
    return lists


def disagreements(program, species, scores):
    """What differs between the program's list and the peer's, as texts (none when they agree).

    Species with exactly equal scores in the program's list may stand in
    either order: the program's exchange sort leaves ties in an order of its
    own, the peer's stable sort in species order.
    """
    if len(program) != len(species):
        return [f"{len(program)} candidates in the program, {len(species)} in the peer"]
    found = []
    position = 0
    while position < len(program):
        end = position
        while end < len(program) and program[end][1] == program[position][1]:
            end += 1
        expected = sorted(s for s, _ in program[position:end])
        got = sorted(int(s) for s in species[position:end])
        if expected != got:
            found.append(f"rows {position + 1}..{end}: species {expected} in the program, {got} in the peer")
        position = end
    peer_score = dict(zip((int(s) for s in species), (float(x) for x in scores)))
    for s, score in program:
        if s in peer_score and abs(peer_score[s] - score) > SCORE_TOLERANCE:
            found.append(f"species {s}: {score:.9g} in the program, {peer_score[s]:.9g} in the peer")
    return found


def seconds_per_call(percent, codes):
    """The best batch's mean time of one call (the figure most favourable to the peer)."""
    start = time.perf_counter()
    calls = 0
    while time.perf_counter() - start < SECONDS_PER_BATCH / 4:
        score_species(percent, codes)
        calls += 1
    per_batch = max(1, int(calls * 4))
    best = float("inf")
    for _ in range(BATCHES):
        start = time.perf_counter()
        for _ in range(per_batch):
            score_species(percent, codes)
        best = min(best, (time.perf_counter() - start) / per_batch)
    return best, per_batch * BATCHES


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("data_dir")
    parser.add_argument("candidates")
    parser.add_argument("--json")
    args = parser.parse_args()

    percent = np.array(read_matrix(os.path.join(args.data_dir, MATRIX_FILE)), dtype=np.float64)
    results = {"numpy": np.__version__, "isolates": {}}
    failed = False
    for name, code_text, program in read_program_lists(args.candidates):
        codes = np.frombuffer(code_text.encode("ascii"), dtype=np.uint8)
        species, scores = score_species(percent, codes)
        problems = disagreements(program, species, scores)
        for problem in problems:
            print(f"numpy peer, {name}: {problem}", file=sys.stderr)
        failed = failed or bool(problems)
        seconds, calls = seconds_per_call(percent, codes)
        results["isolates"][name] = {"candidates": len(program), "agrees": not problems,
                                     "seconds_per_call": seconds, "calls_timed": calls}
        print(f"numpy peer, {name}: {len(program)} candidates, "
              f"{'same list as the program' if not problems else 'LIST DIFFERS'}, "
              f"{seconds * 1e6:.1f} us per call (best of {BATCHES} batches, {calls} calls)")
    if not results["isolates"]:
        print("numpy peer: no isolate in the candidates file", file=sys.stderr)
        failed = True
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
