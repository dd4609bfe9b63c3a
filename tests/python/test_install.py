"""The package as a user gets it: pip-installed into a fresh virtual environment, offline, and
imported from outside the source tree."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

from conftest import SOURCE

PROGRAM = """
import sys
from decimal import Decimal
import paragon
from paragon import Line, Printer
assert "site-packages" in paragon.__file__, paragon.__file__
with Printer(sys.argv[1]) as printer:
    result = printer.receipt([Line("Pierogi ruskie", 2, Decimal("9.50"), "A")],
                             cash=Decimal("20"))
print(result.number, result.total, result.change)
"""


def test_pip_install_into_a_fresh_venv(vprinter) -> None:
    if subprocess.run([sys.executable, "-c", "import ensurepip, venv"],
                      capture_output=True).returncode != 0:
        pytest.skip("python3-venv is not installed")
    with tempfile.TemporaryDirectory() as work:
        # A copy, so that the build leaves nothing in the source tree.
        source = Path(work, "source")
        shutil.copytree(SOURCE / "python", source,
                        ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
        venv = Path(work, "venv")
        subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)],
                       check=True, timeout=300)
        python = venv / "bin" / "python"
        install = subprocess.run(
            [str(python), "-m", "pip", "install", "--no-index", "--no-build-isolation",
             "--no-cache-dir", str(source)], capture_output=True, text=True, timeout=300)
        assert install.returncode == 0, install.stdout + install.stderr
        environment = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
        run = subprocess.run([str(python), "-c", PROGRAM, vprinter.port], cwd=work,
                             env=environment, capture_output=True, text=True, timeout=120)
        assert run.returncode == 0, run.stderr
        number, total, change = run.stdout.split()
        assert (total, change) == ("19.00", "1.00")
    receipts = vprinter.receipts()
    assert len(receipts) == 1 and f"nr {int(number):04d}" in receipts[0]
    assert "Pierogi ruskie" in receipts[0]
