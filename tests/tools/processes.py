"""Ending what a test started: a program and every process it started, as one process group."""

import os
import signal
import subprocess
import time

# Generous: CI runs the sanitizer and Wine builds beside these tests on two cores.
DEADLINE = 120


def end_process_group(process, stop_signal=None, grace=DEADLINE):
    """Ends a program started with start_new_session=True together with its helpers.

    With stop_signal, the program is asked first and given `grace` seconds to end by itself;
    then whatever is left of its group is killed. Returns once the program has been waited for
    and no process of its group is left, or the deadline has passed (a clean-up never fails a
    test: a process that outlives the deadline is left to the system)."""
    if stop_signal is not None and process.poll() is None:
        process.send_signal(stop_signal)
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        process.wait(timeout=DEADLINE)
    except subprocess.TimeoutExpired:
        return
    # Its helpers, now orphans, are reaped by the system; wait until the group is empty.
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        try:
            os.killpg(process.pid, 0)
        except (ProcessLookupError, PermissionError):
            return
        time.sleep(0.02)
