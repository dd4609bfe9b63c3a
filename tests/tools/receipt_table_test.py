"""The table of receipts at every limit (tests/receipts/limits.json) through the engine's C
interface and through `paragon receipt`, each against the virtual printer: every front end
accepts and refuses the same rows, naming the same field, and a refused row leaves nothing on the
paper roll, neither a line nor a cancelled receipt. With them, a receipt the paper runs out under
and one stopped by Ctrl+C, as the command-line tool tells them."""

import json
import os
import re
import select
import signal
import subprocess
import tempfile
import time
import unittest

from processes import DEADLINE, end_process_group
from receipt_table import accepted, receipts_on, refused, rows, samples
from virtual_printer import VirtualPrinter

CLI = os.environ["PARAGON_CLI"]
VPRINTER = os.environ["PARAGON_VPRINTER"]
RUNNER = os.environ["PARAGON_POS_RUNNER"]

TABLE = rows()


def job(row):
    return {"kind": "receipt", "receipt": row.receipt}


class PosRunner:
    """tests/tools/pos_runner.c: one request a line to the engine's C interface, one reply a
    line."""

    def __init__(self):
        self.process = subprocess.Popen([RUNNER], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        start_new_session=True)

    def ask(self, word, value):
        self.process.stdin.write((word + " " + json.dumps(value) + "\n").encode())
        self.process.stdin.flush()
        if not select.select([self.process.stdout], [], [], DEADLINE)[0]:
            raise AssertionError("no reply to " + word)
        line = self.process.stdout.readline()
        if not line:
            raise AssertionError("the runner ended at " + word)
        return json.loads(line)

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=DEADLINE)
        finally:
            end_process_group(self.process)
            self.process.stdout.close()
        if self.process.returncode != 0:
            raise AssertionError("the runner ended with %d" % self.process.returncode)


def described(row):
    """What the engine says the row prints, checked without a printer."""
    runner = PosRunner()
    try:
        reply = runner.ask("check", job(row))
    finally:
        runner.close()
    assert reply["ok"], reply
    return reply["result"]


class TableTest(unittest.TestCase):
    def expect_refusal(self, reply, field):
        """An engine's error reply refusing the input at `field`, with nothing printed."""
        self.assertFalse(reply["ok"], "accepted")
        error = reply["error"]
        self.assertEqual((error["kind"], error.get("field"), error["outcome"]),
                         ("invalid", field, "not_printed"), error["message"])
        self.assertTrue(error["message"].startswith(field + ": "), error["message"])


class CInterfaceTest(TableTest):
    def setUp(self):
        self.runner = PosRunner()
        self.addCleanup(self.runner.close)

    def test_every_row_is_checked_without_a_printer(self):
        # Without a printer the rates are unknown: a letter the printer lacks passes.
        for row in TABLE:
            with self.subTest(row.name):
                reply = self.runner.ask("check", job(row))
                field = row.expected(printer_known=False)
                if field is None:
                    self.assertTrue(reply["ok"], reply.get("error"))
                    self.assertEqual(reply["result"]["kind"], "receipt")
                else:
                    self.expect_refusal(reply, field)

    def test_every_row_at_the_printer_prints_or_leaves_the_paper_as_it_was(self):
        printer = VirtualPrinter(VPRINTER)
        self.addCleanup(printer.close)
        opened = self.runner.ask("open", {"port": printer.port})
        self.assertTrue(opened["ok"], opened)
        checked = {}
        for row in TABLE:
            with self.subTest("check", row=row.name):
                reply = self.runner.ask("check_at", job(row))
                if row.field is None:
                    self.assertTrue(reply["ok"], reply.get("error"))
                    checked[row.name] = reply["result"]
                    if row.vat_totals is not None:
                        self.assertEqual(reply["result"]["vat_totals"], row.vat_totals)
                else:
                    self.expect_refusal(reply, row.field)
        printed = []
        for row in TABLE:
            with self.subTest("run", row=row.name):
                before = printer.paper()
                reply = self.runner.ask("run", job(row))
                if row.field is not None:
                    self.expect_refusal(reply, row.field)
                    self.assertEqual(printer.paper(), before, "nothing on the paper")
                    continue
                self.assertTrue(reply["ok"], reply.get("error"))
                # The printer booked what the check said it would, and was read after it.
                result, check = reply["result"], checked[row.name]
                self.assertIsInstance(result["receipt_number"], int)
                self.assertEqual((result["total"], result["vat_totals"]),
                                 (check["total"], check["vat_totals"]))
                printed.append(check["printed"]["lines"])
                self.assertEqual(receipts_on(printer.paper()), printed)
        self.assertEqual(len(printed), len(accepted(TABLE)))
        self.assertEqual(receipts_on(printer.paper(), cancelled=True), [], "nothing cancelled")

    def test_a_letter_s_day_total_below_zero_is_read_and_the_next_receipt_prints(self):
        # The receipt's discount shared in proportion, the rest to the last letter: C's share
        # takes the day's C, empty until now, to -0.01.
        printer = VirtualPrinter(VPRINTER)
        self.addCleanup(printer.close)
        self.assertTrue(self.runner.ask("open", {"port": printer.port})["ok"])
        lines = [{"name": name, "quantity": "1", "price": "0.01", "vat": letter}
                 for name, letter in (("Chleb", "A"), ("Mleko", "B"), ("Książka", "C"))]
        shared = {"kind": "receipt", "receipt": {"lines": lines, "discount": {"amount": "0.02"}}}
        first = self.runner.ask("run", shared)
        self.assertTrue(first["ok"], first.get("error"))
        self.assertEqual(first["result"]["vat_totals"], {"A": "0.01", "B": "0.01", "C": "-0.01"})
        self.assertEqual(first["result"]["receipt_number"], 1)
        status = self.runner.ask("run", {"kind": "printer_check"})
        self.assertEqual(status["result"]["status"]["fiscal"]["day_totals"]["C"], "-0.01")
        # A snapshot taken now, as a caller keeps it, settles the next receipt.
        second_job = {"kind": "receipt", "receipt": {"lines": [lines[0]]}}
        settled = self.runner.ask("recover", {"job": second_job, "snapshot": {
            "receipt_counter": 1, "totals": {"A": "0.01", "B": "0.01", "C": "-0.01"}}})
        self.assertTrue(settled["ok"], settled.get("error"))
        self.assertEqual(settled["result"]["outcome"], "not_printed")
        second = self.runner.ask("run", second_job)
        self.assertTrue(second["ok"], second.get("error"))
        self.assertEqual(second["result"]["receipt_number"], 2)
        self.assertEqual(receipts_on(printer.paper()), [["Chleb", "Mleko", "Książka"], ["Chleb"]])


class CliTest(TableTest):
    def setUp(self):
        self.printer = VirtualPrinter(VPRINTER)
        self.addCleanup(lambda: self.printer.close())

    def receipt(self, receipt, *options):
        return subprocess.run([CLI, "receipt", "-", "--port", self.printer.port, *options],
                              input=json.dumps(receipt), capture_output=True, text=True,
                              timeout=DEADLINE)

    def test_refused_rows_end_naming_the_field_and_leave_nothing_on_the_paper(self):
        for row in refused(TABLE):
            with self.subTest(row.name):
                before = self.printer.paper()
                result = self.receipt(row.receipt)
                self.assertEqual(result.returncode, 1, result.stderr)
                # "paragon: -: FIELD: ..." when the file refuses it, "paragon: FIELD: ..." when
                # the printer's rates do.
                self.assertRegex(result.stderr, r"^paragon: (-: )?%s: " % re.escape(row.field))
                self.assertEqual(result.stdout, "")
                self.assertEqual(self.printer.paper(), before, "nothing on the paper")

    def test_the_rows_at_the_edges_print(self):
        printed = []
        for row in samples(TABLE):
            with self.subTest(row.name):
                result = self.receipt(row.receipt, "--json")
                self.assertEqual(result.returncode, 0, result.stderr)
                check = described(row)
                said = json.loads(result.stdout)
                self.assertEqual((said["total"], said["vat_totals"]),
                                 (check["total"], check["vat_totals"]))
                if row.vat_totals is not None:
                    self.assertEqual(said["vat_totals"], row.vat_totals)
                printed.append(check["printed"]["lines"])
                self.assertEqual(receipts_on(self.printer.paper()), printed)
        self.assertEqual(receipts_on(self.printer.paper(), cancelled=True), [])


class PaperOutTest(unittest.TestCase):
    def test_the_paper_running_out_after_the_third_line_is_named(self):
        names = ["Towar %d" % i for i in range(1, 7)]
        receipt = {"lines": [{"name": n, "quantity": "1", "price": "1.00", "vat": "A"}
                             for n in names]}
        with VirtualPrinter(VPRINTER, "--fault", "paperout 3 $l") as printer:
            def cli(*args, stdin=None):
                return subprocess.run([CLI, *args, "--port", printer.port], input=stdin,
                                      capture_output=True, text=True, timeout=DEADLINE)
            result = cli("receipt", "-", stdin=json.dumps(receipt))
            self.assertEqual(result.returncode, 5, result.stdout + result.stderr)
            self.assertTrue(result.stderr.startswith("paragon: the paper has run out"),
                            result.stderr)
            self.assertIn("`paragon recover --port %s` cancels it" % printer.port, result.stderr)
            self.assertEqual(receipts_on(printer.paper()), [], "nothing printed")
            # A new roll: the receipt left open is cancelled, and the receipt prints.
            printer.console("refill")
            self.assertEqual(cli("recover").returncode, 0)
            again = cli("receipt", "-", stdin=json.dumps(receipt))
            self.assertEqual(again.returncode, 0, again.stderr)
            paper = printer.paper()
            self.assertEqual(receipts_on(paper), [names])
            cancelled = receipts_on(paper, cancelled=True)
            self.assertEqual(len(cancelled), 1)
            self.assertEqual(cancelled[0][:3], names[:3])


def answered_lines(log):
    """How many sale lines the printer has answered, from the command-line tool's traffic log:
    the "$l" frames written, each followed by an answer read."""
    if not os.path.exists(log):
        return 0
    written, direction = [], None
    with open(log, encoding="latin-1") as f:
        for text in f:
            if not text.endswith("\n"):
                break  # still being written
            if text.strip() in ("Written:", "Read:"):
                direction = text.strip()
                written.append([direction, b""])
            elif written and text.strip():
                # "1B 50 ...   .P..": the hex columns before the three spaces and the text.
                hex_part = text[:16 * 3]
                written[-1][1] += bytes.fromhex(hex_part.replace(" ", ""))
    count, pending = 0, False
    for direction, data in written:
        if direction == "Written:":
            pending = pending or b"$l" in data
        elif pending and data:
            count += 1
            pending = False
    return count


class InterruptedTest(unittest.TestCase):
    LINES = ["Towar %d" % i for i in range(1, 21)]

    def test_ctrl_c_after_the_third_line_cancels_the_receipt_and_frees_the_port(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        log, receipt = (os.path.join(scratch.name, name) for name in ("traffic.log", "20.json"))
        with open(receipt, "w", encoding="utf-8") as f:
            json.dump({"lines": [{"name": n, "quantity": "1", "price": "1.00", "vat": "A"}
                                 for n in self.LINES]}, f)
        # A printer as slow as a real one; the tool's traffic log tells how far it has got.
        with VirtualPrinter(VPRINTER, "--pace", "--think-ms", "50") as printer:
            process = subprocess.Popen(
                [CLI, "receipt", receipt, "--port", printer.port, "--log", log],
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                text=True, start_new_session=True)
            try:
                end = time.monotonic() + DEADLINE
                while answered_lines(log) < 3:
                    self.assertIsNone(process.poll(), "the tool ended before its third line")
                    self.assertLess(time.monotonic(), end, "no third line")
                    time.sleep(0.01)
                process.send_signal(signal.SIGINT)
                out, err = process.communicate(timeout=DEADLINE)
            finally:
                end_process_group(process)
                process.stdout.close()
                process.stderr.close()
            self.assertEqual(process.returncode, 130, out + err)
            paper = printer.paper()
            cancelled = receipts_on(paper, cancelled=True)
            # Cancelled with the lines the printer had taken, or whole when its end went first.
            if cancelled:
                self.assertEqual(receipts_on(paper), [])
                self.assertEqual(len(cancelled), 1)
                self.assertGreaterEqual(len(cancelled[0]), 3)
                self.assertEqual(cancelled[0], self.LINES[:len(cancelled[0])])
            else:
                self.assertEqual(receipts_on(paper), [self.LINES])
            # The port is free, and the printer takes the next receipt.
            next_one = {"lines": [{"name": "Następny", "quantity": "1", "price": "2.00",
                                   "vat": "A"}]}
            again = subprocess.run([CLI, "receipt", "-", "--port", printer.port],
                                   input=json.dumps(next_one), capture_output=True, text=True,
                                   timeout=DEADLINE)
            self.assertEqual(again.returncode, 0, again.stderr)
            self.assertEqual(receipts_on(printer.paper())[-1], ["Następny"])


if __name__ == "__main__":
    unittest.main()
