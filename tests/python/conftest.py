"""The virtual printer for the package's tests: a program on a pseudo-terminal, started for
each test in a directory of its own and ended, with its whole process group, after it."""

from __future__ import annotations

import os
import select
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import Iterator

import pytest

SOURCE = Path(__file__).resolve().parents[2]
# The package from the source tree, unless the test imports an installed one itself.
sys.path.insert(0, str(SOURCE / "python"))

DEADLINE = 30  # seconds; generous for a loaded machine


class VirtualPrinter:
    """paragon-vprinter with a link to its terminal and a paper roll file."""

    def __init__(self, *options: str) -> None:
        binary = os.environ.get("PARAGON_VPRINTER")
        if not binary:
            pytest.skip("PARAGON_VPRINTER is not set: run these tests through CTest")
        self._dir = tempfile.TemporaryDirectory()
        self.port = os.path.join(self._dir.name, "printer")
        self._paper = os.path.join(self._dir.name, "paper.txt")
        self._process = subprocess.Popen(
            [binary, "--link", self.port, "--paper", self._paper, *options],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            start_new_session=True)
        self._errors = b""
        end = time.monotonic() + DEADLINE
        while not os.path.exists(self.port):
            if self._process.poll() is not None or time.monotonic() > end:
                self.close()
                raise RuntimeError("the virtual printer did not start")
            time.sleep(0.02)

    def paper(self) -> str:
        """What it has printed so far, each document as it was cut."""
        if not os.path.exists(self._paper):
            return ""
        with open(self._paper, encoding="utf-8") as f:
            return f.read()

    def documents(self) -> list[str]:
        return [d for d in self.paper().split("~" * 40 + "\n") if d.strip()]

    def receipts(self) -> list[str]:
        """The fiscal receipts printed (not cancelled)."""
        return [d for d in self.documents()
                if "PARAGON FISKALNY" in d and "PARAGON ANULOWANY" not in d]

    def cancelled(self) -> list[str]:
        return [d for d in self.documents() if "PARAGON ANULOWANY" in d]

    def console(self, line: str) -> None:
        """A fault switch, as typed on its standard input; returns once it is applied."""
        assert self._process.stdin is not None and self._process.stderr is not None
        self._process.stdin.write((line + "\n").encode())
        self._process.stdin.flush()
        end = time.monotonic() + DEADLINE
        while True:
            lines = self._errors.split(b"\n")
            for i, said in enumerate(lines[:-1]):
                if said.decode() == "done: " + line:
                    self._errors = b"\n".join(lines[i + 1:])
                    return
                if said and not said.startswith(b"done: "):
                    raise AssertionError(f"the virtual printer refused {line!r}: {said!r}")
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError(f"the virtual printer did not take {line!r}")
            ready, _, _ = select.select([self._process.stderr], [], [], left)
            if ready:
                chunk = os.read(self._process.stderr.fileno(), 4096)
                if not chunk:
                    raise AssertionError("the virtual printer ended")
                self._errors += chunk

    def close(self) -> None:
        if self._process.poll() is None:
            os.killpg(self._process.pid, signal.SIGTERM)
            try:
                self._process.wait(timeout=DEADLINE)
            except subprocess.TimeoutExpired:
                os.killpg(self._process.pid, signal.SIGKILL)
                self._process.wait()
        for stream in (self._process.stdin, self._process.stderr):
            if stream is not None:
                stream.close()
        self._dir.cleanup()


@pytest.fixture
def vprinter() -> Iterator[VirtualPrinter]:
    device = VirtualPrinter("--clock", "2031-02-03 08:00:00")
    yield device
    device.close()


@pytest.fixture
def printer(vprinter: VirtualPrinter) -> Iterator[object]:
    from paragon import Printer
    with Printer(vprinter.port) as opened:
        yield opened
