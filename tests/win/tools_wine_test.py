"""paragond.exe and paragon.exe under Wine against the virtual printer built for this machine,
its terminal on COM5. The agent's and the tool's own tests run here with the programs started
under Wine; receipts are counted on the virtual printer's paper roll."""

import os
import signal
import subprocess
import tempfile
import unittest

import agent_fixture
from processes import DEADLINE

# wine-run.sh, Wine's loader and the build's prefix.
WINE_RUN = os.environ["PARAGON_WINE_RUN"].split(";")
PREFIX = WINE_RUN[2]
PORT = "COM5"
LINK = PREFIX + "-serial/" + PORT.lower()


def windows_path(path):
    """The path as Windows programs under Wine name it (drive Z: is the machine's root)."""
    return "Z:" + path.replace("/", "\\")


def put_on_port(terminal):
    """Points COM5 at the terminal. The prefix's registry names one stable link for COM5 (Wine
    rebuilds its device links from there), and that link is pointed anew for each printer."""
    os.makedirs(os.path.dirname(LINK), exist_ok=True)
    fresh = LINK + ".new"
    if os.path.lexists(fresh):
        os.unlink(fresh)
    os.symlink(terminal, fresh)
    os.replace(fresh, LINK)
    return PORT


def setUpModule():
    registry = os.path.join(PREFIX, "system.reg")
    entry = '"%s"="%s"' % (PORT, LINK)
    known = False
    if os.path.exists(registry):
        with open(registry, errors="replace") as f:
            known = entry in f.read()
    if not known:
        subprocess.run([*WINE_RUN, "reg", "add", r"HKLM\Software\Wine\Ports", "/v", PORT,
                        "/d", LINK, "/f"], check=True, stdout=subprocess.DEVNULL,
                       timeout=DEADLINE)
    device = os.path.join(PREFIX, "dosdevices", PORT.lower())
    if os.path.realpath(device) != os.path.realpath(LINK) or not os.path.islink(device):
        if os.path.lexists(device):
            os.unlink(device)
        os.symlink(LINK, device)


class WineLaunch(agent_fixture.Launch):
    # Wine hands SIGINT to the program as the console's Ctrl+C; SIGTERM would end it at once.
    stop_signal = signal.SIGINT

    def command(self):
        return [*WINE_RUN, agent_fixture.AGENT]

    def port(self, path):
        return put_on_port(path)

    def path(self, path):
        return windows_path(path)


agent_fixture.LAUNCH = WineLaunch()

# Imported once the launch is Wine's.
from agent_test import ExactlyOnceTest, PrintingTest  # noqa: E402
from cli_test import CliTest  # noqa: E402


class WineCliTest(CliTest):
    def run_cli(self, *args, stdin=None):
        args = [windows_path(a) if a.startswith("/") else a for a in args]
        return subprocess.run([*WINE_RUN, os.environ["PARAGON_CLI"], *args,
                               "--port", put_on_port(self.printer.port)],
                              input=stdin, capture_output=True, text=True, timeout=DEADLINE)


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
    (WineCliTest, "test_status_as_lines_and_as_json"),
    (WineCliTest, "test_receipt_prints_with_polish_letters_and_says_which_receipt_it_became"),
    (WineCliTest, "test_header_and_display"),  # Polish letters on the command line
    (TokenFileTest, "test_a_token_file_others_may_read_is_refused"),
]


def load_tests(loader, tests, pattern):
    return unittest.TestSuite(case(name) for case, name in CHOSEN)


if __name__ == "__main__":
    unittest.main(verbosity=2)
