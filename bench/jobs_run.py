#!/usr/bin/python3
"""identify's jobs curve alone, as bench/run.sh takes it among the batches:
`korvid-matrix identify --jobs N` for N = 1, 2, 4 and 8, each pinned to N
distinct cores, on BATCH isolates of the laboratory's matrix with each test
not done with a chance of 1 in 10, ROUNDS rounds of the whole curve; every
run checked to write the bytes of --jobs 1. Prints each count's speed-up
over --jobs 1 in the same round (min, median, max) against the goal of
0.85 x N, and the CPU time per row of all its threads (which shows whether
the work itself grows with N), and the C++ peer (bench/cpp_batch_peer.cc)
with --threads N on the same cores over the tool's time, against the goal
of the tool ahead of it, with the load average before and after; a
missed goal is named on standard error and the script exits with status 1.
The figures go to WORK_DIR/jobs.json.

usage: jobs_run.py BUILD_DIR WORK_DIR [--rounds R] [--batch N] [--cores LIST]
  BUILD_DIR: a Release build with the benchmarks, as bench/run.sh makes it:
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVID_BENCHMARKS=ON
    cmake --build build-bench --target korvid-matrix korvid_bench cpp_batch_peer
  --cores: the cores to pin to, as taskset writes them (0-7 or 0,2,4,6);
    by default those the process may use, the first N for --jobs N.
"""
import argparse
import json
import os
import subprocess
import sys

import batch_run
import summarize


def core_list(text):
    cores = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cores.update(range(int(first), int(last or first) + 1))
    return cores


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("work_dir")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--batch", type=int, default=1000000)
    parser.add_argument("--cores", type=core_list)
    args = parser.parse_args()
    if not os.access(batch_run.GNU_TIME, os.X_OK):
        print(f"jobs run: {batch_run.GNU_TIME} is missing (Debian's package time)", file=sys.stderr)
        return 1
    os.makedirs(args.work_dir, exist_ok=True)
    batch_run.WORK = args.work_dir
    tool = os.path.join(args.build_dir, "korvid-matrix")
    bench = os.path.join(args.build_dir, "bench", "korvid_bench")
    cpp_peer = os.path.join(args.build_dir, "bench", "cpp_batch_peer")
    laboratory = os.path.join(args.work_dir, "laboratory")
    isolates = os.path.join(args.work_dir, "isolates.csv")
    subprocess.run([bench, "--laboratory-data", laboratory], check=True, stdout=subprocess.DEVNULL)
    with open(isolates, "wb") as f:
        subprocess.run([bench, "--isolates", "laboratory", str(args.batch), "10"], check=True, stdout=f)

    pinned = batch_run.jobs_curve_cores(summarize.JOBS_CURVE, args.cores)
    entry = {"isolates": args.batch, "cores": len(args.cores or os.sched_getaffinity(0)),
             "pinned": {str(jobs): cores for jobs, cores in pinned.items()}, **batch_run.new_jobs_curve(pinned)}
    out = os.path.join(args.work_dir, "identify.csv")
    batch_run.timed([tool, "identify", "1", laboratory, "--jobs", "1"], isolates, out)
    expected = batch_run.digest(out)
    entry["load_before"] = load_average()
    for _ in range(args.rounds):
        batch_run.run_jobs_curve(tool, cpp_peer, laboratory, isolates, out, pinned, expected, entry)
    entry["load_after"] = load_average()
    with open(os.path.join(args.work_dir, "jobs.json"), "w") as f:
        json.dump(entry, f, indent=2)

    rows = []

    def figure(name, values, unit, goal=None):
        rows.append((name.strip(), summarize.spread(values), unit, goal))

    goals = summarize.jobs_curve_figures(entry, figure, "laboratory, a tenth not done")
    print(f"identify --jobs N on {args.batch} isolates of the laboratory's matrix, a tenth of the tests not done, "
          f"{args.rounds} rounds; load average {entry['load_before']} before, {entry['load_after']} after")
    for jobs, cores in pinned.items():
        seconds = entry["jobs_seconds"][str(jobs)]
        print(f"  --jobs {jobs} on cores {','.join(map(str, cores))}: {min(seconds):.3f} s at best")
    print(f"{'figure':<48} {'min':>9} {'median':>9} {'max':>9}")
    for name, (low, middle, high), unit, goal in rows:
        print(f"{name:<48} {low:>9.3g} {middle:>9.3g} {high:>9.3g} {unit}")
        if goal:
            goals.append((f"{goal[1]} ({name})", goal[0]((low, middle, high)),
                          f"{low:.3g} / {middle:.3g} / {high:.3g} {unit} (min / median / max)"))
    print()
    return summarize.report_goals(goals)


if __name__ == "__main__":
    sys.exit(main())
