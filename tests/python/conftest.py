"""The virtual printer for the package's tests: the suite's own (tests/tools), started for each
test in a directory of its own and ended, with its whole process group, after it."""

from __future__ import annotations

import os
import sys
from pathlib import Path
from typing import Iterator

import pytest

SOURCE = Path(__file__).resolve().parents[2]
# The package from the source tree, unless the test imports an installed one itself.
sys.path.insert(0, str(SOURCE / "python"))
sys.path.insert(0, str(SOURCE / "tests" / "tools"))

import virtual_printer  # noqa: E402  (found through the path above)


class VirtualPrinter(virtual_printer.VirtualPrinter):
    """paragon-vprinter as CTest built it; without it (pytest run by hand) the test is skipped."""

    def __init__(self, *options: str) -> None:
        binary = os.environ.get("PARAGON_VPRINTER")
        if not binary:
            pytest.skip("PARAGON_VPRINTER is not set: run these tests through CTest")
        super().__init__(binary, *options)


@pytest.fixture
def vprinter() -> Iterator[VirtualPrinter]:
    with VirtualPrinter("--clock", "2031-02-03 08:00:00") as device:
        yield device


@pytest.fixture
def printer(vprinter: VirtualPrinter) -> Iterator[object]:
    from paragon import Printer
    with Printer(vprinter.port) as opened:
        yield opened
