"""paragond.exe and paragon.exe under Wine against the virtual printer built for this machine,
its terminal on COM5. The agent's and the tool's own tests run here with the programs started
under Wine; receipts are counted on the virtual printer's paper roll."""

import json
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest

import agent_fixture
from processes import DEADLINE, end_process_group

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
from broker_fixture import OFFICE, Broker, Office  # noqa: E402
from mqtt_test import sale  # noqa: E402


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


class PortsTest(WineCliTest):
    """`paragon.exe ports` under Wine: the COM port the tool's printer is on, listed from what
    Wine maps (its serial map, else the prefix's dosdevices), and named a printer by --probe."""

    def test_ports_lists_the_printers_com_port_and_probe_finds_the_printer(self):
        port = put_on_port(self.printer.port, TOOL_PORT)
        listed = run_windows(os.environ["PARAGON_CLI"], "ports", "--json")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        ports = {p["port"]: p for p in json.loads(listed.stdout)}
        self.assertIn(port, ports, listed.stdout)
        self.assertEqual(ports[port]["state"], "free", ports[port])

        started = time.monotonic()
        probed = run_windows(os.environ["PARAGON_CLI"], "ports", "--probe", "--json")
        took = time.monotonic() - started
        self.assertEqual(probed.returncode, 0, probed.stderr)
        probes = {p["port"]: p["probe"] for p in json.loads(probed.stdout)}
        self.assertEqual(probes[port], {"printer": True, "ready": True, "conditions": []})
        # Every other port is given up on within about a second or two: none hangs the list.
        self.assertLess(took, 10 + 2 * len(probes), probed.stdout)
        self.assertEqual(self.printer.documents(), [])

        table = run_windows(os.environ["PARAGON_CLI"], "ports", "--probe")
        self.assertEqual(table.returncode, 0, table.stderr)
        row = next(line for line in table.stdout.splitlines() if line.split()[0] == port)
        self.assertTrue(row.rstrip().endswith("printer: answers, ready"), table.stdout)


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


def run_windows(*command):
    return subprocess.run([*WINE_RUN, *command], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=DEADLINE)


def pe_header(machine):
    """The head of a program or DLL file built for `machine`: as far as a reader of its width
    looks, and a file the loader refuses as it refuses a DLL of the other width."""
    head = bytearray(0x200)
    head[0:2] = b"MZ"
    struct.pack_into("<I", head, 0x3C, 0x40)
    head[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<H", head, 0x44, machine)
    return bytes(head)


class SaysWhatGoesWrongTest(unittest.TestCase):
    """What stands in the Windows programs' way is said, with an exit status: no crash, no
    debugger, no silence."""

    def test_without_the_right_paragon_dll_the_programs_say_so_and_end(self):
        cases = [("missing", None, "paragon.dll is missing: it must lie beside"),
                 ("32-bit", pe_header(0x14C),
                  "paragon.dll is the 32-bit DLL; this program is 64-bit and needs the 64-bit")]
        for case, dll, reason in cases:
            with self.subTest(case), tempfile.TemporaryDirectory() as folder:
                # Copied without the DLL beside them, as to C:\Program Files by hand.
                cli = shutil.copy(os.environ["PARAGON_CLI"], folder)
                agent = shutil.copy(agent_fixture.AGENT, folder)
                if dll:
                    with open(os.path.join(folder, "paragon.dll"), "wb") as f:
                        f.write(dll)
                # The tool fails at its first call into the DLL, the agent before it listens.
                for command in ([cli, "status", "--port", "COM19"],
                                [agent, "--port", "COM19", "--http-port", "0", "--state-dir",
                                 windows_path(folder)]):
                    done = run_windows(*command)
                    self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                    self.assertIn(reason, done.stderr)
                    self.assertNotIn("nhandled exception", done.stdout + done.stderr)
                    self.assertNotIn("listening", done.stdout)
                version = run_windows(cli, "--version")
                self.assertEqual(version.returncode, 0, version.stderr)
                self.assertIn("(not loaded: ", version.stdout)
                self.assertIn(reason, version.stdout)

    def test_a_port_it_cannot_open_is_said_in_the_tools_words(self):
        # A port whose device is not there: its link points nowhere, as a printer's adapter
        # unplugged. (A port another program holds cannot be shown here: Wine lets a second
        # program open a COM port that the first opened for itself alone.)
        with tempfile.TemporaryDirectory() as scratch:
            unplugged = os.path.join(scratch, "unplugged")
            port = agent_fixture.LAUNCH.port(unplugged)
            tool = run_windows(os.environ["PARAGON_CLI"], "status", "--port", port)
            self.assertNotEqual(tool.returncode, 0, tool.stderr)
            words = tool.stderr.strip().removeprefix("paragon: ")
            # Wine opens a COM port whose link leads nowhere as the serial device of the same
            # number where the machine has one, a line with nothing behind it.
            self.assertRegex(words, r"^%s: (no such port|no device behind the port takes a "
                             r"serial line's settings)" % port)
            agent = agent_fixture.Agent(unplugged, scratch)
            try:
                log = os.path.join(scratch, "agent.log")
                agent_fixture.wait_for("the agent to say: " + words,
                                       lambda: "paragond: " + words in read(log))
                self.assertEqual(agent.request("GET", "/status")[1]["error"], words)
            finally:
                status = agent.stop()
            self.assertEqual(status, 0, read(os.path.join(scratch, "agent.log")))

    def test_an_http_port_in_use_is_said_with_the_systems_reason(self):
        with agent_fixture.AgentOnPrinter() as setup, tempfile.TemporaryDirectory() as state:
            second = run_windows(agent_fixture.AGENT, "--port", "COM19", "--http-port",
                                 str(setup.agent.port), "--state-dir", windows_path(state))
            self.assertEqual(second.returncode, 1, second.stdout + second.stderr)
            self.assertRegex(second.stderr,
                             r"paragond: cannot listen on 127\.0\.0\.1:%d: \S" % setup.agent.port)
            # Wine's table of listeners names no process: none is named, none made up.
            self.assertNotIn("(process 0)", second.stderr)

    def test_a_double_clicked_agent_explains_itself_and_waits_for_a_key(self):
        # A console of its own, as the Explorer gives a double-clicked program: Wine makes one on
        # the terminal it is started on. The console draws each space as a cursor move: the text
        # is compared without them.
        controller, terminal = pty.openpty()
        agent = subprocess.Popen([*WINE_RUN, agent_fixture.AGENT], stdin=terminal,
                                 stdout=terminal, stderr=terminal, start_new_session=True)
        os.close(terminal)
        try:
            shown = ""
            end = time.monotonic() + DEADLINE
            while "Pressakeytoclosethiswindow." not in shown:
                self.assertLess(time.monotonic(), end, "never asked for a key: " + shown)
                if select.select([controller], [], [], 1)[0]:
                    raw = os.read(controller, 4096).decode(errors="replace")
                    shown += re.sub(r"\s", "", re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", raw))
            for words in ["paragondistheprintagent", "paragond--portCOM3",
                          "paragond--install-service--portCOM3", "scstartparagond",
                          "%ProgramData%\\paragond"]:
                self.assertIn(words, shown)
            self.assertIsNone(agent.poll(), "closed without waiting for the key")
            os.write(controller, b"x")
            self.assertEqual(agent.wait(timeout=DEADLINE), 2)
        finally:
            end_process_group(agent)
            os.close(controller)


class BrokerLinkTest(unittest.TestCase):
    """The broker link of the Windows programs, with TLS, against mosquitto on this machine."""

    def test_a_job_from_the_office_prints_once_and_the_fleet_lists_the_printer(self):
        broker = Broker(tls=True)
        self.addCleanup(broker.close)
        office = Office(broker)
        self.addCleanup(office.close)
        # The files' paths as Windows programs name them.
        options = [windows_path(o) if o.startswith("/") else o for o in broker.agent_options()]
        with agent_fixture.AgentOnPrinter(agent_options=options) as setup:
            office.online("true")
            office.publish(sale("from-the-office", "Chleb"))
            office.result("from-the-office", "printed")
            login = [windows_path(o) if o.startswith("/") else o for o in broker.login(*OFFICE)]
            shown = run_windows(os.environ["PARAGON_CLI"], "fleet", *login, "--json")
            self.assertEqual(shown.returncode, 0, shown.stderr)
            self.assertEqual([(p["printer"], p["online"]) for p in json.loads(shown.stdout)],
                             [("till1", True)])
            self.assertEqual(agent_fixture.fiscal_receipts(setup.printer.paper()), [["Chleb"]])

    def test_tls_without_a_ca_file_is_refused_with_the_reason(self):
        # Windows keeps its certificate authorities where OpenSSL does not look.
        for command in ([os.environ["PARAGON_CLI"], "fleet"],
                        [agent_fixture.AGENT, "--port", "COM19", "--state-dir", "C:\\nowhere"]):
            done = run_windows(*command, "--mqtt-host", "127.0.0.1", "--mqtt-tls")
            self.assertNotEqual(done.returncode, 0, done.stdout)
            self.assertIn("needs the broker's CA file here (--mqtt-cafile)", done.stderr)


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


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
    (PortsTest, "test_ports_lists_the_printers_com_port_and_probe_finds_the_printer"),
    (TokenFileTest, "test_a_token_file_others_may_read_is_refused"),
    (SaysWhatGoesWrongTest, "test_without_the_right_paragon_dll_the_programs_say_so_and_end"),
    (SaysWhatGoesWrongTest, "test_a_port_it_cannot_open_is_said_in_the_tools_words"),
    (SaysWhatGoesWrongTest, "test_an_http_port_in_use_is_said_with_the_systems_reason"),
    (SaysWhatGoesWrongTest, "test_a_double_clicked_agent_explains_itself_and_waits_for_a_key"),
    (BrokerLinkTest, "test_a_job_from_the_office_prints_once_and_the_fleet_lists_the_printer"),
    (BrokerLinkTest, "test_tls_without_a_ca_file_is_refused_with_the_reason"),
]


def load_tests(loader, tests, pattern):
    # Before any test: most come from other modules, whose set-up this module's is not.
    prepare_ports()
    return unittest.TestSuite(case(name) for case, name in CHOSEN)


if __name__ == "__main__":
    unittest.main(verbosity=2)
