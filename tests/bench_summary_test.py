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


if __name__ == "__main__":
    unittest.main()
