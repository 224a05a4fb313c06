#!/usr/bin/python3
"""The figures of one benchmark run as ratios, and the goals they meet.

usage: summarize.py BENCHMARK_JSON PEER_JSON STREAM_JSON
"""
import json
import sys

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
ISOLATES = ("everyTestDone", "halfNotDone")


def medians(benchmark_json):
    """Median real time per call in seconds, by benchmark name."""
    times = {}
    for run in benchmark_json["benchmarks"]:
        if run.get("aggregate_name", "median") == "median" and not run.get("error_occurred"):
            times[run["run_name"]] = run["real_time"] * UNIT_SECONDS[run["time_unit"]]
    return times


def main(benchmark_path, peer_path, stream_path):
    with open(benchmark_path) as f:
        benchmark_json = json.load(f)
    with open(peer_path) as f:
        peer = json.load(f)
    with open(stream_path) as f:
        stream = json.load(f)
    times = medians(benchmark_json)
    lower_bound = times["BM_lowerBound"]
    goals = []

    print(f"lower bound (10,649 cells, one table-looked-up double each): {lower_bound * 1e6:.2f} us")
    for isolate in ISOLATES:
        scoring = times[f"BM_scoreSpecies/{isolate}"]
        peer_seconds = peer["isolates"][isolate]["seconds_per_call"]
        to_bound = scoring / lower_bound
        to_peer = peer_seconds / scoring
        print(f"scoreSpecies {isolate}: {scoring * 1e6:.2f} us, {scoring / 10649 * 1e9:.2f} ns per cell; "
              f"{to_bound:.2f} x the lower bound; the NumPy peer ({peer_seconds * 1e6:.1f} us) "
              f"takes {to_peer:.1f} x as long")
        goals.append((f"scoring {isolate} within 2x of the lower bound", to_bound <= 2.0, f"{to_bound:.2f} x"))
        goals.append((f"scoring {isolate} at least 5x faster than the NumPy peer", to_peer >= 5.0,
                      f"{to_peer:.1f} x"))
    print(f"loadReferenceDatabase group 1: {times['BM_loadReferenceDatabase'] * 1e6:.1f} us")
    print(f"lookupSpeciesName 463: {times['BM_lookupSpeciesName/463'] * 1e6:.1f} us")
    print(f"printDiagnosis, 100 candidates: {times['BM_printDiagnosis'] * 1e3:.2f} ms")
    print(f"stream run: {stream['seconds_per_isolate'] * 1e3:.3f} ms per isolate")

    start_up = stream["start_up_seconds"]
    goals.append(("start-up to the first screen under 5 ms", start_up < 5e-3, f"{start_up * 1e3:.2f} ms"))
    if "write_calls" in stream:
        per_wait = stream["write_calls"] / stream["waits"]
        goals.append(("at most one write call per wait for the user", per_wait <= 1.0,
                      f"{stream['write_calls']} writes, {stream['waits']} waits"))

    print()
    for goal, met, figure in goals:
        print(f"{'met   ' if met else 'MISSED'}  {goal}: {figure}")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
