#!/usr/bin/python3
"""End to end: the built program in stream mode, as a laboratory would script it.

Identifies 100 isolates of the largest group from a generated key file
(stdin from the file, stdout to a file, run in the data directory) and times
the run; counts its write calls under `strace -c` where strace is installed;
replays the same session one turn at a time to count the writes before each
wait for the user; and times the start-up to the first screen.

usage: stream_run.py KORVID DATA_DIR WORK_DIR [--json OUT]
"""
import argparse
import collections
import fcntl
import json
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import termios
import time

from group_data import MATRIX_FILE, TEST_COUNT, read_matrix

ISOLATES = 100
SEED = 1983
TIMED_RUNS = 5
START_UP_RUNS = 30
ENTER = "\r"
TURN_TIMEOUT = 10.0


def draw_isolates(matrix, rng):
    """Isolates of species whose data carry any value other than 50 (the rest
    cannot be told apart): each result '+' with the species' probability."""
    informative = [row for row in matrix if any(p != 50 for p in row)]
    return ["".join("+" if rng.random() * 100 < p else "-" for p in rng.choice(informative))
            for _ in range(ISOLATES)]


def session_turns(isolates):
    """The user's turns of one session, in order: each what the user types at
    one wait (a key answer, a pause, or a line with its Enter)."""
    turns = [" ", "n", "n"]             # title, hardcopy, instructions
    turns += ["1", "n", "n", "y"]       # group, species list, missing tests, column entry
    for number, results in enumerate(isolates, 1):
        if number > 1:
            turns += ["y", "n", "y"]    # another isolate, hardcopy, same group
        turns += [f"ISO-{number:03d}" + ENTER, results + ENTER, " ", "n"]  # strain, results, pause, probabilities
    turns += ["n"]                      # another isolate: no, the run ends
    return turns


def run_session(korvid, data_dir, key_file, out_file, prefix=()):
    with open(key_file, "rb") as keys, open(out_file, "wb") as out:
        start = time.perf_counter()
        completed = subprocess.run([*prefix, korvid], cwd=data_dir, stdin=keys, stdout=out)
        return time.perf_counter() - start, completed.returncode


def check_session(out_file, returncode):
    """Why the session's output is not that of a complete run (None when it is)."""
    if returncode != 0:
        return f"exit code {returncode}"
    with open(out_file, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    completed = text.count("*COMPUTER ANALYSIS COMPLETED FOR STRAIN # ")
    if completed != ISOLATES:
        return f"{completed} of {ISOLATES} identifications completed (see {out_file})"
    if "PERFORMED ON " not in text:
        return f"no closing date line (see {out_file})"
    return None


def write_calls(strace_output):
    """Calls of write-family system calls in an `strace -c` summary."""
    calls = 0
    with open(strace_output) as f:
        for line in f:
            fields = line.split()
            if fields and fields[-1] in ("write", "writev", "pwrite64") and fields[3].isdigit():
                calls += int(fields[3])
    return calls


def process_field(pid, name, key):
    with open(f"/proc/{pid}/{name}") as f:
        text = f.read()
    if name == "stat":
        return text.rsplit(")", 1)[1].split()[0]  # the state letter
    return int(text.split(f"{key}:")[1].split()[0])


def unread_bytes(pipe):
    return struct.unpack("i", fcntl.ioctl(pipe, termios.FIONREAD, b"\0\0\0\0"))[0]


def writes_per_turn(korvid, data_dir, turns, out_file):
    """Write calls made between one turn and the next wait, turn by turn.

    Each turn is sent only once the program has taken everything sent before
    and sleeps, which in this program means it waits for a key; the write
    calls come from /proc/PID/io. The last turn ends the run, so its writes
    are not counted.
    """
    with open(out_file, "wb") as out:
        process = subprocess.Popen([korvid], cwd=data_dir, stdin=subprocess.PIPE, stdout=out)
    pipe = process.stdin.fileno()

    def wait_for_the_next_wait():
        deadline = time.monotonic() + TURN_TIMEOUT
        while unread_bytes(pipe) > 0 or process_field(process.pid, "stat", None) != "S":
            if process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the program did not come back to a wait for a key")
            time.sleep(0.0002)

    counts = []
    try:
        wait_for_the_next_wait()
        for turn in turns[:-1]:
            before = process_field(process.pid, "io", "syscw")
            os.write(pipe, turn.encode("ascii"))
            wait_for_the_next_wait()
            counts.append(process_field(process.pid, "io", "syscw") - before)
        os.write(pipe, turns[-1].encode("ascii"))
    finally:
        process.stdin.close()
        returncode = process.wait()
    if returncode != 0:
        raise RuntimeError(f"the turn-by-turn run ended with exit code {returncode}")
    return counts


def start_up_seconds(korvid, data_dir):
    """Median time from starting the program to its first write: the title screen,
    written whole before the program waits for its first key."""
    samples = []
    for _ in range(START_UP_RUNS):
        start = time.perf_counter()
        process = subprocess.Popen([korvid], cwd=data_dir, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        first = os.read(process.stdout.fileno(), 1 << 16)
        samples.append(time.perf_counter() - start)
        process.stdin.close()
        process.stdout.read()
        process.wait()
        if not first:
            raise RuntimeError("the program wrote nothing before ending")
    return statistics.median(samples)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("korvid")
    parser.add_argument("data_dir")
    parser.add_argument("work_dir")
    parser.add_argument("--json")
    args = parser.parse_args()
    korvid = os.path.abspath(args.korvid)
    work_dir = os.path.abspath(args.work_dir)  # the program runs in the data directory
    os.makedirs(work_dir, exist_ok=True)

    matrix = read_matrix(os.path.join(args.data_dir, MATRIX_FILE))
    isolates = draw_isolates(matrix, random.Random(SEED))
    assert all(len(i) == TEST_COUNT for i in isolates)
    turns = session_turns(isolates)
    keys = "".join(turns)
    key_file = os.path.join(work_dir, "keys.txt")
    out_file = os.path.join(work_dir, "session.txt")
    with open(key_file, "w", newline="") as f:
        f.write(keys)

    times = []
    for _ in range(TIMED_RUNS):
        seconds, returncode = run_session(korvid, args.data_dir, key_file, out_file)
        problem = check_session(out_file, returncode)
        if problem:
            print(f"stream run: {problem}", file=sys.stderr)
            return 1
        times.append(seconds)
    per_isolate = statistics.median(times) / ISOLATES
    results = {"isolates": ISOLATES, "keys": len(keys), "waits": len(turns),
               "seconds_per_isolate": per_isolate, "runs": TIMED_RUNS}
    print(f"stream run: {ISOLATES} isolates, exit 0, {per_isolate * 1e3:.3f} ms per isolate "
          f"(median of {TIMED_RUNS} runs, start-up included)")

    if shutil.which("strace"):
        summary = os.path.join(work_dir, "strace.txt")
        traced_out = os.path.join(work_dir, "session-traced.txt")
        _, returncode = run_session(korvid, args.data_dir, key_file, traced_out,
                                    prefix=("strace", "-f", "-c", "-e", "trace=write,writev,pwrite64",
                                            "-o", summary))
        problem = check_session(traced_out, returncode)
        if problem:
            print(f"stream run under strace: {problem}", file=sys.stderr)
            return 1
        results["write_calls"] = write_calls(summary)
        print(f"stream run under strace -c: {results['write_calls']} write calls, {len(turns)} waits "
              f"for the user, {len(keys)} keys")
    else:
        print("stream run: strace is not installed, write calls not counted")

    paced_out = os.path.join(work_dir, "session-paced.txt")
    per_turn = writes_per_turn(korvid, args.data_dir, turns, paced_out)
    problem = check_session(paced_out, 0)
    if problem:
        print(f"stream run turn by turn: {problem}", file=sys.stderr)
        return 1
    tally = collections.Counter(per_turn)
    results["writes_per_wait"] = {str(k): v for k, v in sorted(tally.items())}
    results["most_writes_for_a_wait"] = max(per_turn)
    results["turns_with_most_writes"] = [turns[i] for i, n in enumerate(per_turn) if n == max(per_turn)]
    print("stream run turn by turn: writes before a wait -> waits: "
          + ", ".join(f"{k} -> {v}" for k, v in sorted(tally.items()))
          + f"; the most ({max(per_turn)}) after the answer(s) {results['turns_with_most_writes']!r}")

    results["start_up_seconds"] = start_up_seconds(korvid, args.data_dir)
    print(f"start-up to the first screen: {results['start_up_seconds'] * 1e3:.3f} ms "
          f"(median of {START_UP_RUNS}, process creation included)")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
