"""paragond.exe as a Windows service under Wine's service manager, printing on the virtual printer
through a COM port: installed, started, receipts posted from this machine over loopback printed
once, stopped only once the receipt at the printer is done, and removed; through sc.exe and the
program's own options.

PARAGOND is the Windows program, PARAGON_VPRINTER the virtual printer built for this machine."""

import os
import re
import shutil
import sys
import tempfile
import time
import unittest

from wine_service import (DEADLINE, PROGRAM_DATA_STATE, SERVICE, put_on_port, registered,
                          service_status, wait_for_state, windows_path, wine)

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "agent"))
from agent_fixture import Client, cancelled_receipts, fiscal_receipts, receipt  # noqa: E402
from virtual_printer import VirtualPrinter  # noqa: E402

AGENT = os.environ["PARAGOND"]
VPRINTER = os.environ["PARAGON_VPRINTER"]
PORT = "COM4"  # the other Windows tests take COM5 to COM12


def agent(*arguments, cwd=None):
    return wine(windows_path(AGENT), *arguments, cwd=cwd)


def start(state_dir):
    """Starts the service; a client of it once it runs, at the address its pairing page names."""
    page = os.path.join(state_dir, "printer.page.html")
    if os.path.exists(page):
        os.remove(page)  # the last start's, with another port
    status, said = wine("sc.exe", "start", SERVICE)
    if status != 0:
        raise AssertionError("sc start said: " + said)
    wait_for_state("RUNNING")
    with open(page) as f:
        port = int(re.search(r"http://127\.0\.0\.1:(\d+)/", f.read()).group(1))
    return Client(port, state_dir)


def wait_for_log(path, words):
    end = time.monotonic() + DEADLINE
    while True:
        said = ""
        if os.path.exists(path):
            with open(path, errors="replace") as f:
                said = f.read()
        if words in said:
            return said
        if time.monotonic() > end:
            raise AssertionError("the service's log never said %r; it said:\n%s" % (words, said))
        time.sleep(0.1)


class ServiceTest(unittest.TestCase):
    def setUp(self):
        # Whatever an interrupted run left behind goes first; and so does this test's service.
        agent("--uninstall-service")
        self.addCleanup(agent, "--uninstall-service")

    def start_printer(self, *options):
        self.printer = VirtualPrinter(VPRINTER, *options)
        self.addCleanup(self.printer.close)
        put_on_port(PORT, self.printer.port)

    def test_installed_it_prints_each_receipt_once_and_stops_once_the_one_printing_is_done(self):
        # A receipt of 40 lines takes seconds: long enough to stop the service while it prints.
        self.start_printer("--pace", "--think-ms", "100")
        # No --state-dir: the state is made in ProgramData.
        shutil.rmtree(PROGRAM_DATA_STATE, ignore_errors=True)
        status, said = agent("--install-service", "--port", PORT, "--http-port", "0")
        self.assertEqual(status, 0, said)
        self.assertIn("installed the service paragond", said)
        self.assertEqual(registered("Start"), "0x2", "starts with Windows")
        # In Polish for the shop, in English for whoever maintains the till.
        for words in ("paragony na drukarce fiskalnej", "Prints receipts on the fiscal printer"):
            self.assertIn(words, registered("Description"))
        self.assertRegex(registered("ImagePath"),
                         r"^Z:\\.*\\paragond\.exe --service --port %s --http-port 0$" % PORT)
        status, said = agent("--install-service", "--port", PORT)
        self.assertEqual(status, 1, said)
        self.assertIn("already installed", said)

        client = start(PROGRAM_DATA_STATE)
        job = client.submit("service-1", receipt("Chleb"))
        client.wait_for_state(job["id"], "printed")
        self.assertEqual(len(fiscal_receipts(self.printer.paper())), 1)

        lines = ["Towar %d" % i for i in range(40)]
        long_job = client.submit("service-2", receipt(*lines))
        client.wait_for_state(long_job["id"], "printing")
        self.assertEqual(wine("sc.exe", "stop", SERVICE)[0], 0)
        pending = []  # (checkpoint, receipts on the paper) while it stops
        end = time.monotonic() + DEADLINE
        while (status := service_status()) is None or status[0] != "STOPPED":
            self.assertLess(time.monotonic(), end, "never stopped")
            if status is None:
                continue  # not told this time: asked again
            self.assertEqual(status[0], "STOP_PENDING")
            pending.append((status[1], len(fiscal_receipts(self.printer.paper()))))
        # Stopped once the receipt was whole on the paper (the roll shows each document once it
        # is cut): not cut short, not cancelled.
        paper = self.printer.paper()
        self.assertEqual([len(r) for r in fiscal_receipts(paper)], [1, len(lines)])
        self.assertEqual(cancelled_receipts(paper), 0)
        self.assertIn(1, [printed for _, printed in pending],
                      "pending while the receipt was printed")
        checkpoints = [checkpoint for checkpoint, _ in pending]
        self.assertEqual(checkpoints, sorted(checkpoints))
        self.assertGreater(len(set(checkpoints)), 1, "the checkpoint moved while it stopped")

        client = start(PROGRAM_DATA_STATE)
        self.assertEqual(client.job(long_job["id"])["state"], "printed")
        self.assertEqual(len(fiscal_receipts(self.printer.paper())), 2, "nothing printed again")
        status, said = agent("--uninstall-service")
        self.assertEqual(status, 0, said)
        self.assertIn("stopped and removed the service paragond", said)
        self.assertIsNone(service_status())
        self.assertIsNone(registered("ImagePath"))

    def test_a_relative_state_directory_is_kept_as_the_same_directory(self):
        self.start_printer()
        with tempfile.TemporaryDirectory() as scratch:
            # With a space, a trailing backslash, and relative to where the install runs.
            state = os.path.join(scratch, "state dir")
            status, said = agent("--install-service", "--port", PORT, "--http-port", "0",
                                 "--state-dir", "state dir\\", cwd=scratch)
            self.assertEqual(status, 0, said)
            self.assertIn('--state-dir "%s\\\\"' % windows_path(state), registered("ImagePath"))
            client = start(state)
            job = client.submit("service-3", receipt("Mleko"))
            client.wait_for_state(job["id"], "printed")
            status, said = agent("--uninstall-service")
            self.assertEqual(status, 0, said)
            self.assertIsNone(service_status())

    def test_what_stands_in_the_way_of_a_start_is_in_the_log_and_the_exit_status(self):
        log = os.path.join(PROGRAM_DATA_STATE, "paragond.log")
        # An option refused and one it does not know end the start (a command line
        # with the second can only be made with sc.exe); a wrong port does not: the service
        # runs, tries it again and again, and says why.
        cases = [
            ("a refused option", ["--mqtt-host", "127.0.0.1"], "STOPPED",
             "a link to a broker needs the site's name (--mqtt-site)"),
            ("an unknown option", ["--no-such-option"], "STOPPED", "--no-such-option"),
            ("a missing port", ["--port", "COM19"], "RUNNING", "paragond: COM19: no such port"),
        ]
        for case, options, state, reason in cases:
            with self.subTest(case):
                agent("--uninstall-service")
                if os.path.exists(log):
                    os.remove(log)
                arguments = ["--http-port", "0"] + (options if "--port" in options
                                                    else ["--port", PORT] + options)
                if "--no-such-option" in options:
                    status, said = wine("sc.exe", "create", SERVICE, "binPath=",
                                        " ".join([windows_path(AGENT), "--service", *arguments]))
                else:
                    status, said = agent("--install-service", *arguments)
                self.assertEqual(status, 0, said)
                wine("sc.exe", "start", SERVICE)
                wait_for_log(log, reason)
                if state == "STOPPED":
                    wait_for_state("STOPPED")
                    said = wine("sc.exe", "query", SERVICE)[1]
                    self.assertRegex(said, r"SERVICE_EXIT_CODE\s*:\s*2\b", said)
                else:
                    self.assertEqual(service_status()[0], state)

    def test_refusals_say_why(self):
        cases = [(["--uninstall-service"], 1, "is not installed"),
                 (["--install-service"], 2, "needs the printer's --port"),
                 (["--service", "--port", PORT], 2, "--service is for the service manager")]
        for arguments, expected_status, reason in cases:
            with self.subTest(arguments):
                status, said = agent(*arguments)
                self.assertEqual(status, expected_status, said)
                self.assertIn(reason, said)
        self.assertIsNone(service_status())


if __name__ == "__main__":
    unittest.main()
