"""The virtual printer as a program on a pseudo-terminal, for tests that run a tool against it."""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

from processes import DEADLINE, end_process_group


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
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            start_new_session=True)
        # It answers every console line with one line on its standard error.
        self._said = []
        self._heard = threading.Condition()
        self._listener = threading.Thread(target=self._listen, args=(self._process,), daemon=True)
        self._listener.start()
        end = time.monotonic() + DEADLINE
        while not os.path.exists(self.port):
            if self._process.poll() is not None or time.monotonic() > end:
                self.close()
                raise RuntimeError("the virtual printer did not start")
            time.sleep(0.02)

    def _listen(self, process):
        for raw in process.stderr:
            line = raw.decode(errors="replace").rstrip("\n")
            sys.stderr.write("vprinter: " + line + "\n")
            with self._heard:
                self._said.append(line)
                self._heard.notify_all()
        with self._heard:
            self._said.append(None)  # the program ended
            self._heard.notify_all()

    def _end(self, stop_signal=None):
        end_process_group(self._process, stop_signal, grace=10)
        self._listener.join(timeout=DEADLINE)
        self._process.stdin.close()
        self._process.stderr.close()

    def kill(self):
        """Gone at once, as a printer switched off: its terminal closes, its link stays behind
        pointing nowhere."""
        self._end()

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

    def documents(self):
        """The documents on the paper roll, in the order they were cut."""
        return [d for d in self.paper().split("~" * 40 + "\n") if d.strip()]

    def receipts(self):
        """The fiscal receipts printed (not cancelled)."""
        return [d for d in self.documents()
                if "PARAGON FISKALNY" in d and "PARAGON ANULOWANY" not in d]

    def cancelled(self):
        return [d for d in self.documents() if "PARAGON ANULOWANY" in d]

    def console(self, line):
        """A fault switch, as typed on its standard input; returns once the printer has taken
        it, and fails when it refused it (a mistyped switch would leave a test without its
        fault)."""
        with self._heard:
            before = len(self._said)
        self._process.stdin.write((line + "\n").encode())
        self._process.stdin.flush()
        with self._heard:
            if not self._heard.wait_for(lambda: len(self._said) > before, timeout=DEADLINE):
                raise RuntimeError("the virtual printer did not take: " + line)
            answer = self._said[before]
        if answer is None:
            raise RuntimeError("the virtual printer ended before it took: " + line)
        if answer != "done: " + line:
            raise RuntimeError("the virtual printer refused %r: %s" % (line, answer))

    def close(self):
        self._end(signal.SIGTERM)
        self._dir.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
