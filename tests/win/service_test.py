"""The Windows service under Wine's service manager: installed, started, stopped while its work
finishes, and removed, through sc.exe and the program's own options.

The program under test (PARAGON_SERVICE_PROGRAM) takes --install-service, --uninstall-service and
the hidden --service as paragond does; run by the manager it logs each step of its work to
<state dir>\\work.log: "serving", then, once asked to stop, "finishing" and after --finish-ms
"finished"."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
from processes import DEADLINE  # noqa: E402

WINE = [os.environ["PARAGON_WINE_RUN"], os.environ["PARAGON_WINE_LOADER"],
        os.environ["PARAGON_WINE_PREFIX"]]
PROGRAM = os.environ["PARAGON_SERVICE_PROGRAM"]
SERVICE = "paragond"
PROGRAM_DATA_STATE = os.path.join(os.environ["PARAGON_WINE_PREFIX"], "drive_c", "ProgramData",
                                  "paragond")


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def wine(*command, cwd=None):
    """(exit status, what it said on both outputs) of a Windows program run to its end."""
    done = subprocess.run(WINE + list(command), cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=DEADLINE)
    return done.returncode, (done.stdout + done.stderr).decode(errors="replace")


def program(*arguments, cwd=None):
    return wine(windows_path(PROGRAM), *arguments, cwd=cwd)


def service_status():
    """The service's (state name, checkpoint) as sc.exe tells it, or None when not installed."""
    status, said = wine("sc.exe", "query", SERVICE)
    if status != 0:
        return None
    state = re.search(r"STATE\s*:\s*\d+\s+(\w+)", said)
    checkpoint = re.search(r"CHECKPOINT\s*:\s*0x([0-9a-fA-F]+)", said)
    if not state or not checkpoint:
        raise AssertionError("sc query said: " + said)
    return state.group(1), int(checkpoint.group(1), 16)


def wait_for_state(wanted):
    end = time.monotonic() + DEADLINE
    while (status := service_status()) is None or status[0] != wanted:
        if time.monotonic() > end:
            raise AssertionError("the service is %s, never %s" % (status, wanted))
        time.sleep(0.1)


def work_log(state_dir):
    try:
        with open(os.path.join(state_dir, "work.log")) as f:
            return f.read().split()
    except FileNotFoundError:
        return []


def registered(value):
    """A value of the service's registry key, as reg.exe prints it."""
    status, said = wine("reg", "query", "HKLM\\System\\CurrentControlSet\\Services\\" + SERVICE,
                        "/v", value)
    match = re.search(r"%s\s+REG_\w+\s+(.*)" % value, said)
    return match.group(1).strip() if status == 0 and match else None


class ServiceTest(unittest.TestCase):
    def setUp(self):
        # Whatever an interrupted run left behind goes first; and so does this test's service.
        program("--uninstall-service")
        self.addCleanup(program, "--uninstall-service")

    def test_installed_started_stopped_after_its_work_finished_and_removed(self):
        # Made by the service at its start.
        shutil.rmtree(PROGRAM_DATA_STATE, ignore_errors=True)
        status, said = program("--install-service", "--finish-ms", "4000")
        self.assertEqual(status, 0, said)
        self.assertIn("installed the service paragond", said)
        self.assertEqual(registered("Start"), "0x2", "starts with Windows")
        self.assertRegex(registered("ImagePath"),
                         r"^Z:\\.*\\service_stand_in\.exe --service --finish-ms 4000$")
        status, said = program("--install-service")
        self.assertEqual(status, 1, said)
        self.assertIn("already installed", said)

        self.assertEqual(wine("sc.exe", "start", SERVICE)[0], 0)
        wait_for_state("RUNNING")
        # No --state-dir: the state lives in ProgramData, made there.
        self.assertEqual(work_log(PROGRAM_DATA_STATE), ["serving"])

        self.assertEqual(wine("sc.exe", "stop", SERVICE)[0], 0)
        pending = []
        end = time.monotonic() + DEADLINE
        while (status := service_status())[0] != "STOPPED":
            self.assertLess(time.monotonic(), end, "never stopped")
            self.assertEqual(status[0], "STOP_PENDING")
            pending.append((status[1], work_log(PROGRAM_DATA_STATE)))
        self.assertEqual(work_log(PROGRAM_DATA_STATE), ["serving", "finishing", "finished"],
                         "stopped only once the work had finished")
        self.assertTrue(all(log[-1] != "finished" for _, log in pending),
                        "pending while the work finished, not after")
        checkpoints = [checkpoint for checkpoint, _ in pending]
        self.assertEqual(checkpoints, sorted(checkpoints))
        self.assertGreater(len(set(checkpoints)), 1, "the checkpoint moved while it stopped")

        status, said = program("--uninstall-service")
        self.assertEqual(status, 0, said)
        self.assertIn("removed the service paragond", said)
        self.assertNotIn("stopped", said, "it was stopped already")
        self.assertIsNone(service_status())
        self.assertIsNone(registered("ImagePath"))

    def test_removing_a_running_service_stops_it_first_and_waits_for_its_work(self):
        with tempfile.TemporaryDirectory() as scratch:
            # A state directory with a space, given with a trailing backslash and relative to
            # where the install runs: the service must get the same directory back.
            state = os.path.join(scratch, "state dir")
            os.mkdir(state)
            status, said = program("--install-service", "--state-dir", "state dir\\",
                                   "--finish-ms", "1000", cwd=scratch)
            self.assertEqual(status, 0, said)
            self.assertIn('--state-dir "%s\\\\"' % windows_path(state), registered("ImagePath"))
            self.assertEqual(wine("sc.exe", "start", SERVICE)[0], 0)
            wait_for_state("RUNNING")
            self.assertEqual(work_log(state), ["serving"])

            status, said = program("--uninstall-service")
            self.assertEqual(status, 0, said)
            self.assertIn("stopped and removed the service paragond", said)
            self.assertEqual(work_log(state), ["serving", "finishing", "finished"])
            self.assertIsNone(service_status())

    def test_refusals_say_why(self):
        cases = [(["--uninstall-service"], 1, "not installed"),
                 (["--service"], 2, "--service is for the service manager")]
        for arguments, expected_status, reason in cases:
            with self.subTest(arguments):
                status, said = program(*arguments)
                self.assertEqual(status, expected_status, said)
                self.assertIn(reason, said)


if __name__ == "__main__":
    unittest.main()
