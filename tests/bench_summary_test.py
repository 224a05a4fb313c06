#!/usr/bin/env python3
"""Tests of bench/summarize.py's verdict on the goals: a missed goal fails the
benchmark run and is named where the run's errors go."""
import contextlib
import io
import os
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "bench"))
import batch_run  # noqa: E402
import summarize  # noqa: E402


class ReportGoalsTest(unittest.TestCase):
    def test_a_missed_goal_fails_and_is_named(self):
        cases = [
            # goals (text, met, value), exit status, goals named on standard error
            ([("start-up under 5 ms", True, "1.2 ms")], 0, []),
            ([], 0, []),
            ([("start-up under 5 ms", True, "1.2 ms"), ("median within 2 x of the bound", False, "2.5 x")],
             1, ["median within 2 x of the bound"]),
            ([("a", False, "1"), ("b", False, "2")], 1, ["a", "b"]),
        ]
        for goals, status, missed in cases:
            with self.subTest(goals=goals):
                out, err = io.StringIO(), io.StringIO()
                with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                    self.assertEqual(summarize.report_goals(goals), status)
                for goal, met, value in goals:
                    self.assertIn(f"{'met   ' if met else 'MISSED'}  {goal}: {value}", out.getvalue())
                named = [line for line in err.getvalue().splitlines() if line.startswith("MISSED goal: ")]
                self.assertEqual(named, [f"MISSED goal: {goal}" for goal in missed])


class JobsGoalTest(unittest.TestCase):
    def test_each_thread_count_is_held_to_085_of_it(self):
        cases = [
            # jobs, (min, median, max) speed-up, met
            (2, (1.6, 1.70, 1.8), True),
            (2, (1.6, 1.69, 1.9), False),
            (4, (3.0, 3.40, 3.5), True),
            (4, (3.3, 3.39, 3.5), False),
            (8, (6.0, 6.80, 7.0), True),
            (8, (6.5, 6.79, 7.5), False),
        ]
        for jobs, speed_up, met in cases:
            with self.subTest(jobs=jobs, speed_up=speed_up):
                check, text = summarize.jobs_goal(jobs)
                self.assertEqual(check(speed_up), met)
                self.assertIn(f"0.85 x {jobs} threads", text)
        self.assertIsNone(summarize.jobs_goal(1))


class JobsCurveTest(unittest.TestCase):
    def test_the_curve_gives_speed_ups_cpu_per_row_and_names_counts_not_measured(self):
        entry = {"isolates": 1000, "cores": 3,
                 "jobs_seconds": {"1": [2.0, 4.0], "2": [1.0, 2.5]},
                 "jobs_cpu_seconds": {"1": [0.002, 0.004], "2": [0.003, 0.005]},
                 "cpp_peer_jobs_seconds": {"1": [2.0, 2.0], "2": [1.5, 2.0]}}
        figures = []
        missed = summarize.jobs_curve_figures(entry, lambda name, values, unit, goal=None:
                                              figures.append((name.strip(), values, unit, goal)), "lab")
        by_name = {name: (values, unit, goal) for name, values, unit, goal in figures}
        self.assertEqual(by_name["--jobs 2: speed-up over --jobs 1"][0], [2.0, 1.6])
        self.assertIsNotNone(by_name["--jobs 2: speed-up over --jobs 1"][2])
        self.assertEqual(by_name["--jobs 2: CPU time per row, all threads"][:2], ([3.0, 5.0], "us"))
        peer_values, _, peer_goal = by_name["--jobs 2: C++ peer on 2 threads / identify"]
        self.assertEqual(peer_values, [1.5, 0.8])
        check, text = peer_goal
        self.assertEqual((check((0.8, 1.0, 1.5)), check((0.8, 0.99, 1.5))), (True, False))
        self.assertIn("same threads", text)
        self.assertIsNone(by_name["--jobs 1: C++ peer on 1 threads / identify"][2])
        self.assertEqual([goal for goal, met, _ in missed], ["--jobs 4 measured (lab)", "--jobs 8 measured (lab)"])
        self.assertFalse(any(met for _, met, _ in missed))

    def test_each_count_runs_on_as_many_distinct_cores_of_those_given(self):
        cases = [
            # cores, pinned
            ({0, 1, 2, 3, 4, 5, 6, 7, 8}, {1: [0], 2: [0, 1], 4: [0, 1, 2, 3], 8: list(range(8))}),
            ({14, 3, 9}, {1: [3], 2: [3, 9]}),
        ]
        for cores, pinned in cases:
            with self.subTest(cores=cores):
                self.assertEqual(batch_run.jobs_curve_cores(summarize.JOBS_CURVE, cores), pinned)


if __name__ == "__main__":
    unittest.main()
