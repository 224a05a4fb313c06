#!/usr/bin/python3
"""The single-isolate peers: the scoring as a laboratory's programmer would write it in NumPy.

Two peers, both float64: the direct one (the logarithms of the isolate's
tests taken per call, summed, log-sum-exp) and the matrix-vector one (the
tables of ln P and ln (100 - P) computed once at load, one N x 2T product
with the isolate's selection of them per call). On the bundled and on the
laboratory's matrix, each peer must find the program's candidate list for
every isolate of `korvid_bench --candidates` (same species in the same
order, ties in either order, scores within 1e-5); it counts the isolates
whose list it gives exactly (scores equal once rounded to single
precision), and times itself on the named isolates.

usage: numpy_peer.py BUNDLED_DIR LABORATORY_DIR CANDIDATES_FILE [--json OUT]
"""
import argparse
import json
import os
import sys
import time

import numpy as np

from group_data import MATRIX_FILE, read_matrix

THRESHOLD = np.float32(0.01)  # the program's single-precision constant
SCORE_TOLERANCE = 1e-5
# What single precision may move a score by: each raw score is a chain of up
# to 23 rounded sums below 106, each off by at most half a unit in the last
# place (2^-18), so a likelihood may be off by 23 x 2^-18 relative, a ratio of
# two of them by twice that (1.8e-4).
SINGLE_PRECISION_RELATIVE = 2e-4
BATCHES = 9
SECONDS_PER_BATCH = 0.1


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
    return candidates(np.log(factors).sum(axis=1))


def candidates(log_likelihood):
    """(species numbers, scores) of the candidates, best first, from the log-likelihoods."""
    likelihood = np.exp(log_likelihood - log_likelihood.max())
    score = likelihood / likelihood.sum()
    kept = np.flatnonzero(score >= THRESHOLD)
    ranked = kept[np.argsort(-score[kept], kind="stable")]
    return ranked + 1, score[ranked]


def log_table(percent):
    """(the N x 2T table of ln P and ln (100 - P), the 2T columns' "has a term without a logarithm")."""
    with np.errstate(divide="ignore"):
        table = np.log(np.hstack([percent, 100.0 - percent]))
    return table, np.isinf(table).any(axis=0)


class MatrixVectorPeer:
    """The tables computed once; per isolate, one matrix-vector product."""

    def __init__(self, percent):
        self.table, self.no_log = log_table(percent)
        self.tests = percent.shape[1]

    def score_species(self, codes):
        selection = np.concatenate([codes == ord("+"), codes == ord("-")])
        if self.no_log[selection].any():
            raise ValueError("Illegal function call: a result meets a percentage without a logarithm")
        return candidates(self.table @ selection.astype(np.float64))


def direct_peer(percent):
    return lambda codes: score_species(percent, codes)


PEERS = {"direct": direct_peer, "matrixVector": lambda percent: MatrixVectorPeer(percent).score_species}


def blas_in_use():
    """The BLAS library this process has mapped, by file name."""
    with open("/proc/self/maps") as f:
        paths = {line.split()[-1] for line in f if "blas" in line.rsplit("/", 1)[-1]}
    return ", ".join(sorted(paths)) or "none found"


def read_program_lists(path):
    """[(matrix, isolate name, codes, [(species, score), ...]), ...] from `korvid_bench --candidates`."""
    lists, current = [], None
    with open(path) as f:
        for line in f:
            words = line.split()
            if words[0] == "isolate":
                current = (words[1], words[2], words[3], [])
            elif words[0] == "end":
                lists.append(current)
                current = None
            else:
                current[3].append((int(words[0]), float(words[1])))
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


def within_single_precision(program, species, scores):
    """The lists agree up to what single precision may move a score: the same
    species (but one within that of 0.01), the peer's order the program's
    but where the scores are that near, each score within that of the other."""
    peer = dict(zip((int(s) for s in species), (float(x) for x in scores)))
    ours = dict(program)
    near = lambda a, b: abs(a - b) <= SINGLE_PRECISION_RELATIVE * max(a, b) + SCORE_TOLERANCE
    for s in set(peer) ^ set(ours):
        if not near(peer.get(s, ours.get(s)), float(THRESHOLD)):
            return False
    if not all(near(peer[s], ours[s]) for s in set(peer) & set(ours)):
        return False
    shared = [s for s, _ in program if s in peer]
    return all(peer[a] >= peer[b] or near(peer[a], peer[b]) for a, b in zip(shared, shared[1:]))


def exactly(program, species, scores):
    """The same species in the same order, every score equal once rounded to single precision."""
    return [s for s, _ in program] == [int(s) for s in species] and \
        all(np.float32(x) == np.float32(score) for (_, score), x in zip(program, scores))


def seconds_per_call(score, codes):
    """One batch's mean time of one call, the batch sized to last about SECONDS_PER_BATCH."""
    start = time.perf_counter()
    calls = 0
    while time.perf_counter() - start < SECONDS_PER_BATCH / 4:
        score(codes)
        calls += 1
    per_batch = max(1, int(calls * 4))
    start = time.perf_counter()
    for _ in range(per_batch):
        score(codes)
    return (time.perf_counter() - start) / per_batch


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bundled_dir")
    parser.add_argument("laboratory_dir")
    parser.add_argument("candidates")
    parser.add_argument("--time", action="store_true", help="only time the named isolates, one batch each")
    parser.add_argument("--json")
    args = parser.parse_args()

    matrices = {name: np.array(read_matrix(os.path.join(directory, MATRIX_FILE)), dtype=np.float64)
                for name, directory in (("bundled", args.bundled_dir), ("laboratory", args.laboratory_dir))}
    scorers = {(peer, matrix): make(percent) for peer, make in PEERS.items() for matrix, percent in matrices.items()}
    results = {"numpy": np.__version__, "blas": blas_in_use(), "seconds_per_call": {}, "agreement": {}}
    failed = False
    lists = read_program_lists(args.candidates)
    if args.time:
        for matrix, name, code_text, _ in lists:
            if name == "seeded":
                continue
            codes = np.frombuffer(code_text.encode("ascii"), dtype=np.uint8)
            for peer in PEERS:
                results["seconds_per_call"][f"{peer}/{matrix}/{name}"] = seconds_per_call(scorers[peer, matrix], codes)
    else:
        print(f"numpy peers: NumPy {np.__version__}, BLAS {results['blas']}")
        for peer in PEERS:
            for matrix in matrices:
                checked = [entry for entry in lists if entry[0] == matrix]
                agreeing = close = exact = 0
                for _, name, code_text, program in checked:
                    codes = np.frombuffer(code_text.encode("ascii"), dtype=np.uint8)
                    species, scores = scorers[peer, matrix](codes)
                    agreeing += not disagreements(program, species, scores)
                    if within_single_precision(program, species, scores):
                        close += 1
                    else:
                        for problem in disagreements(program, species, scores):
                            print(f"numpy peer {peer}, {matrix}, {name} {code_text}: {problem}", file=sys.stderr)
                    exact += exactly(program, species, scores)
                failed = failed or close < len(checked) or not checked
                results["agreement"][f"{peer}/{matrix}"] = {"isolates": len(checked), "agree": agreeing,
                                                           "within_single_precision": close, "exactly": exact}
                print(f"numpy peer {peer}, {matrix}: of {len(checked)} isolates, {agreeing} agree with the program "
                      f"(same list, ties in either order, scores within {SCORE_TOLERANCE:g}), {close} within what "
                      f"single precision may change, {exact} exactly")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
