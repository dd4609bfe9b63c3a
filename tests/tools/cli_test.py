"""The paragon command-line tool against the virtual printer on a pseudo-terminal."""

import json
import os
import subprocess
import tempfile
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

    def refused(self, *args, stdin=None):
        result = self.run_cli(*args, stdin=stdin)
        self.assertEqual(result.returncode, 1, result.stdout)
        return result.stderr

    def test_status_as_lines_and_as_json(self):
        lines = self.ok("status")
        self.assertIn("last command accepted", lines)
        self.assertIn("VAT rates: A 22.00 B 7.00 C 0.00 D -", lines)
        status = json.loads(self.ok("status", "--json"))
        self.assertEqual(status["fiscal"]["generation"], "newer")
        self.assertEqual(status["fiscal"]["vat_rates"]["B"], "7.00")
        self.assertIsNone(status["fiscal"]["vat_rates"]["D"])
        self.assertFalse(status["cash_register"]["receipt_open"])

    def test_status_of_the_older_printer(self):
        self.printer.close()
        self.printer = VirtualPrinter(VPRINTER, "--generation", "old")
        status = json.loads(self.ok("status", "--json"))
        self.assertEqual(status["fiscal"]["generation"], "older")
        self.assertEqual(status["fiscal"]["vat_rates"], {"A": "22.00", "B": "7.00", "C": "0.00"})

    def test_clock_set_and_read(self):
        self.ok("clock", "--set", "2031-02-03 04:05:06")
        self.assertTrue(self.ok("clock").startswith("2031-02-03 04:05:"))
        self.assertIn("no time of the form", self.refused("clock", "--set", "tomorrow"))

    def test_vat_set_and_read(self):
        self.ok("vat", "--set", "23.00", "8.00", "5.00")
        self.assertEqual(self.ok("vat").splitlines()[:3], ["A 23.00", "B 8.00", "C 5.00"])

    def test_receipt_prints_with_polish_letters(self):
        self.ok("receipt", RECEIPT)
        paper = self.printer.paper()
        self.assertIn("Chleb żytni", paper)
        self.assertIn("Śledź w oleju", paper)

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
        error = self.refused("receipt", "-", stdin=json.dumps(receipt))
        self.assertIn("line 1", error)
        self.assertIn("error 18: Błędne oznaczenie stawki PTU", error)
        self.assertIn("cancelled", error)
        self.assertFalse(json.loads(self.ok("status", "--json"))["cash_register"]["receipt_open"])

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
                              "vat": "A"}]}
        self.assertEqual(self.ok("receipt", "-", stdin=json.dumps(receipt)),
                         "line 1 prints as \"Kid's cola\"\n")
        self.assertIn("Kid's cola", self.printer.paper())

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
        self.assertIn("error 32", self.refused("cash", "out", "1000.00"))
        self.assertIn("no amount", self.refused("cash", "in", "12,50"))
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
                      self.refused("send", "$f", ""))
        self.assertIn("argument 0 is out of range", self.refused("send", "#e", "9"))
        self.assertIn("unknown code", self.refused("send", "$q"))

    def test_traffic_log(self):
        with tempfile.TemporaryDirectory() as directory:
            log = os.path.join(directory, "traffic.log")
            self.ok("clock", "--log", log)
            with open(log, encoding="latin-1") as f:
                self.assertIn("Written:", f.read())

    def test_missing_port(self):
        result = subprocess.run([CLI, "status", "--port", "/nonexistent/port"],
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot be opened", result.stderr)


if __name__ == "__main__":
    unittest.main()
