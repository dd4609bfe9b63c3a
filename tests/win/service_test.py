"""The Windows service under Wine's service manager: installed, started, stopped while its work
finishes, and removed, through sc.exe and the program's own options.

The program under test (PARAGON_SERVICE_PROGRAM) takes --install-service, --uninstall-service and
the hidden --service as paragond does; run by the manager it logs each step of its work to
<state dir>\\work.log: "serving", then, once asked to stop, "finishing" and after --finish-ms
"finished"."""

import os
import shutil
import tempfile
import time
import unittest

from wine_service import (DEADLINE, PROGRAM_DATA_STATE, SERVICE, registered, service_status,
                          wait_for_state, windows_path, wine)

PROGRAM = os.environ["PARAGON_SERVICE_PROGRAM"]


def program(*arguments, cwd=None):
    return wine(windows_path(PROGRAM), *arguments, cwd=cwd)


def work_log(state_dir):
    try:
        with open(os.path.join(state_dir, "work.log")) as f:
            return f.read().split()
    except FileNotFoundError:
        return []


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
