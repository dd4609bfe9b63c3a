"""The Python point-of-sale example prints its receipt on the virtual printer."""

import os
import subprocess
import sys
import unittest

from virtual_printer import VirtualPrinter


class PythonExampleTest(unittest.TestCase):
    def test_receipt_on_the_paper_roll(self):
        with VirtualPrinter(os.environ["PARAGON_VPRINTER"]) as printer:
            result = subprocess.run(
                [sys.executable, os.environ["PARAGON_PYTHON_EXAMPLE"], "--port", printer.port,
                 "--library", os.environ["PARAGON_LIBRARY"]],
                capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, 0, result.stderr)
            paper = printer.paper()
        self.assertIn("Chleb żytni", paper)
        self.assertIn("Śledź w oleju", paper)
        self.assertIn("10.90", paper)  # the total


if __name__ == "__main__":
    unittest.main()
