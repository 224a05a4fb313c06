#!/usr/bin/python3
"""The figures of one benchmark run as ratios, and the goals they meet.

usage: summarize.py BENCHMARK_JSON PEER_JSON STREAM_JSON
"""
import json
import sys

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
CELLS = 463 * 23
# The group choice is the one answer after which the program writes twice
# before it waits again: the loading message, shown before the data base
# files are read, and the next question.
LOADING_ANSWER = "1"


def best_times(benchmark_json):
    """The best repetition's real time per call in seconds, by benchmark name
    (the peer's figure is its best batch too)."""
    times = {}
    for run in benchmark_json["benchmarks"]:
        if run.get("run_type") == "iteration" and not run.get("error_occurred"):
            seconds = run["real_time"] * UNIT_SECONDS[run["time_unit"]]
            times[run["run_name"]] = min(seconds, times.get(run["run_name"], seconds))
    return times


def main(benchmark_path, peer_path, stream_path):
    with open(benchmark_path) as f:
        times = best_times(json.load(f))
    with open(peer_path) as f:
        peer = json.load(f)
    with open(stream_path) as f:
        stream = json.load(f)
    goals = []

    def scoring_line(name, lower_bound_name, peer_seconds=None):
        scoring = times[f"BM_scoreSpecies/{name}"]
        bound = times[f"BM_lowerBound/{lower_bound_name}"]
        line = (f"scoreSpecies {name}: {scoring * 1e6:.2f} us per call, {scoring / CELLS * 1e9:.3f} ns per cell, "
                f"{scoring / bound:.2f} x the lower bound ({bound * 1e6:.2f} us)")
        if peer_seconds is not None:
            line += f"; the NumPy peer ({peer_seconds * 1e6:.1f} us) takes {peer_seconds / scoring:.1f} x as long"
        print(line)
        return scoring / bound, (peer_seconds / scoring if peer_seconds else None)

    for isolate in ("everyTestDone", "halfNotDone"):
        to_bound, to_peer = scoring_line(isolate, "group1", peer["isolates"][isolate]["seconds_per_call"])
        goals.append((f"scoring group 1 ({isolate}) within 2x of the lower bound", to_bound <= 2.0,
                      f"{to_bound:.2f} x"))
        goals.append((f"scoring group 1 ({isolate}) at least 5x faster than the NumPy peer", to_peer >= 5.0,
                      f"{to_peer:.1f} x"))
    scoring_line("distinctRows", "distinctRows")
    print(f"loadReferenceDatabase group 1: {times['BM_loadReferenceDatabase'] * 1e6:.0f} us")
    print(f"lookupSpeciesName 463: {times['BM_lookupSpeciesName/463'] * 1e6:.0f} us")
    print(f"printDiagnosis, 100 candidates, to the virtual display: {times['BM_printDiagnosis'] * 1e3:.2f} ms")
    print(f"stream run: {stream['seconds_per_isolate'] * 1e3:.3f} ms per isolate")

    start_up = stream["start_up_seconds"]
    goals.append(("start-up to the first screen under 5 ms", start_up < 5e-3, f"{start_up * 1e3:.2f} ms"))
    per_wait = {int(k): v for k, v in stream["writes_per_wait"].items()}
    others = [t for t in stream["turns_with_most_writes"] if t != LOADING_ANSWER]
    most = stream["most_writes_for_a_wait"]
    one_per_wait = most <= 1 or (most == 2 and not others)
    detail = ", ".join(f"{k} write{'s' if k != 1 else ''} before {v} wait{'s' if v != 1 else ''}"
                       for k, v in sorted(per_wait.items()))
    if "write_calls" in stream:
        detail = (f"{stream['write_calls']} write calls (strace -c) for {stream['waits']} waits, "
                  f"{stream['keys']} keys; turn by turn: {detail}")
    goals.append(("no write per character: one write per wait, two after the group choice "
                  "(the loading message)", one_per_wait, detail))

    print()
    for goal, met, figure in goals:
        print(f"{'met   ' if met else 'MISSED'}  {goal}: {figure}")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
