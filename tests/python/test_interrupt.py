"""Ctrl-C in the middle of a receipt: a program printing a receipt of 20 lines gets SIGINT after
its third line. The receipt is cancelled (or, had its end been sent, finished), the program
sees KeyboardInterrupt only once the engine is done, and its next receipt prints."""

from __future__ import annotations

import os
import re
import signal
import subprocess
import sys

from conftest import SOURCE, VirtualPrinter, wait_for_sale_lines
from processes import DEADLINE, end_process_group

PROGRAM = """
import sys
from paragon import Interrupted, Line, Printer
with Printer(sys.argv[1], log=sys.argv[2]) as printer:
    try:
        printer.receipt([Line(f"Towar {i}", 1, "1.00", "A") for i in range(20)])
        print("not interrupted", flush=True)
    except KeyboardInterrupt as interrupt:
        cause = interrupt.__cause__
        print("interrupted", type(cause).__name__, getattr(cause, "outcome", None), flush=True)
    print("next", printer.receipt([Line("Chleb", 1, "4.50", "B")]).number, flush=True)
"""


def test_ctrl_c_cancels_the_receipt_and_frees_the_port() -> None:
    # The printer takes its time over each answer, so that the receipt is still open when
    # the signal comes.
    with VirtualPrinter("--think-ms", "100") as device:
        environment = dict(os.environ, PYTHONPATH=str(SOURCE / "python"))
        program = subprocess.Popen([sys.executable, "-c", PROGRAM, device.port, device.log],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   env=environment, start_new_session=True)
        try:
            wait_for_sale_lines(device.log, 3)
            program.send_signal(signal.SIGINT)
            out, err = program.communicate(timeout=DEADLINE)
        finally:
            end_process_group(program)
        assert program.returncode == 0, err
        said = out.splitlines()
        assert said[0] in ("interrupted Interrupted not_printed", "interrupted NoneType None"), out
        cancelled, receipts = device.cancelled(), device.receipts()
        if said[0].endswith("not_printed"):
            # Stopped before its end: the printer shows it cancelled, with the lines it had.
            assert len(cancelled) == 1 and "Towar 2" in cancelled[0]
            assert "Towar 19" not in cancelled[0]
            assert len(receipts) == 1
        else:
            # Its end had been sent: it printed whole.
            assert cancelled == [] and len(receipts) == 2 and "Towar 19" in receipts[0]
        assert "Chleb" in receipts[-1] and re.fullmatch(r"next \d+", said[1]), out
