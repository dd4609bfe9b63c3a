"""The paragon command-line tool against the virtual printer on a pseudo-terminal."""

import fcntl
import json
import os
import re
import select
import signal
import subprocess
import tempfile
import termios
import time
import unittest

from virtual_printer import VirtualPrinter

CLI = os.environ["PARAGON_CLI"]
VPRINTER = os.environ["PARAGON_VPRINTER"]
RECEIPT = os.environ["PARAGON_RECEIPT_EXAMPLE"]


class CliTest(unittest.TestCase):
    def setUp(self):
        self.printer = VirtualPrinter(VPRINTER)
        self.addCleanup(lambda: self.printer.close())

    def run_cli(self, *args, stdin=None):
        return subprocess.run([CLI, *args, "--port", self.printer.port], input=stdin,
                              capture_output=True, text=True, timeout=60)

    def ok(self, *args, stdin=None):
        result = self.run_cli(*args, stdin=stdin)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def refused(self, *args, stdin=None, status=1):
        result = self.run_cli(*args, stdin=stdin)
        self.assertEqual(result.returncode, status, result.stdout + result.stderr)
        return result.stderr

    def test_status_as_lines_and_as_json(self):
        lines = self.ok("status")
        self.assertEqual(lines.splitlines()[0], "ready")
        self.assertIn("last command accepted", lines)
        self.assertIn("VAT rates: A 22.00 B 7.00 C 0.00 D -", lines)
        status = json.loads(self.ok("status", "--json"))
        self.assertIs(status["ready"], True)
        self.assertEqual(status["fiscal"]["generation"], "newer")
        self.assertEqual(status["fiscal"]["vat_rates"]["B"], "7.00")
        self.assertIsNone(status["fiscal"]["vat_rates"]["D"])
        self.assertIs(status["cash_register"]["receipt_open"], False)
        # Flags are booleans, numbers are numbers.
        self.assertIs(status["fiscal"]["fiscal_mode"], True)
        self.assertIs(status["printer"]["paper_out"], False)
        self.assertEqual(status["fiscal"]["error_mode"], 3)

    def test_paper_out_and_an_open_receipt_are_not_ready(self):
        self.printer.close()
        self.printer = VirtualPrinter(VPRINTER, "--fault", "paperout 0")
        self.ok("send", "$h", "1")  # the header needs no paper: a receipt is left open
        status = json.loads(self.ok("status", "--json"))
        self.assertIs(status["ready"], False)
        self.assertIn("paper_out", status["conditions"])
        self.assertIn("receipt_open", status["conditions"])
        self.assertIs(status["printer"]["paper_out"], True)
        lines = self.ok("status")
        self.assertEqual(lines.splitlines()[0], "NOT READY")
        self.assertIn("paper_out: the paper has run out", lines)
        # Nothing is sent to a printer that is not ready; the way out is named.
        error = self.refused("receipt", RECEIPT, status=5)
        self.assertIn("not ready (paper_out, receipt_open", error)
        self.assertIn("paragon recover", error)

    def test_a_printer_silent_for_a_moment_is_offline_not_an_older_one(self):
        # The newer status request goes unanswered once; asked the older request instead, the
        # newer printer would answer it and pass for an older one, whose receipts take no
        # payment forms or discounts.
        self.printer.close()
        self.printer = VirtualPrinter(VPRINTER, "--fault", "silence 1")
        result = self.run_cli("status", "--json")
        self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
        self.assertEqual(json.loads(result.stdout), {"ready": False, "conditions": ["offline"]})
        self.assertEqual(json.loads(self.ok("status", "--json"))["fiscal"]["generation"], "newer")

    def test_status_and_a_receipt_on_the_older_printer(self):
        self.printer.close()
        self.printer = VirtualPrinter(VPRINTER, "--generation", "old")
        status = json.loads(self.ok("status", "--json"))
        self.assertEqual(status["fiscal"]["generation"], "older")
        self.assertEqual(status["fiscal"]["vat_rates"], {"A": "22.00", "B": "7.00", "C": "0.00"})
        # Its sale line has no discount field: the line is sent without one.
        self.assertIn("receipt 1, total", self.ok("receipt", RECEIPT))
        self.assertNotIn("ANULOWANY", self.printer.paper())

    def test_clock_set_and_read(self):
        self.ok("clock", "--set", "2031-02-03 04:05:06")
        self.assertTrue(self.ok("clock").startswith("2031-02-03 04:05:"))
        self.assertIn("no time of the form", self.refused("clock", "--set", "tomorrow", status=2))

    def test_vat_set_and_read(self):
        self.ok("vat", "--set", "23.00", "8.00", "5.00")
        self.assertEqual(self.ok("vat").splitlines()[:3], ["A 23.00", "B 8.00", "C 5.00"])

    def test_receipt_prints_with_polish_letters_and_says_which_receipt_it_became(self):
        self.ok("receipt", RECEIPT)
        paper = self.printer.paper()
        self.assertIn("Chleb żytni", paper)
        self.assertIn("Śledź w oleju", paper)
        receipt = {"lines": [{"name": "Masło", "quantity": "2", "price": "7.25", "vat": "A"},
                             {"name": "Bułka", "quantity": "3", "price": "0.70", "vat": "B"}],
                   "cash": "20.00"}
        said = self.ok("receipt", "-", stdin=json.dumps(receipt))
        number = int(re.findall(r"^#(\d+)", self.printer.paper(), re.M)[-1])
        self.assertEqual(said, "receipt %d, total 16.60, change 3.40\n" % number)
        self.ok("clock", "--set", "2031-02-03 04:05:06")
        result = json.loads(self.ok("receipt", "-", "--json", stdin=json.dumps(receipt)))
        self.assertEqual(result["receipt_number"], number + 1)
        self.assertEqual(int(re.findall(r"^#(\d+)", self.printer.paper(), re.M)[-1]), number + 1)
        self.assertEqual((result["total"], result["change"]), ("16.60", "3.40"))
        self.assertEqual(result["vat_totals"], {"A": "14.50", "B": "2.10"})
        self.assertRegex(result["printed_at"], r"^2031-02-03T04:0\d:\d\d$")

    def test_receipt_with_a_payment_form(self):
        receipt = {"lines": [{"name": "Masło", "quantity": "2", "price": "7.25", "vat": "A"}],
                   "cash": "10.00", "payments": [{"form": 2, "name": "Karta", "amount": "4.50"}]}
        self.ok("receipt", "-", stdin=json.dumps(receipt))
        self.assertIn("Masło", self.printer.paper())
        self.assertIn("Karta", self.printer.paper())

    def test_refused_receipt_gives_the_polish_text_and_is_cancelled(self):
        # The printer refuses the second line with its error 18, though its rate is defined.
        self.printer.console("fail $l 18")
        receipt = {"lines": [{"name": "Chleb", "quantity": "1", "price": "4.50", "vat": "A"},
                             {"name": "Sól", "quantity": "1", "price": "1.00", "vat": "B"}]}
        error = self.refused("receipt", "-", stdin=json.dumps(receipt), status=5)
        self.assertIn("line 1", error)
        self.assertIn("error 18: Błędne oznaczenie stawki PTU", error)
        self.assertIn("the receipt was cancelled", error)
        self.assertFalse(json.loads(self.ok("status", "--json"))["cash_register"]["receipt_open"])

    def test_a_failed_cancel_is_told_and_recover_clears_the_open_receipt(self):
        self.printer.console("fail $e 9")  # the end and the cancel alike
        error = self.refused("receipt", RECEIPT, status=5)
        self.assertIn("ending the receipt", error)
        self.assertIn("the receipt stays open: the printer did not take the cancel", error)
        self.assertIn("paragon recover --port " + self.printer.port, error)
        self.assertNotIn("was cancelled", error)
        self.assertIn("receipt_open", json.loads(self.ok("status", "--json"))["conditions"])
        # While the printer still refuses, recover says so and leaves it open.
        self.assertIn("still open", self.refused("recover", status=5))
        self.printer.console("unfail $e")
        said = self.ok("recover")
        self.assertIn("found: not ready (conditions: receipt_open", said)
        self.assertIn("done: cancelled the open receipt", said)
        self.assertEqual(self.printer.paper().count("PARAGON ANULOWANY"), 1)
        said = self.ok("recover")
        self.assertIn("done: no receipt was open, nothing to cancel", said)
        self.assertTrue(said.endswith("now: ready\n"))
        self.assertEqual(self.printer.paper().count("PARAGON ANULOWANY"), 1)

    def test_what_the_printer_would_refuse_is_refused_before_the_receipt_opens(self):
        # (the line, where the refusal points) each one past the printer's limit
        cases = [({"name": "N" * 41}, "lines[0].name"),
                 ({"name": "Cola \U0001F600"}, "U+1F600"),
                 ({"vat": "D"}, "lines[0].vat: the printer has no rate for D"),
                 ({"quantity": "2", "price": "500000.00"}, "lines[0]: quantity x price")]
        for change, where in cases:
            with self.subTest(where):
                line = dict({"name": "X", "quantity": "1", "price": "1.00", "vat": "A"}, **change)
                error = self.refused("receipt", "-", stdin=json.dumps({"lines": [line]}))
                self.assertIn(where, error)
        self.assertNotIn("PARAGON", self.printer.paper(), "nothing printed, nothing cancelled")

    def test_receipt_says_how_its_texts_print(self):
        receipt = {"lines": [{"name": "Kid\u2019s cola", "quantity": "1", "price": "4.50",
                              "vat": "A"}],
                   "cashier": {"name": "Zo\u00eb"}, "footer": ["Do zobaczenia \u2013 jutro"]}
        said = self.ok("receipt", "-", stdin=json.dumps(receipt))
        self.assertIn("line 1 prints as \"Kid's cola\"\n", said)
        self.assertIn("the cashier's name prints as \"Zoe\"\n", said)
        self.assertIn("footer line 1 prints as \"Do zobaczenia - jutro\"\n", said)
        paper = self.printer.paper()
        for printed in ("Kid's cola", "Kasjer Zoe", "Do zobaczenia - jutro"):
            self.assertIn(printed, paper)

    def test_malformed_receipts_are_refused_before_printing(self):
        cases = [("{", "not valid JSON"),
                 ('{"lines": []}', "lines"),
                 ('{"lines": [{"name": "X", "quantity": "1", "price": 4.5, "vat": "A"}]}',
                  "lines[0].price"),
                 ('{"lines": [{"name": "X", "quantity": "1", "price": "4.505", "vat": "A"}]}',
                  "lines[0].price"),
                 ('{"lines": [{"name": "X", "quantity": "1", "price": "1.00", "vat": "H"}]}',
                  "lines[0].vat"),
                 ('{"lines": [{"name": "X", "quantity": "1", "price": "1.00", "vat": "A"}],'
                  ' "cash": "0.50"}', "cash"),
                 ('{"lines": [{"name": "X", "quantity": "1", "price": "1.00", "vat": "A"}],'
                  ' "tip": "1"}', "tip")]
        for text, where in cases:
            with self.subTest(text=text):
                self.assertIn(where, self.refused("receipt", "-", stdin=text))
        self.assertEqual(self.printer.paper(), "")

    def test_reports_and_cash(self):
        self.ok("cash", "in", "100.00")
        self.ok("cash", "out", "30.5")
        self.assertIn("error 32", self.refused("cash", "out", "1000.00", status=5))
        self.assertIn("no amount", self.refused("cash", "in", "12,50", status=2))
        self.ok("report", "daily")
        self.ok("report", "cash")
        self.ok("report", "periodic", "--from", "2020-01-01", "--to", "2020-12-31")
        self.assertIn("Gotówka w kasie                    69.50", self.printer.paper())

    def test_header_and_display(self):
        self.ok("header", "Sklep Żabka\nul. Długa 1")
        self.ok("display", "Dzień dobry")
        self.ok("display", "--clear")
        paper = self.printer.paper()
        self.assertIn("wyświetlacz: Dzień dobry", paper)
        self.assertIn("wyświetlacz: (pusty)", paper)

    def test_send_by_code(self):
        self.assertEqual(self.ok("send", "#v"), "VIRTUAL\n2.01\naccepted\n")
        self.assertIn("status 1:", self.ok("send", "#s", "23"))
        self.assertIn("error 15: Błąd w dodatkowych liniach nagłówka",
                      self.refused("send", "$f", "", status=5))
        self.assertIn("argument 0 is out of range", self.refused("send", "#e", "9"))
        self.assertIn("unknown code", self.refused("send", "$q", status=2))

    def test_traffic_log(self):
        with tempfile.TemporaryDirectory() as directory:
            log = os.path.join(directory, "traffic.log")
            self.ok("clock", "--log", log)
            with open(log, encoding="latin-1") as f:
                self.assertIn("Written:", f.read())

    def test_version_names_the_tool_and_the_library(self):
        result = subprocess.run([CLI, "--version"], capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"^paragon \d+\.\d+\.\d+\n")
        self.assertRegex(result.stdout, r"library \d+\.\d+\.\d+ \(loaded from .*libparagon")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text + "\n")


def link(path, target):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    os.symlink(target, path)


class FakeSerialTree:
    """A sysfs and a /dev of a machine's serial ports, in a temporary folder, laid out as Linux
    lays them out, each device node a link to a pseudo-terminal: `paragon ports` reads them with
    PARAGON_SYSFS_ROOT and PARAGON_DEV_ROOT."""

    USB_DEVICE = "devices/pci0000:00/0000:00:14.0/usb1/1-2"
    ACM_DEVICE = "devices/pci0000:00/0000:00:14.0/usb1/1-3"

    def __init__(self, root):
        self.sysfs = os.path.join(root, "sys")
        self.dev = os.path.join(root, "dev")
        os.makedirs(os.path.join(self.sysfs, "class", "tty"))
        os.makedirs(self.dev)

    def env(self):
        return dict(os.environ, PARAGON_SYSFS_ROOT=self.sysfs, PARAGON_DEV_ROOT=self.dev)

    def tty(self, name, device_dir, driver, terminal, uart_type=None):
        """/sys/class/tty/NAME as the kernel shows a tty whose device is DEVICE_DIR (relative to
        the sysfs root; None: a virtual one), bound to DRIVER; /dev/NAME leads to TERMINAL."""
        sysfs = self.sysfs
        if device_dir is None:
            tty_dir = os.path.join("devices", "virtual", "tty", name)
        else:
            tty_dir = os.path.join(device_dir, "tty", name)
            link(os.path.join(sysfs, tty_dir, "device"), "../../")
            os.makedirs(os.path.join(sysfs, "bus", "drivers", driver), exist_ok=True)
            link(os.path.join(sysfs, device_dir, "driver"),
                 os.path.relpath(os.path.join(sysfs, "bus", "drivers", driver),
                                 os.path.join(sysfs, device_dir)))
        os.makedirs(os.path.join(sysfs, tty_dir), exist_ok=True)
        if uart_type is not None:
            write(os.path.join(sysfs, tty_dir, "type"), str(uart_type))
        link(os.path.join(sysfs, "class", "tty", name), os.path.join("../..", tty_dir))
        link(os.path.join(self.dev, name), terminal)

    def usb(self, device_dir, vendor, product_id, manufacturer, product, serial):
        for name, value in [("idVendor", vendor), ("idProduct", product_id),
                            ("manufacturer", manufacturer), ("product", product),
                            ("serial", serial)]:
            write(os.path.join(self.sysfs, device_dir, name), value)

    def by_id(self, name, port):
        link(os.path.join(self.dev, "serial", "by-id", name), "../../" + port)


class PortsTest(unittest.TestCase):
    """`paragon ports` on a fake sysfs and /dev: a USB adapter (by-id name, ids and strings) with
    the virtual printer behind it, a legacy ttyS without a UART (left out), a serial port with
    nothing behind it, and a USB modem another program holds."""

    def setUp(self):
        self.printer = VirtualPrinter(VPRINTER)
        self.addCleanup(self.printer.close)
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.tree = tree = FakeSerialTree(scratch.name)
        # Terminals with nobody answering on their other side.
        silent = self.terminal()
        held = self.terminal()
        self.held = os.open(held, os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, self.held)
        fcntl.flock(self.held, fcntl.LOCK_EX | fcntl.LOCK_NB)  # as the library locks a line

        adapter = tree.USB_DEVICE + "/1-2:1.0/ttyUSB0"
        tree.usb(tree.USB_DEVICE, "0403", "6001", "FTDI", "FT232R USB UART", "A10K5Z3Q")
        tree.tty("ttyUSB0", adapter, "ftdi_sio", os.path.realpath(self.printer.port))
        self.by_id = "usb-FTDI_FT232R_USB_UART_A10K5Z3Q-if00-port0"
        tree.by_id(self.by_id, "ttyUSB0")
        tree.usb(tree.ACM_DEVICE, "2341", "0043", "Arduino (www.arduino.cc)", "Uno", "7563")
        tree.tty("ttyACM0", tree.ACM_DEVICE + "/1-3:1.0", "cdc_acm", held)
        tree.tty("ttyS0", "devices/pnp0/00:01", "serial", silent, uart_type=4)
        tree.tty("ttyS1", "devices/platform/serial8250", "serial8250", silent, uart_type=0)
        tree.tty("tty5", None, None, silent)  # a virtual console: no device behind it

    def terminal(self):
        controller, terminal = os.openpty()
        self.addCleanup(os.close, controller)
        self.addCleanup(os.close, terminal)
        return os.ttyname(terminal)

    def ports(self, *args):
        started = time.monotonic()
        result = subprocess.run([CLI, "ports", *args], capture_output=True, text=True,
                                timeout=60, env=self.tree.env())
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout, time.monotonic() - started

    def path(self, name):
        return os.path.join(self.tree.dev, name)

    def test_the_ports_with_their_names_ids_and_whether_they_are_free(self):
        listed = json.loads(self.ports("--json")[0])
        self.assertEqual([p["port"] for p in listed],
                         [self.path("ttyACM0"), self.path("ttyS0"), self.path("ttyUSB0")])
        acm, serial, usb = listed
        self.assertEqual(usb["by_id"], [os.path.join(self.tree.dev, "serial", "by-id",
                                                     self.by_id)])
        self.assertEqual(usb["usb"], {"vendor_id": "0403", "product_id": "6001",
                                      "manufacturer": "FTDI", "product": "FT232R USB UART",
                                      "serial": "A10K5Z3Q"})
        self.assertEqual(usb["device"], "ftdi_sio")
        self.assertEqual((usb["state"], usb["why"]), ("free", None))
        self.assertNotIn("probe", usb)
        self.assertEqual((serial["usb"], serial["by_id"], serial["state"]), (None, [], "free"))
        self.assertEqual(acm["usb"]["vendor_id"], "2341")
        self.assertEqual(acm["device"], "cdc_acm")
        self.assertEqual(acm["state"], "in_use")
        self.assertIn("(process %d)" % os.getpid(), acm["why"])

        table = self.ports()[0].splitlines()
        self.assertEqual(table[0].split(), ["port", "name", "device", "usb", "state"])
        row = next(line for line in table if line.startswith(self.path("ttyUSB0")))
        self.assertIn(self.by_id, row)
        self.assertIn("0403:6001 FTDI FT232R USB UART (A10K5Z3Q)", row)
        self.assertTrue(row.endswith("free"), row)
        row = next(line for line in table if line.startswith(self.path("ttyACM0")))
        self.assertIn("in use by", row)

    def test_probe_names_the_printer_and_gives_up_soon_on_a_silent_port(self):
        output, took = self.ports("--probe", "--json")
        probes = {p["port"]: p["probe"] for p in json.loads(output)}
        self.assertEqual(probes[self.path("ttyUSB0")],
                         {"printer": True, "ready": True, "conditions": []})
        self.assertEqual(probes[self.path("ttyS0")], {"printer": False, "why": "no answer"})
        self.assertIsNone(probes[self.path("ttyACM0")])  # held: not probed
        # A port with nothing behind it is given up after the status query's second.
        self.assertLess(took, 10)
        # The printer printed nothing.
        self.assertEqual(self.printer.documents(), [])

        table = self.ports("--probe")[0].splitlines()
        self.assertEqual(table[0].split()[-1], "printer")
        rows = {line.split()[0]: line for line in table[1:]}
        self.assertTrue(rows[self.path("ttyUSB0")].endswith("printer: answers, ready"))
        self.assertTrue(rows[self.path("ttyS0")].endswith("no answer"))
        self.assertTrue(rows[self.path("ttyACM0")].endswith("not probed"))

    def test_this_machines_own_ports_are_listed_without_failing(self):
        result = subprocess.run([CLI, "ports", "--json"], capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        for port in json.loads(result.stdout):
            self.assertIn(port["state"], ["free", "in_use", "no_access", "unusable"])


class ExitStatusTest(unittest.TestCase):
    """Each exit status from its real cause."""

    def run_cli(self, port, *args, stdin=None):
        return subprocess.run([CLI, *args, "--port", port], input=stdin, capture_output=True,
                              text=True, timeout=60)

    def expect(self, status, result, *words):
        self.assertEqual(result.returncode, status, result.stdout + result.stderr)
        for word in words:
            self.assertIn(word, result.stderr)

    def test_usage(self):
        self.expect(2, subprocess.run([CLI, "receipt", "--port", "x"], capture_output=True,
                                      text=True, timeout=30), "FILE is required")
        self.expect(2, subprocess.run([CLI, "status", "--port", "x", "--wait", "-1"],
                                      capture_output=True, text=True, timeout=30), "--wait")

    def test_a_missing_port(self):
        self.expect(3, self.run_cli("/nonexistent/ttyUSB9", "status"),
                    "/nonexistent/ttyUSB9: no such device")

    def test_a_port_held_by_another_program(self):
        with VirtualPrinter(VPRINTER) as printer:
            # Held as this library holds a port: exclusive, and locked.
            held = os.open(printer.port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
            try:
                fcntl.ioctl(held, termios.TIOCEXCL)
                fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
                self.expect(3, self.run_cli(printer.port, "status"),
                            "in use by", "(process %d)" % os.getpid())
            finally:
                os.close(held)
            self.assertEqual(self.run_cli(printer.port, "status").returncode, 0)

    def test_a_silent_printer_is_found_before_a_long_command(self):
        # A terminal nobody answers on: the printer is off. A daily report would wait 100 s for
        # its answer; the status query first gives up within about two seconds.
        controller, line = os.openpty()
        try:
            self.expect(4, self.run_cli(os.ttyname(line), "report", "daily"),
                        "does not answer a status query")
            status = self.run_cli(os.ttyname(line), "status", "--json")
            self.expect(4, status, "offline")
            self.assertEqual(json.loads(status.stdout), {"ready": False, "conditions": ["offline"]})
        finally:
            os.close(line)
            os.close(controller)

    def test_a_refusal(self):
        with VirtualPrinter(VPRINTER, "--fault", "fail $l 18") as printer:
            self.expect(5, self.run_cli(printer.port, "receipt", RECEIPT),
                        "refused $l with error 18", "the receipt was cancelled")

    def test_a_lost_answer_after_the_receipts_end_is_settled_from_the_printers_totals(self):
        with VirtualPrinter(VPRINTER, "--fault", "noanswer $e") as printer:
            result = self.run_cli(printer.port, "receipt", RECEIPT)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("receipt 1, total 18.38", result.stdout)
            self.assertIn("settled: the printer booked it", result.stdout)
            self.assertEqual(printer.paper().count("PARAGON ANULOWANY"), 0)
            self.assertEqual(printer.paper().count("Chleb żytni"), 1)

    def test_anything_else(self):
        with VirtualPrinter(VPRINTER) as printer:
            self.expect(1, self.run_cli(printer.port, "receipt", "-", stdin="{"), "not valid JSON")


class TerminalTest(unittest.TestCase):
    """The tool on a terminal of its own (a pseudo-terminal as its controlling terminal), where
    it shows its progress display and the library would ask its question."""

    def on_terminal(self, *args, deadline=60):
        """(exit status, everything the tool wrote on its terminal)."""
        controller, line = os.openpty()
        process = subprocess.Popen(
            [CLI, *args], stdin=line, stdout=line, stderr=line, start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(line)
        output = b""
        end = time.monotonic() + deadline
        try:
            while time.monotonic() < end:
                if select.select([controller], [], [], 1)[0]:
                    try:
                        chunk = os.read(controller, 4096)
                    except OSError:  # the terminal's last user has gone
                        chunk = b""
                    if not chunk:
                        break
                    output += chunk
            return process.wait(timeout=max(1, end - time.monotonic())), output.decode(
                errors="replace")
        finally:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            os.close(controller)

    def test_a_failure_behind_the_progress_display_ends_the_tool_in_words(self):
        with VirtualPrinter(VPRINTER) as printer:
            status, output = self.on_terminal("report", "periodic", "--port", printer.port)
            self.assertEqual(status, 2, output)
            self.assertIn("--from and --to", output)
            self.assertNotIn("terminate", output)

    def test_the_librarys_question_is_never_asked(self):
        with VirtualPrinter(VPRINTER, "--fault", "silence 1") as printer:
            status, output = self.on_terminal("clock", "--port", printer.port)
            self.assertEqual(status, 4, output)
            self.assertIn("no answer from the printer", output)
            self.assertNotIn("[T]ak", output)


if __name__ == "__main__":
    unittest.main()
