"""paragond.exe and paragon.exe under Wine against the virtual printer built for this machine,
its terminal on COM5. The agent's and the tool's own tests run here with the programs started
under Wine; receipts are counted on the virtual printer's paper roll."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

import agent_fixture
from processes import DEADLINE

# wine-run.sh, Wine's loader and the build's prefix.
WINE_RUN = os.environ["PARAGON_WINE_RUN"].split(";")
PREFIX = WINE_RUN[2]
LINKS = PREFIX + "-serial"
# The agents' printers, two at most at a time, and the tool's, on a port named as from COM10 on
# (which Windows opens only as \\.\COM12).
AGENT_PORTS = ["COM5", "COM6"]
TOOL_PORT = "COM12"


def windows_path(path):
    """The path as Windows programs under Wine name it (drive Z: is the machine's root)."""
    return "Z:" + path.replace("/", "\\")


def link(port):
    return os.path.join(LINKS, port.lower())


def put_on_port(terminal, port):
    """Points the COM port at the terminal: through a stable link per port, which the prefix's
    registry names (Wine rebuilds its device links from there when a session starts), and the
    device link made again here, as a session may have begun without it."""
    for path, target in [(link(port), terminal),
                         (os.path.join(PREFIX, "dosdevices", port.lower()), link(port))]:
        fresh = path + ".new"
        if os.path.lexists(fresh):
            os.unlink(fresh)
        os.symlink(target, fresh)
        os.replace(fresh, path)
    return port


def prepare_ports():
    # Every run: values added in a session whose server did not live to save them are gone.
    os.makedirs(LINKS, exist_ok=True)
    for port in AGENT_PORTS + [TOOL_PORT]:
        subprocess.run([*WINE_RUN, "reg", "add", r"HKLM\Software\Wine\Ports", "/v", port,
                        "/d", link(port), "/f"], check=True, stdout=subprocess.DEVNULL,
                       timeout=DEADLINE)


class WineLaunch(agent_fixture.Launch):
    # Wine hands SIGINT to the program as the console's Ctrl+C; SIGTERM would end it at once.
    stop_signal = signal.SIGINT

    def __init__(self):
        self._ports = {}  # the printers' terminals and their ports, the latest last

    def command(self):
        return [*WINE_RUN, agent_fixture.AGENT]

    def port(self, path):
        # A printer keeps its port (an agent started again finds it there); a new one takes the
        # port the latest printer does not have.
        if path not in self._ports:
            latest = list(self._ports.values())[-1:]
            self._ports[path] = next(p for p in AGENT_PORTS if p not in latest)
        return put_on_port(path, self._ports[path])

    def path(self, path):
        return windows_path(path)


agent_fixture.LAUNCH = WineLaunch()

# Imported once the launch is Wine's.
from agent_test import ExactlyOnceTest, PrintingTest, SeveralPrintersTest  # noqa: E402
from cli_test import CliTest  # noqa: E402
from resilience_test import EventIdsTest  # noqa: E402  (the streams' writer on Windows' sockets)


class WineCliTest(CliTest):
    def run_cli(self, *args, stdin=None):
        args = [windows_path(a) if a.startswith("/") else a for a in args]
        return subprocess.run([*WINE_RUN, os.environ["PARAGON_CLI"], *args,
                               "--port", put_on_port(self.printer.port, TOOL_PORT)],
                              input=stdin, capture_output=True, text=True, timeout=DEADLINE)


class PolishPathTest(WineCliTest):
    def test_a_receipt_file_in_a_folder_with_polish_letters(self):
        # As under a user named Łukasz: the program gets the path in UTF-8 and opens it so.
        with tempfile.TemporaryDirectory() as scratch:
            folder = os.path.join(scratch, "paragony-żółć")
            os.mkdir(folder)
            path = os.path.join(folder, "paragon.json")
            shutil.copy(os.environ["PARAGON_RECEIPT_EXAMPLE"], path)
            self.assertRegex(self.ok("receipt", path), r"^receipt \d+, total")
        self.assertEqual(len(self.printer.receipts()), 1)


class TokenFileTest(unittest.TestCase):
    def test_a_token_file_others_may_read_is_refused(self):
        # Written here, the file has no access list of Windows' own: Wine gives it one from its
        # mode, where "others" are everyone.
        for mode, accepted in [(0o600, True), (0o644, False)]:
            with self.subTest(mode=oct(mode)), tempfile.TemporaryDirectory() as state:
                token = "0123456789abcdef" * 4
                path = os.path.join(state, "token")
                with open(os.open(path, os.O_WRONLY | os.O_CREAT, mode), "w") as f:
                    f.write(token + "\n")
                os.chmod(path, mode)
                shown = subprocess.run([*agent_fixture.LAUNCH.command(), "--token",
                                        "--state-dir", windows_path(state)],
                                       capture_output=True, text=True, timeout=DEADLINE)
                if accepted:
                    self.assertEqual((shown.returncode, shown.stdout.strip()), (0, token),
                                     shown.stderr)
                else:
                    self.assertNotEqual(shown.returncode, 0)
                    self.assertNotIn(token, shown.stdout)
                    self.assertIn("readable by others", shown.stderr)


# Of the agent's and the tool's tests, those that show the Windows build at work; the Wine tests
# share one Wine server and run one at a time, so the rest stay with the Linux build.
CHOSEN = [
    (PrintingTest, "test_the_same_client_id_twice_is_one_job_and_one_receipt"),
    (ExactlyOnceTest, "test_a_lost_answer_is_settled_by_asking_the_printer"),
    (ExactlyOnceTest, "test_an_agent_killed_mid_receipt_settles_it_after_a_restart"),
    (SeveralPrintersTest, "test_a_configuration_file_gives_each_printer_its_own_agent"),
    (WineCliTest, "test_status_as_lines_and_as_json"),
    (WineCliTest, "test_receipt_prints_with_polish_letters_and_says_which_receipt_it_became"),
    (WineCliTest, "test_header_and_display"),  # Polish letters on the command line
    (PolishPathTest, "test_a_receipt_file_in_a_folder_with_polish_letters"),
    (TokenFileTest, "test_a_token_file_others_may_read_is_refused"),
]


def load_tests(loader, tests, pattern):
    # Before any test: most come from other modules, whose set-up this module's is not.
    prepare_ports()
    return unittest.TestSuite(case(name) for case, name in CHOSEN)


if __name__ == "__main__":
    unittest.main(verbosity=2)
