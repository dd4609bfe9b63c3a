"""The virtual printer as a program on a pseudo-terminal, for tests that run a tool against it."""

import os
import signal
import subprocess
import tempfile
import time


class VirtualPrinter:
    """Starts paragon-vprinter with a link to its terminal and a paper roll file; stops it."""

    def __init__(self, binary, *options):
        self._dir = tempfile.TemporaryDirectory()
        self._binary = binary
        self.port = os.path.join(self._dir.name, "printer")
        self._paper = os.path.join(self._dir.name, "paper.txt")
        self._start(options)

    def _start(self, options):
        self._process = subprocess.Popen(
            [self._binary, "--link", self.port, "--paper", self._paper, *options],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.exists(self.port):
            if self._process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the virtual printer did not start")
            time.sleep(0.02)

    def kill(self):
        """Gone at once, as a printer switched off: its terminal closes, its link stays behind
        pointing nowhere."""
        self._process.kill()
        self._process.wait(timeout=10)
        self._process.stdin.close()

    def start_again(self, *options):
        """A printer on the same link and paper roll after kill(), on a new terminal; its state
        starts from power-on."""
        if os.path.lexists(self.port):
            os.unlink(self.port)
        self._start(options)

    def paper(self):
        """What it has printed so far, each document as it was cut."""
        if not os.path.exists(self._paper):
            return ""
        with open(self._paper, encoding="utf-8") as f:
            return f.read()

    def console(self, line):
        """A fault switch, as typed on its standard input."""
        self._process.stdin.write((line + "\n").encode())
        self._process.stdin.flush()
        time.sleep(0.1)

    def close(self):
        if self._process.poll() is None:
            self._process.send_signal(signal.SIGTERM)
            self._process.wait(timeout=10)
        self._process.stdin.close()
        self._dir.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
