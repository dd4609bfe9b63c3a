"""The virtual printer for the package's tests: the suite's own (tests/tools), started for each
test in a directory of its own and ended, with its whole process group, after it."""

from __future__ import annotations

import os
import sys
import time
from pathlib import Path
from typing import Iterator

import pytest

SOURCE = Path(__file__).resolve().parents[2]
# The package from the source tree, unless the test imports an installed one itself.
sys.path.insert(0, str(SOURCE / "python"))
sys.path.insert(0, str(SOURCE / "tests" / "tools"))

import virtual_printer  # noqa: E402  (found through the path above)
from processes import DEADLINE  # noqa: E402


class VirtualPrinter(virtual_printer.VirtualPrinter):
    """paragon-vprinter as CTest built it; without it (pytest run by hand) the test is skipped."""

    def __init__(self, *options: str) -> None:
        binary = os.environ.get("PARAGON_VPRINTER")
        if not binary:
            pytest.skip("PARAGON_VPRINTER is not set: run these tests through CTest")
        super().__init__(binary, *options)
        self.log = os.path.join(os.path.dirname(self.port), "traffic.log")


def written(log: str) -> bytes:
    """The bytes the driver has written to the printer so far, from its traffic log: hex
    columns under each "Written:" heading."""
    if not os.path.exists(log):
        return b""
    out = bytearray()
    writing = False
    with open(log, encoding="latin-1") as f:
        for line in f:
            if line.startswith(("Written:", "Read:")):
                writing = line.startswith("Written:")
            elif writing and line.strip():
                out += bytes.fromhex(line[:48])
    return bytes(out)


def wait_for_sale_lines(log: str, count: int) -> None:
    """Returns once `count` sale lines ("$l") have been sent, as the traffic log shows."""
    end = time.monotonic() + DEADLINE
    while written(log).count(b"$l") < count:
        if time.monotonic() > end:
            raise AssertionError(f"{count} sale lines were not sent within {DEADLINE} s")
        time.sleep(0.01)


@pytest.fixture
def vprinter() -> Iterator[VirtualPrinter]:
    with VirtualPrinter("--clock", "2031-02-03 08:00:00") as device:
        yield device


@pytest.fixture
def printer(vprinter: VirtualPrinter) -> Iterator[object]:
    from paragon import Printer
    with Printer(vprinter.port) as opened:
        yield opened
