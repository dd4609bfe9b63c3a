"""The package as a user gets it: `pip install ./python` into a fresh virtual environment (one
that sees none of the system's packages), offline, as the README says; imported from outside
the source tree; and the source left as it was."""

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
from importlib import metadata
import paragon
from paragon import Line, Printer
assert "site-packages" in paragon.__file__, paragon.__file__
assert metadata.version("paragon") == paragon.__version__
assert metadata.metadata("paragon")["License"] == "MIT"
assert "MIT License" in metadata.distribution("paragon").read_text("licenses/LICENSE")
with Printer(sys.argv[1]) as printer:
    result = printer.receipt([Line("Pierogi ruskie", 2, Decimal("9.50"), "A")],
                             cash=Decimal("20"))
print(result.number, result.total, result.change)
"""


def files(root: Path) -> set[str]:
    return {str(p.relative_to(root)) for p in root.rglob("*")}


def test_pip_install_into_a_fresh_venv(vprinter) -> None:
    if subprocess.run([sys.executable, "-c", "import ensurepip, venv"],
                      capture_output=True).returncode != 0:
        pytest.skip("python3-venv is not installed")
    with tempfile.TemporaryDirectory() as work:
        # A copy, whose files are compared before and after.
        source = Path(work, "python")
        shutil.copytree(SOURCE / "python", source, ignore=shutil.ignore_patterns("__pycache__"))
        shutil.copy(SOURCE / "LICENSE", work)  # the project's, at the top of the tree
        before = files(source)
        venv = Path(work, "venv")
        subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True, timeout=300)
        python = venv / "bin" / "python"
        # No index to reach: whatever pip would download would fail.
        environment = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
        environment.update(PIP_NO_INDEX="1", PIP_NO_CACHE_DIR="1")
        install = subprocess.run([str(python), "-m", "pip", "install", "./python"], cwd=work,
                                 env=environment, capture_output=True, text=True, timeout=300)
        assert install.returncode == 0, install.stdout + install.stderr
        assert files(source) == before, "the build left files in the source tree"
        run = subprocess.run([str(python), "-c", PROGRAM, vprinter.port], cwd=work,
                             env=environment, capture_output=True, text=True, timeout=120)
        assert run.returncode == 0, run.stderr
        number, total, change = run.stdout.split()
        assert (total, change) == ("19.00", "1.00")
    receipts = vprinter.receipts()
    assert len(receipts) == 1 and f"nr {int(number):04d}" in receipts[0]
    assert "Pierogi ruskie" in receipts[0]
