"""paragon's Windows installer (paragon-VERSION-x64.msi) under Wine's msiexec: a silent install
with the printer's port registers and starts the service, which prints a receipt on the virtual
printer; a newer build installed over it keeps the state and the token; the removal stops and
removes the service and the programs and leaves the state, unless REMOVE_STATE=1.

PARAGON_MSI is the installer, PARAGON_MSI_NEWER the same programs as a newer version, each with
its product code in PARAGON_MSI_CODE and PARAGON_MSI_NEWER_CODE; PARAGOND is the build's
paragond.exe, PARAGON_VPRINTER the virtual printer built for this machine, OBJDUMP mingw's."""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

from wine_service import (DEADLINE, PREFIX, PROGRAM_DATA_STATE, SERVICE, put_on_port, registered,
                          service_status, wait_for_state, windows_path, wine)

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "agent"))
from agent_fixture import Client, fiscal_receipts, receipt  # noqa: E402
from virtual_printer import VirtualPrinter  # noqa: E402

MSI = os.environ["PARAGON_MSI"]
NEWER_MSI = os.environ["PARAGON_MSI_NEWER"]
CODES = [os.environ["PARAGON_MSI_CODE"], os.environ["PARAGON_MSI_NEWER_CODE"]]
AGENT = os.environ["PARAGOND"]
VPRINTER = os.environ["PARAGON_VPRINTER"]
OBJDUMP = os.environ["OBJDUMP"]
PORT = "COM13"  # service_manager takes COM4, the other Windows tests COM5 to COM12
INSTALLED = os.path.join(PREFIX, "drive_c", "Program Files", "paragon")
SHIPPED = ["paragon.exe", "paragond.exe", "paragon.dll", "paragon-pos.dll", "LICENSE.txt"]


def free_port():
    """An HTTP port for the service that nothing on the machine listens on now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def msiexec(*arguments):
    """msiexec's exit status; on a failure, its log is in the test's output."""
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "msi.log")
        status, said = wine("msiexec", *arguments, "/qn", "/l*v", windows_path(log))
        if status != 0 and os.path.exists(log):
            with open(log, "rb") as f:
                raw = f.read()
            # Windows writes the log in UTF-16, Wine in its code page.
            text = raw.decode("utf-16" if raw[:2] == b"\xff\xfe" else "utf-8", errors="replace")
            sys.stderr.write("msiexec %s: status %d\n%s\n%s\n" % (arguments, status, said, text))
        return status


def shortcut():
    """The Start menu's shortcut to the status page (Wine puts the machine's Start menu entries
    in the user's), as its bytes; None when there is none."""
    for menu in [os.path.join(PREFIX, "drive_c", "ProgramData")] + \
            [os.path.join(PREFIX, "drive_c", "users", u, "AppData", "Roaming")
             for u in os.listdir(os.path.join(PREFIX, "drive_c", "users"))]:
        path = os.path.join(menu, "Microsoft", "Windows", "Start Menu", "Programs",
                            "paragon status.lnk")
        if os.path.exists(path):
            with open(path, "rb") as f:
                return f.read()
    return None


def token():
    with open(os.path.join(PROGRAM_DATA_STATE, "token")) as f:
        return f.read()


class InstallerTest(unittest.TestCase):
    def setUp(self):
        self.remove_everything()
        self.addCleanup(self.remove_everything)
        self.printer = VirtualPrinter(VPRINTER)
        self.addCleanup(self.printer.close)
        put_on_port(PORT, self.printer.port)

    def remove_everything(self):
        """What an interrupted run (of this test or of service_manager) left: the products, the
        service, the state."""
        for code in CODES:
            wine("msiexec", "/x", code, "/qn")
        wine(windows_path(AGENT), "--uninstall-service")
        shutil.rmtree(PROGRAM_DATA_STATE, ignore_errors=True)

    def assert_serving(self, http_port, printed_before, name):
        """The service runs on the printer's port and prints a receipt."""
        wait_for_state("RUNNING")
        self.assertEqual(
            registered("ImagePath"),
            '"C:\\Program Files\\paragon\\paragond.exe" --service --port %s --http-port %d'
            % (PORT, http_port))
        client = Client(http_port, PROGRAM_DATA_STATE)
        job = client.submit("installer-%s" % name, receipt(name))
        client.wait_for_state(job["id"], "printed")
        self.assertEqual(len(fiscal_receipts(self.printer.paper())), printed_before + 1)

    def test_installed_upgraded_and_removed_keeping_the_state(self):
        http_port = free_port()
        status = msiexec("/i", windows_path(MSI), "PORT=" + PORT, "HTTP_PORT=%d" % http_port)
        self.assertEqual(status, 0)
        self.assertEqual(sorted(os.listdir(INSTALLED)), sorted(SHIPPED))
        for program in SHIPPED[:4]:
            sections = subprocess.run([OBJDUMP, "-h", os.path.join(INSTALLED, program)],
                                      capture_output=True, text=True, timeout=DEADLINE).stdout
            self.assertNotIn(".debug_", sections, program + " is stripped")
            self.assertIn(".gnu_debuglink", sections, program + " names its debug file")
        self.assertEqual(registered("Start"), "0x2", "starts with Windows")
        self.assert_serving(http_port, 0, "Chleb")
        link = shortcut()
        self.assertIsNotNone(link, "a Start menu entry")
        self.assertIn(("http://127.0.0.1:%d/" % http_port).encode("utf-16-le"), link)
        before = token()

        # A newer build over it, given nothing: the ports are the ones it was installed with.
        self.assertEqual(msiexec("/i", windows_path(NEWER_MSI)), 0)
        self.assertEqual(token(), before, "the token is kept")
        self.assertEqual(sorted(os.listdir(INSTALLED)), sorted(SHIPPED))
        self.assert_serving(http_port, 1, "Mleko")

        # Removed: the service and the programs go, the state stays.
        self.assertEqual(msiexec("/x", windows_path(NEWER_MSI)), 0)
        self.assertIsNone(service_status())
        self.assertIsNone(registered("ImagePath"))
        self.assertEqual(os.listdir(INSTALLED) if os.path.exists(INSTALLED) else [], [])
        self.assertIsNone(shortcut())
        self.assertEqual(token(), before, "the state stays")

        # Installed again it takes the same token; removed with REMOVE_STATE=1, the state goes.
        self.assertEqual(msiexec("/i", windows_path(MSI), "PORT=" + PORT,
                                 "HTTP_PORT=%d" % http_port), 0)
        self.assert_serving(http_port, 2, "Masło")
        self.assertEqual(token(), before)
        self.assertEqual(msiexec("/x", windows_path(MSI), "REMOVE_STATE=1"), 0)
        self.assertIsNone(service_status())
        self.assertFalse(os.path.exists(PROGRAM_DATA_STATE), "REMOVE_STATE=1 removes the state")

    def test_the_first_install_needs_the_port(self):
        self.assertNotEqual(msiexec("/i", windows_path(MSI)), 0)
        self.assertIsNone(service_status())
        self.assertFalse(os.path.exists(os.path.join(INSTALLED, "paragond.exe")))


if __name__ == "__main__":
    unittest.main()
