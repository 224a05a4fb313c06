#!/usr/bin/python3
"""korvid-matrix identify beside the NumPy batch peer, run after run.

For each batch (a data directory and a file of isolates), runs the tool,
scoreSpecies alone on the same isolates (korvid_bench --score-isolates
with the benchmarks' name of the matrix), the C++ peer (cpp_batch_peer)
and the NumPy peer (once per BLAS given) in turn, ROUNDS times, timing each
run and taking its peak resident memory; checks that every run of the tool
writes the same bytes, and, in a run before the timed ones, the NumPy
peer's rows against the tool's and how many of the tool's rows (first six
columns) the C++ peer writes alike. The tool also
runs on the first tenth of the isolates, to show whether its memory grows
with the number of rows. All of these run the tool on one thread (--jobs
1). For the batch named by --jobs-curve, each round also runs the tool with
--jobs 1, 2, 4 and 8 (those the process has cores for), each pinned to as
many distinct cores (the first of those the process may use), each run
checked to write the bytes of --jobs 1, its wall and CPU time kept, and
the C++ peer with --threads N on the same cores.

usage: batch_run.py TOOL BENCH CPP_PEER WORK_DIR ROUNDS --matrix NAME MATRIX DATA_DIR ISOLATES ...
                    --blas NAME ENV ... [--jobs-curve NAME] [--json OUT]
  MATRIX: the benchmarks' name of the batch's matrix (bundled, laboratory).
  ENV: assignments (A=1 B=2) and unsets (-A) for the peer's environment.
"""
import argparse
import collections
import hashlib
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
JOBS_CURVE = (1, 2, 4, 8)
GNU_TIME = "/usr/bin/time"  # Debian's package time
WORK = "."


Run = collections.namedtuple("Run", "seconds memory cpu_seconds")


def timed(command, stdin_path, stdout_path, env=None, cores=None):
    """Run(seconds, peak resident memory in bytes, CPU seconds of every
    thread, user and system) of one run, on the processor cores given (all
    the process may use when None); fails if the command does.

    The memory and the CPU time are GNU time's figures: the rusage of a
    child started from Python would count Python's own memory from before
    the exec.
    """
    memory_file = stdout_path + ".memory" if stdout_path != os.devnull else os.path.join(WORK, "memory")
    pin = (lambda: os.sched_setaffinity(0, cores)) if cores else None
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        start = time.perf_counter()
        completed = subprocess.run([GNU_TIME, "-f", "%M %U %S", "-o", memory_file, *command], stdin=stdin,
                                   stdout=stdout, env=env, preexec_fn=pin)
        seconds = time.perf_counter() - start
    if completed.returncode != 0:  # the tool's 1 (rows skipped) included: a seeded batch has no faulty row
        raise RuntimeError(f"{' '.join(command)} ended with status {completed.returncode}")
    with open(memory_file) as f:
        memory, user, system = f.read().split()[-3:]
    return Run(seconds, int(memory) * 1024, float(user) + float(system))


def jobs_curve_cores(jobs_counts, cores=None):
    """The cores each count of jobs runs pinned to: the first N of `cores`
    (by default the process's own), distinct cores for distinct threads;
    the counts there are not that many cores for are left out."""
    cores = sorted(cores if cores is not None else os.sched_getaffinity(0))
    return {jobs: cores[:jobs] for jobs in jobs_counts if jobs <= len(cores)}


def new_jobs_curve(pinned):
    """The lists of a batch entry's jobs curve, empty."""
    return {key: {str(jobs): [] for jobs in pinned}
            for key in ("jobs_seconds", "jobs_cpu_seconds", "cpp_peer_jobs_seconds")}


def run_jobs_curve(tool, cpp_peer, data_dir, isolates, out_path, pinned, expected_digest, entry):
    """One round of the jobs curve: for each N, identify --jobs N pinned to
    its cores, its bytes checked against --jobs 1's, then the C++ peer with
    --threads N on the same cores; the seconds appended to the entry's
    lists (new_jobs_curve)."""
    for jobs, cores in pinned.items():
        run = timed([tool, "identify", "1", data_dir, "--jobs", str(jobs)], isolates, out_path, cores=cores)
        if digest(out_path) != expected_digest:
            raise RuntimeError(f"korvid-matrix identify --jobs {jobs} wrote other bytes than --jobs 1")
        entry["jobs_seconds"][str(jobs)].append(run.seconds)
        entry["jobs_cpu_seconds"][str(jobs)].append(run.cpu_seconds)
        peer_out = out_path + ".cpp-peer"
        peer = timed([cpp_peer, data_dir, isolates, peer_out, "--threads", str(jobs)], os.devnull, os.devnull,
                     cores=cores)
        entry["cpp_peer_jobs_seconds"][str(jobs)].append(peer.seconds)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def rows_alike(peer_csv, tool_csv):
    """How many of the tool's rows the peer writes alike (the first six columns), isolate by isolate."""
    def rows_by_isolate(path, columns):
        rows = {}
        with open(path, "rb") as f:
            next(f)
            for line in f:
                fields = line.rstrip(b"\r\n").split(b",")
                rows.setdefault(fields[0], []).append(b",".join(fields[:columns]))
        return rows
    peer = rows_by_isolate(peer_csv, 6)
    return sum(sum(p == t for p, t in zip(peer.get(designation, []), rows))
               for designation, rows in rows_by_isolate(tool_csv, 6).items())


def peer_environment(assignments):
    env = dict(os.environ)
    for item in assignments.split():
        if item.startswith("-"):
            env.pop(item[1:], None)
        else:
            key, value = item.split("=", 1)
            env[key] = value
    return env


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tool")
    parser.add_argument("bench")
    parser.add_argument("cpp_peer")
    parser.add_argument("work_dir")
    parser.add_argument("rounds", type=int)
    parser.add_argument("--matrix", nargs=4, action="append", metavar=("NAME", "MATRIX", "DATA_DIR", "ISOLATES"),
                        required=True)
    parser.add_argument("--blas", nargs=2, action="append", metavar=("NAME", "ENV"), required=True)
    parser.add_argument("--jobs-curve", metavar="NAME")
    parser.add_argument("--json")
    args = parser.parse_args()
    os.makedirs(args.work_dir, exist_ok=True)
    global WORK
    WORK = args.work_dir
    if not os.access(GNU_TIME, os.X_OK):
        print(f"batch run: {GNU_TIME} is missing (Debian's package time)", file=sys.stderr)
        return 1
    peer = os.path.join(HERE, "numpy_batch_peer.py")
    results = {}
    for name, bench_matrix, data_dir, isolates in args.matrix:
        tool_out = os.path.join(args.work_dir, f"tool-{name}.csv")
        command = [args.tool, "identify", "1", data_dir, "--jobs", "1"]
        entry = results[name] = {"tool_seconds": [], "scoring_seconds": [], "cpp_peer_seconds": [],
                                 "peer_seconds": {b: [] for b, _ in args.blas}}
        pinned = {}
        if name == args.jobs_curve:
            pinned = jobs_curve_cores(JOBS_CURVE)
            entry["cores"] = len(os.sched_getaffinity(0))
            entry.update(new_jobs_curve(pinned))
        with open(isolates, "rb") as f:
            rows = sum(1 for _ in f)
        entry["isolates"] = rows
        tenth = os.path.join(args.work_dir, f"isolates-{name}-tenth.csv")
        with open(isolates, "rb") as f, open(tenth, "wb") as g:
            for number, line in enumerate(f):
                if number == rows // 10:
                    break
                g.write(line)
        entry["tool_memory_tenth"] = timed(command, tenth, os.path.join(args.work_dir, "tenth.csv"))[1]
        # Once to check: the peer's rows against the tool's.
        timed(command, isolates, tool_out)
        first = digest(tool_out)
        cpp_out = os.path.join(args.work_dir, f"cpp-peer-{name}.csv")
        cpp_command = [args.cpp_peer, data_dir, isolates, cpp_out]
        timed(cpp_command, os.devnull, os.devnull)
        with open(tool_out, "rb") as f:
            tool_rows = sum(1 for _ in f) - 1
        entry["cpp_peer_check"] = {"rows_exact": rows_alike(cpp_out, tool_out), "tool_rows": tool_rows}
        for blas, assignments in args.blas:
            peer_out = os.path.join(args.work_dir, f"peer-{name}-{blas}.csv")
            timed([sys.executable, peer, data_dir, isolates, peer_out, "--check", tool_out, "--json", peer_out + ".json"],
                  os.devnull, os.path.join(args.work_dir, f"peer-{name}-{blas}.log"), env=peer_environment(assignments))
            with open(peer_out + ".json") as f:
                entry.setdefault("peer_check", {})[blas] = json.load(f)
        # Then timed, the tool and each peer in turn.
        for round_number in range(args.rounds):
            seconds, memory, _ = timed(command, isolates, tool_out)
            entry["tool_seconds"].append(seconds)
            entry["tool_memory"] = max(entry.get("tool_memory", 0), memory)
            if digest(tool_out) != first:
                raise RuntimeError(f"korvid-matrix identify wrote other bytes in round {round_number + 1}")
            run_jobs_curve(args.tool, args.cpp_peer, data_dir, isolates,
                           os.path.join(args.work_dir, f"tool-{name}-jobs.csv"), pinned, first, entry)
            scoring = subprocess.run([args.bench, "--score-isolates", bench_matrix, isolates], check=True,
                                     capture_output=True, text=True)
            entry["scoring_seconds"].append(json.loads(scoring.stdout)["seconds"])
            entry["cpp_peer_seconds"].append(timed(cpp_command, os.devnull, os.devnull)[0])
            for blas, assignments in args.blas:
                peer_out = os.path.join(args.work_dir, f"peer-{name}-{blas}.csv")
                peer_seconds, peer_memory, _ = timed([sys.executable, peer, data_dir, isolates, peer_out], os.devnull,
                                                     os.devnull, env=peer_environment(assignments))
                entry["peer_seconds"][blas].append(peer_seconds)
                entry.setdefault("peer_memory", {})[blas] = max(entry.get("peer_memory", {}).get(blas, 0), peer_memory)
        print(f"batch {name}: {rows} isolates; tool {min(entry['tool_seconds']):.2f} s at best "
              f"(scoreSpecies alone {min(entry['scoring_seconds']):.2f} s, "
              f"C++ peer {min(entry['cpp_peer_seconds']):.2f} s), "
              f"{entry['tool_memory'] / 2**20:.1f} MB ({entry['tool_memory_tenth'] / 2**20:.1f} MB for a tenth); "
              + "; ".join(f"peer on {b} {min(s):.2f} s at best" for b, s in entry["peer_seconds"].items() if s))
        if pinned:
            print(f"batch {name}, jobs: " + "; ".join(f"--jobs {j} {min(entry['jobs_seconds'][str(j)]):.2f} s at best"
                                                     for j in pinned) + f" ({entry['cores']} cores)")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
