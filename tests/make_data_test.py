#!/usr/bin/env python3
"""Tests of tools/make_data.py: the evidence it refuses, the shares and the
provenance it writes, and that the bundled files are what the tables give."""
import contextlib
import filecmp
import io
import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import make_data  # noqa: E402

TABLE = ("species\tCatalase\tUrease\tGelatin\n"
         "A. alpha\t+\t(-)\t?\n"
         "B. beta\tv\t-\t?\n")
HEADER = "species\ttest\tcode\tsource\tevidence\n"


class GroupFiles:
    """A table, optionally its evidence file, and the paths of the five outputs, in a temporary directory."""

    def __init__(self, directory, evidence=None):
        self.table = os.path.join(directory, "XYZ.tsv")
        with open(self.table, "w", encoding="utf-8") as f:
            f.write(TABLE)
        if evidence is not None:
            with open(os.path.join(directory, "XYZ.evidence.tsv"), "w", encoding="utf-8") as f:
                f.write(evidence)
        self.outputs = [os.path.join(directory, "XYZ" + kind)
                        for kind in ("ORG.DAT", "TES.DAT", "IDAT.DAT", "EVID.TSV")]

    def make(self):
        with contextlib.redirect_stdout(io.StringIO()) as printed:
            counts = make_data.make_group(self.table, *self.outputs)
        return counts, printed.getvalue()


class EvidenceRefusalTest(unittest.TestCase):
    CASES = [
        ("a species the table lacks", "C. gamma\tUrease\t(-)\tBook 1970\tno urease\n", "no species 'C. gamma'"),
        ("a test the table lacks", "A. alpha\tNitrate\t+\tBook 1970\tnitrate reduced\n", "no test 'Nitrate'"),
        ("a code the table does not hold", "A. alpha\tUrease\t-\tBook 1970\tno urease\n",
         "code '-' for A. alpha, Urease, but the table holds '(-)'"),
        ("evidence for an unknown value", "A. alpha\tGelatin\t?\tBook 1970\tnot tested\n", "is not known"),
        ("a row without its source", "A. alpha\tCatalase\t+\t\tcatalase positive\n", "needs its source"),
        ("a row without its evidence", "A. alpha\tCatalase\t+\tBook 1970\t\n", "needs its source and its evidence"),
        ("a row short of a column", "A. alpha\tCatalase\t+\tBook 1970\n", "4 columns, not 5"),
        ("a row given twice", "A. alpha\tCatalase\t+\tBook 1970\tcatalase positive\n", "the same row as line 2"),
    ]

    def test_refuses_rows_that_do_not_fit_the_table_and_writes_nothing(self):
        for what, row, message in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as directory:
                files = GroupFiles(directory, HEADER + "A. alpha\tCatalase\t+\tBook 1970\tcatalase positive\n" + row)
                with self.assertRaises(make_data.DataError) as refusal:
                    files.make()
                self.assertIn(message, str(refusal.exception))
                self.assertIn("XYZ.evidence.tsv:3", str(refusal.exception))
                self.assertFalse(any(os.path.exists(p) for p in files.outputs))

    def test_refuses_an_evidence_file_without_its_header(self):
        with tempfile.TemporaryDirectory() as directory:
            files = GroupFiles(directory, "A. alpha\tCatalase\t+\tBook 1970\tcatalase positive\n")
            with self.assertRaisesRegex(make_data.DataError, "first row must be species test code"):
                files.make()

    def test_the_command_reports_a_refusal_with_a_failing_status(self):
        with tempfile.TemporaryDirectory() as directory:
            files = GroupFiles(directory, HEADER + "A. alpha\tUrease\t+\tBook 1970\turease\n")
            with self.assertRaises(SystemExit) as end:
                make_data.main([files.table, *files.outputs])
            self.assertIn("make_data.py:", str(end.exception.code))


class ProvenanceTest(unittest.TestCase):
    def test_every_coded_value_is_sourced_or_recalled_and_unknowns_have_no_row(self):
        evidence = (HEADER + "# comments and empty lines are skipped\n\n"
                    "B. beta\tCatalase\tv\tBook 1970\tsome strains positive\n"
                    "B. beta\tCatalase\tv\tPaper 1980\tstrains differ\n"
                    "A. alpha\tUrease\t(-)\tPaper 1980\tmost strains negative\n")
        with tempfile.TemporaryDirectory() as directory:
            files = GroupFiles(directory, evidence)
            counts, printed = files.make()
            with open(files.outputs[3], encoding="utf-8") as f:
                rows = [line.rstrip("\n").split("\t") for line in f if not line.startswith("#")]
        self.assertEqual(counts, {"sourced": 2, "recalled": 2, "unknown": 2, "inferred": 0})
        self.assertIn("33.3 % sourced (2), 33.3 % recalled (2), 33.3 % unknown (2)", printed)
        self.assertEqual(rows, [
            ["species", "test", "code", "basis", "source", "evidence"],
            ["A. alpha", "Catalase", "+", "recalled", "", ""],
            ["A. alpha", "Urease", "(-)", "sourced", "Paper 1980", "most strains negative"],
            ["B. beta", "Catalase", "v", "sourced", "Book 1970", "some strains positive"],
            ["B. beta", "Catalase", "v", "sourced", "Paper 1980", "strains differ"],
            ["B. beta", "Urease", "-", "recalled", "", ""],
        ])

    def test_a_value_is_inferred_only_when_every_row_behind_it_follows_from_another_value(self):
        evidence = (HEADER + "A. alpha\tUrease\t(-)\tBook 1970\tgiven as Catalase, so not this one\n"
                    "B. beta\tUrease\t-\tBook 1970\tgiven as Catalase, so not this one\n"
                    "B. beta\tUrease\t-\tPaper 1980\tno urease\n")
        with tempfile.TemporaryDirectory() as directory:
            counts, printed = GroupFiles(directory, evidence).make()
        self.assertEqual((counts["sourced"], counts["inferred"]), (2, 1))
        self.assertIn("sourced 1 direct, 1 inferred", printed)

    def test_a_table_without_evidence_counts_every_coded_value_as_recalled(self):
        with tempfile.TemporaryDirectory() as directory:
            counts, _ = GroupFiles(directory).make()
        self.assertEqual(counts, {"sourced": 0, "recalled": 4, "unknown": 2, "inferred": 0})


class BundledFilesTest(unittest.TestCase):
    def test_the_files_under_data_are_those_the_tables_and_evidence_give(self):
        with tempfile.TemporaryDirectory() as directory, contextlib.redirect_stdout(io.StringIO()):
            make_data.make_all(directory)
            names = sorted(os.listdir(directory))
            self.assertEqual(len(names), 16)
            match, mismatch, errors = filecmp.cmpfiles(directory, os.path.join(ROOT, "data"), names, shallow=False)
        self.assertEqual(mismatch + errors, [], "run python3 tools/make_data.py --all")

    def test_a_refused_later_group_leaves_every_group_unwritten(self):
        with tempfile.TemporaryDirectory() as tables, tempfile.TemporaryDirectory() as out:
            for g in make_data.GROUPS:
                for kind in (".tsv", ".evidence.tsv"):
                    shutil.copy(os.path.join(ROOT, "data", "tables", g + kind), tables)
            with open(os.path.join(tables, make_data.GROUPS[-1] + ".evidence.tsv"), "a", encoding="utf-8") as f:
                f.write("No such species\tMotility\t-\tBook 1970\tnon-motile\n")
            with contextlib.redirect_stdout(io.StringIO()), self.assertRaisesRegex(make_data.DataError, "no species"):
                make_data.make_all(out, tables)
            self.assertEqual(os.listdir(out), [])


if __name__ == "__main__":
    unittest.main()
