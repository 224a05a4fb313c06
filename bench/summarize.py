#!/usr/bin/python3
"""The figures of one benchmark run as ratios, each over the rounds of the run
(min, median, max), and the goals they meet.

Every ratio is taken within one round, between figures measured side by side
in it, so that a slower spell of the machine falls on both sides of a ratio.

usage: summarize.py RESULTS_DIR ROUNDS BLAS_NAME...
  RESULTS_DIR holds round-R.json (korvid_bench), peer-BLAS-R.json (numpy_peer.py
  --time), peer-check.json, batch.json and stream-MATRIX.json.
"""
import json
import os
import statistics
import sys

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
MATRICES = ("bundled", "laboratory")
ISOLATES = ("everyTestDone", "halfNotDone")
# The group choice is the one answer after which the program writes twice
# before it waits again: the loading message, shown before the data base
# files are read, and the next question.
LOADING_ANSWER = "1"
# identify --jobs N, each beside --jobs 1 in the same round.
JOBS_CURVE = (1, 2, 4, 8)


def jobs_goal(jobs):
    """The goal of identify --jobs JOBS: a median speed-up over --jobs 1 of at
    least 0.85 x JOBS; none for --jobs 1 itself."""
    if jobs == 1:
        return None
    return (lambda s: s[1] >= 0.85 * jobs, f"median speed-up at least {0.85 * jobs:.2f} x (0.85 x {jobs} threads)")


def jobs_curve_figures(entry, figure, matrix):
    """The jobs curve of a batch entry (batch_run.py): for each count of
    jobs, pinned to as many cores, its speed-up over --jobs 1 in the same
    round, against jobs_goal, and the CPU time per row of all its threads
    (which shows whether the work itself grows with the threads), and the
    C++ peer's time on as many threads over the tool's, where measured;
    through figure(name, values, unit, goal). Returns the goals missed outright: a
    count of the curve not measured, for want of cores."""
    jobs_seconds = entry.get("jobs_seconds", {})
    cpu_seconds = entry.get("jobs_cpu_seconds", {})
    peer_seconds = entry.get("cpp_peer_jobs_seconds", {})
    for jobs, seconds in jobs_seconds.items():
        figure(f"  --jobs {jobs}: speed-up over --jobs 1", [o / s for o, s in zip(jobs_seconds["1"], seconds)], "x",
               jobs_goal(int(jobs)))
        if jobs in cpu_seconds:
            figure(f"  --jobs {jobs}: CPU time per row, all threads", [c / entry["isolates"] * 1e6 for c in cpu_seconds[jobs]],
                   "us")
        if peer_seconds.get(jobs):
            figure(f"  --jobs {jobs}: C++ peer on {jobs} threads / identify", [p / s for p, s in zip(peer_seconds[jobs], seconds)],
                   "x", (lambda s: s[1] >= 1.0, "median ahead of the C++ peer given the same threads") if jobs != "1" else None)
    if not jobs_seconds:
        return []
    return [(f"--jobs {jobs} measured ({matrix})", False, f"the process may use {entry['cores']} cores only")
            for jobs in JOBS_CURVE if str(jobs) not in jobs_seconds]


def load(path):
    with open(path) as f:
        return json.load(f)


def round_times(path):
    """Seconds per call by benchmark name, from one round's benchmark JSON."""
    times = {}
    for run in load(path)["benchmarks"]:
        if run.get("run_type") == "iteration" and not run.get("error_occurred"):
            times[run["run_name"]] = run["real_time"] * UNIT_SECONDS[run["time_unit"]]
    return times


def spread(values):
    return min(values), statistics.median(values), max(values)


def main(results_dir, rounds, *blas_names):
    rounds = int(rounds)
    benches = [round_times(os.path.join(results_dir, f"round-{r}.json")) for r in range(1, rounds + 1)]
    peers = [{blas: load(os.path.join(results_dir, f"peer-{blas}-{r}.json")) for blas in blas_names}
             for r in range(1, rounds + 1)]
    rows = []  # (figure, (min, median, max), unit, goal or None, what the goal is about)
    context = [""]

    def figure(name, values, unit, goal=None):
        if not name.startswith(" "):
            context[0] = name
        rows.append((name, spread(values), unit, goal, f"{context[0]}: {name.strip()}"))
        return spread(values)

    for matrix in MATRICES:
        bound = [b[f"BM_scoringBound/{matrix}"] for b in benches]
        figure(f"bound, {matrix}", [x * 1e6 for x in bound], "us")
        for isolate in ISOLATES:
            scoring = [b[f"BM_scoreSpecies/{matrix}/{isolate}"] for b in benches]
            figure(f"scoreSpecies, {matrix}, {isolate}", [x * 1e6 for x in scoring], "us")
            goal = (lambda s: s[1] <= 2.0, "median within 2 x of the bound") if matrix == "laboratory" and isolate == ISOLATES[0] \
                else None
            figure(f"  scoreSpecies / bound", [s / b for s, b in zip(scoring, bound)], "x", goal)
            for blas in blas_names:
                for peer in ("direct", "matrixVector"):
                    peer_times = [p[blas]["seconds_per_call"][f"{peer}/{matrix}/{isolate}"] for p in peers]
                    figure(f"  NumPy {peer} peer ({blas} BLAS) / scoreSpecies",
                           [p / s for p, s in zip(peer_times, scoring)], "x")
            best = [min(p[blas]["seconds_per_call"][f"{peer}/{matrix}/{isolate}"]
                        for blas in blas_names for peer in ("direct", "matrixVector")) for p in peers]
            goal = (lambda s: s[1] >= 5.0, "median at least 5 x faster than the best single-isolate peer") \
                if matrix == "laboratory" else None
            figure(f"  best single-isolate peer / scoreSpecies", [p / s for p, s in zip(best, scoring)], "x", goal)
    figure("first scoring after a load (the columns of terms made), laboratory",
           [b["BM_scoreSpeciesAfterLoad/laboratory"] * 1e6 for b in benches], "us")
    figure("loadReferenceDatabase, group 1", [b["BM_loadReferenceDatabase"] * 1e6 for b in benches], "us")
    figure("lookupSpeciesName of species 463", [b["BM_lookupSpeciesName/463"] * 1e6 for b in benches], "us")
    whole = [b["BM_wholeFileReadPerLookup"] for b in benches]
    figure("100 lookups, one whole-file read each", [x * 1e3 for x in whole], "ms")
    for matrix in MATRICES:
        report = [b[f"BM_printDiagnosis/{matrix}"] for b in benches]
        figure(f"report of 100 candidates, {matrix}", [x * 1e3 for x in report], "ms")
        figure("  report / 100 whole-file lookups", [r / w for r, w in zip(report, whole)], "x",
               (lambda s: s[1] <= 3.0, "median within 3 x of one whole-file read per lookup"))

    goals = []
    batch = load(os.path.join(results_dir, "batch.json"))
    for matrix, entry in batch.items():
        tool = entry["tool_seconds"]
        figure(f"korvid-matrix identify, {matrix}, {entry['isolates']} isolates", tool, "s")
        scoring = entry["scoring_seconds"]
        figure(f"  scoreSpecies alone, the same isolates", scoring, "s")
        figure(f"  identify / scoreSpecies alone", [t / s for t, s in zip(tool, scoring)], "x",
               (lambda s: s[1] <= 1.4, "median identify within 1.4 x of its scoring")
               if matrix == "laboratory-tenth-not-done" else None)
        figure(f"  C++ batch peer, one thread / korvid-matrix", [p / t for p, t in zip(entry["cpp_peer_seconds"], tool)],
               "x")
        for blas in blas_names:
            figure(f"  NumPy batch peer ({blas} BLAS) / korvid-matrix", [p / t for p, t in zip(entry["peer_seconds"][blas], tool)],
                   "x", (lambda s: s[1] >= 2.0, "median at least 2 x faster than the batch peer")
                   if matrix.startswith("laboratory") else None)
        goals += jobs_curve_figures(entry, figure, matrix)
        full, tenth = entry["tool_memory"] / 2**20, entry["tool_memory_tenth"] / 2**20
        figure(f"  peak memory, a tenth of the rows", [tenth], "MB")
        figure(f"  peak memory, all rows", [full], "MB",
               (lambda s: s[0] <= tenth * 1.2 + 1, "memory does not grow with the rows (within 20 % and 1 MB)"))
        check = entry["cpp_peer_check"]
        print(f"C++ batch peer, {matrix}: {check['rows_exact']} of the tool's {check['tool_rows']} rows "
              f"written alike (first six columns)")
        for blas, check in entry["peer_check"].items():
            print(f"batch peer ({blas} BLAS), {matrix}: {check['rows_exact']} of the tool's {check['tool_rows']} rows "
                  f"given exactly (first six columns), {check['isolates_differing']} isolates differing")

    check = load(os.path.join(results_dir, "peer-check.json"))
    print(f"single-isolate peers: NumPy {check['numpy']}; BLAS per run: "
          + "; ".join(f"{blas}: {peers[0][blas]['blas']}" for blas in blas_names))
    for key, agreement in check["agreement"].items():
        print(f"  {key}: of {agreement['isolates']} isolates, {agreement['agree']} agree (scores within 1e-5, ties "
              f"in either order), {agreement['within_single_precision']} within single precision's error, "
              f"{agreement['exactly']} exactly")

    for matrix in MATRICES:
        stream = load(os.path.join(results_dir, f"stream-{matrix}.json"))
        print(f"stream run, {matrix}: {stream['seconds_per_isolate'] * 1e3:.3f} ms per isolate end to end "
              f"(median of {stream['runs']} runs); start-up to the first screen {stream['start_up_seconds'] * 1e3:.2f} ms")
        start_up = stream["start_up_seconds"]
        goals.append((f"start-up under 5 ms ({matrix})", start_up < 5e-3, f"{start_up * 1e3:.2f} ms"))
        others = [t for t in stream["turns_with_most_writes"] if t != LOADING_ANSWER]
        most = stream["most_writes_for_a_wait"]
        goals.append((f"one write per wait, two after the group choice ({matrix})",
                      most <= 1 or (most == 2 and not others),
                      f"{stream.get('write_calls', '?')} write calls for {stream['waits']} waits"))

    print()
    print(f"{'figure':<66} {'min':>9} {'median':>9} {'max':>9}")
    for name, (low, middle, high), unit, goal, about in rows:
        print(f"{name:<66} {low:>9.3g} {middle:>9.3g} {high:>9.3g} {unit}")
        if goal:
            goals.append((f"{goal[1]} ({about})", goal[0]((low, middle, high)),
                          f"{low:.3g} / {middle:.3g} / {high:.3g} {unit} (min / median / max)"))
    print()
    return report_goals(goals)


def report_goals(goals):
    """Prints each goal (text, met, measured value) as met or MISSED, and each
    missed goal again on standard error; the exit status is 1 when any goal is
    missed, so that a missed goal fails the benchmark run."""
    for goal, met, value in goals:
        print(f"{'met   ' if met else 'MISSED'}  {goal}: {value}")
    missed = [goal for goal, met, _ in goals if not met]
    sys.stdout.flush()
    for goal in missed:
        print(f"MISSED goal: {goal}", file=sys.stderr)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
