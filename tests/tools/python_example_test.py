"""The Python point-of-sale example prints its receipt on the virtual printer, and says in one
line, without a traceback, when the port is missing or the printer silent."""

import os
import subprocess
import sys
import unittest

from virtual_printer import VirtualPrinter


def run_example(port):
    return subprocess.run(
        [sys.executable, os.environ["PARAGON_PYTHON_EXAMPLE"], "--port", port,
         "--library", os.environ["PARAGON_POS_LIBRARY"]],
        capture_output=True, text=True, timeout=60)


class PythonExampleTest(unittest.TestCase):
    def test_receipt_on_the_paper_roll(self):
        with VirtualPrinter(os.environ["PARAGON_VPRINTER"]) as printer:
            result = run_example(printer.port)
            self.assertEqual(result.returncode, 0, result.stderr)
            paper = printer.paper()
        self.assertIn("Chleb żytni", paper)
        self.assertIn("Śledź w oleju", paper)
        self.assertIn("10.90", paper)  # the total
        self.assertRegex(result.stdout, r"^receipt \d+ printed: total 10.90, change 10.00\n$")

    def assert_one_line(self, result, expected):
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        self.assertNotIn("Traceback", result.stderr)
        self.assertIn(expected, result.stderr)

    def test_missing_port(self):
        self.assert_one_line(run_example("/nonexistent/port"),
                             "/nonexistent/port: no such device")

    def test_silent_printer(self):
        with VirtualPrinter(os.environ["PARAGON_VPRINTER"], "--fault", "silence 100") as printer:
            result = run_example(printer.port)
            self.assertEqual(printer.paper(), "")
        self.assert_one_line(result, "no answer from the printer")


if __name__ == "__main__":
    unittest.main()
