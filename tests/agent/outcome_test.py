"""A receipt's outcome against the virtual printer: refused receipts retried after others printed,
the printer's limits checked before anything is sent, a reused client id, and the text as it is
printed. Every receipt is counted on the printer's paper roll."""

import json
import re
import unittest

from agent_fixture import AgentOnPrinter, fiscal_receipts, receipt, wait_for


def line(name="Chleb", quantity="1", price="1.00", vat="A"):
    return {"name": name, "quantity": quantity, "price": price, "vat": vat}


def forms(count, name="Karta", amount="0.10"):
    return [{"form": 2, "name": name, "amount": amount}] * count


class RefusedThenRetriedTest(unittest.TestCase):
    # (what refuses A, the printer's switch on, the switch off, B's price, the lines of A's
    # cancelled attempt). A is refused half-way, B prints, then the operator retries A: A must
    # print once, afresh, whatever B's total.
    CASES = [("paper out", "paperout 1 $l", "refill", "4.00", ["Sprzedaż A"]),
             ("paper out, other total", "paperout 1 $l", "refill", "6.00", ["Sprzedaż A"]),
             ("line refused", "fail $l 18", "unfail $l", "4.00", []),
             ("line refused, other total", "fail $l 18", "unfail $l", "6.00", [])]

    def test_a_refused_receipt_retried_after_others_prints_once(self):
        for name, fault, clear, price_b, attempt in self.CASES:
            with self.subTest(name), AgentOnPrinter() as setup:
                agent = setup.agent
                wait_for("a status reading", lambda: agent.request("GET", "/status")[1]["ok"])
                setup.printer.console(fault)
                a = agent.submit("A", receipt("Sprzedaż A", price="4.00"))
                held = agent.wait_for_state(a["id"], "held")
                self.assertIn("not printed", held["message"])
                self.assertEqual(held["held_reason"], "not_printed")
                self.assertNotIn("snapshot", held, "a refusal leaves nothing to settle")
                setup.printer.console(clear)
                b = agent.submit("B", receipt("Sprzedaż B", price=price_b))
                self.assertEqual(agent.wait_for_state(b["id"], "printed", "held")["state"],
                                 "printed")
                self.assertEqual(agent.request("POST", "/jobs/%d/retry" % a["id"])[0], 200)
                done = agent.wait_for_state(a["id"], "printed", "held")
                self.assertEqual(done["state"], "printed", done["message"])
                self.assertNotIn("settled", done["message"])
                paper = setup.printer.paper()
                self.assertEqual(fiscal_receipts(paper), [["Sprzedaż B"], ["Sprzedaż A"]])
                self.assertEqual(fiscal_receipts(paper, cancelled=True), [attempt])


class LimitsTest(unittest.TestCase):
    # (name, a receipt at the limit, one past it, the field the refusal names)
    EDGES = [
        ("name of 40", [line("N" * 40)], [line("N" * 41)], "lines[0].name"),
        ("name of 40 after conversion", [line("ß" * 20)], [line("ß" * 20 + "x")],
         "lines[0].name"),
        ("price", [line("Cena", price="999999.99")], [line("Cena", price="1000000.00")],
         "lines[0].price"),
        ("line value", [line("Wartość", "2", "499999.99")], [line("Wartość", "2", "500000.00")],
         "lines[0]"),
        ("quantity", [line("Ilość", "99999.999", "0.01")], [line("Ilość", "100000", "0.01")],
         "lines[0].quantity"),
        ("VAT letter", [line("Stawka", vat="C")], [line("Stawka", vat="D")], "lines[0].vat"),
        ("line discount", [dict(line("Rabat"), discount={"amount": "0.99"})],
         [dict(line("Rabat"), discount={"amount": "1.00"})], "lines[0].discount"),
        ("lines", [line("L%d" % i) for i in range(80)], [line("L%d" % i) for i in range(81)],
         "lines"),
        ("total", [line("S%d" % i, price="999999.99") for i in range(10)],
         [line("S%d" % i, price="999999.99") for i in range(11)], "lines"),
    ]
    # (name, the receipt's other fields at the limit, one past, the field named)
    ENDS = [
        ("form name of 16", {"payments": forms(1, "F" * 16)}, {"payments": forms(1, "F" * 17)},
         "payments[0].name"),
        ("forms", {"payments": forms(8)}, {"payments": forms(9)}, "payments"),
        ("cash", {"cash": "9999999.99"}, {"cash": "10000000.00"}, "cash"),
        ("cashier's name of 32", {"cashier": {"name": "K" * 32}},
         {"cashier": {"name": "K" * 33}}, "cashier.name"),
    ]
    # (name, the request, what the refusal says)
    REFUSED = [
        ("emoji", {"client_id": "e", "receipt": {"lines": [line("Cola \U0001F600")]}},
         "lines[0].name: the character '\U0001F600' (U+1F600) cannot be printed"),
        ("NUL in a name", {"client_id": "n", "receipt": {"lines": [line("Mle\u0000ko")]}},
         "lines[0].name: the control character U+0000"),
        ("NUL in the client id", {"client_id": "a\u0000b", "receipt": {"lines": [line()]}},
         "client_id"),
        ("unknown field in a line", {"client_id": "u", "receipt": {"lines": [
            dict(line(), discont="1")]}}, "lines[0].discont"),
        ("cash out beyond the digits", {"client_id": "c", "amount": "10000000.00"}, "amount"),
    ]

    def test_every_limit_prints_at_its_edge_and_is_refused_past_it(self):
        with AgentOnPrinter() as setup:
            agent = setup.agent
            wait_for("a status reading", lambda: agent.request("GET", "/status")[1]["ok"])
            printed = []
            cases = [(n, {"lines": at}, {"lines": past}, field) for n, at, past, field in self.EDGES]
            cases += [(n, dict(at, lines=[line("Koniec " + n)]),
                       dict(past, lines=[line("Koniec " + n)]), field)
                      for n, at, past, field in self.ENDS]
            for name, at, past, field in cases:
                with self.subTest(name):
                    status, answer = agent.request("POST", "/receipts",
                                                   {"client_id": "past " + name, "receipt": past})
                    self.assertEqual(status, 400, answer)
                    self.assertTrue(answer["error"].startswith(field + ":"), answer["error"])
                    job = agent.submit("at " + name, at)
                    done = agent.wait_for_state(job["id"], "printed", "held")
                    self.assertEqual(done["state"], "printed", done["message"])
                    printed.append(done["printed_names"]["lines"])
            for name, body, message in self.REFUSED:
                with self.subTest(name):
                    path = "/cash/out" if "amount" in body else "/receipts"
                    status, answer = agent.request("POST", path, body)
                    self.assertEqual(status, 400, answer)
                    self.assertIn(message, answer["error"])
            # Not UTF-8: refused as such, never an internal error.
            status, answer = agent.request(
                "POST", "/receipts", b'{"client_id": "x", "receipt": {"lines": [{"name": "M\xfcller"'
                b', "quantity": "1", "price": "1.00", "vat": "A"}]}}')
            self.assertEqual((status, answer["error"]), (400, "the body is not UTF-8 (byte 52)"))
            paper = setup.printer.paper()
            self.assertEqual(fiscal_receipts(paper), printed)
            self.assertEqual(fiscal_receipts(paper, cancelled=True), [], "nothing cancelled")
            self.assertIn("s" * 40, paper)

    def test_the_printer_s_rates_decide_when_no_status_was_read(self):
        # The agent has no reading of the printer yet: the worker checks the rates before the
        # receipt opens.
        with AgentOnPrinter("--fault", "silence 1000") as setup:
            wait_for("a failed status reading",
                     lambda: setup.agent.request("GET", "/status")[1]["error"])
            job = setup.agent.submit("D", {"lines": [line("Stawka D", vat="D")]})
            setup.printer.console("clear")
            held = setup.agent.wait_for_state(job["id"], "held", "printed")
            self.assertIn("nothing was sent", held["message"])
            self.assertIn("no rate for D", held["message"])
            self.assertEqual(held["held_reason"], "cannot_print", "only a discard helps")
            self.assertEqual((held["error"]["kind"], held["error"]["field"]),
                             ("invalid", "lines[0].vat"))
            self.assertEqual(setup.printer.paper(), "")


class SameClientIdTest(unittest.TestCase):
    def test_another_request_under_a_used_client_id_is_a_conflict(self):
        with AgentOnPrinter() as setup:
            agent = setup.agent
            first = {"client_id": "till-7/1", "receipt": {"lines": [line("Chleb", price="4.00")]}}
            self.assertEqual(agent.request("POST", "/receipts", first)[0], 201)
            # The same request spelt another way is the same request.
            again = ('{"receipt": {"lines": [{"vat": "A", "price": "4.00", "quantity": "1", '
                     '"name": "Chleb"}]}, "client_id": "till-7/1"}').encode()
            status, job = agent.request("POST", "/receipts", again)
            self.assertEqual(status, 200, job)
            for path, body in [
                    ("/receipts", {"client_id": "till-7/1",
                                   "receipt": {"lines": [line("Chleb", price="5.00")]}}),
                    ("/cash/out", {"client_id": "till-7/1", "amount": "4.00"}),
                    ("/reports/daily", {"client_id": "till-7/1"})]:
                with self.subTest(path):
                    status, answer = agent.request("POST", path, body)
                    self.assertEqual(status, 409, answer)
                    self.assertEqual(answer["job"]["id"], job["id"])
                    self.assertEqual(answer["job"]["kind"], "receipt")
            agent.wait_for_state(job["id"], "printed")
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [["Chleb"]])
            self.assertEqual(len(agent.request("GET", "/jobs")[1]["jobs"]), 1)
            self.assertNotIn("Wypłata", setup.printer.paper())


class EndFieldsTest(unittest.TestCase):
    # Every field of the end at once: line discounts and mark-ups, a receipt discount shared by
    # two letters, deposits taken and returned, the cashier, the code and extra lines.
    RECEIPT = {
        "lines": [dict(line("Woda", "3", "1.99"), discount={"percent": "15"}),
                  dict(line("Chleb", "1", "4.49", "B"), markup={"amount": "0.30"}),
                  line("Ser", "0.333", "29.90", "B")],
        "discount": {"amount": "1.01"},
        "deposits": [{"number": "B1", "quantity": "3 szt.", "amount": "1.50"},
                     {"number": "S2", "amount": "0.40", "returned": True}],
        "cashier": {"number": "7", "name": "Anna Żak"},
        "code": "K1",
        "footer": ["Dziękujemy", "Zapraszamy ponownie"],
        "cash": "30.00"}
    ON_THE_ROLL = ["  rabat", "-0.90 A", "  narzut", "0.30 B", "Rabat", "-1.01",
                   "Kaucja pobrana B1 (3 szt.)", "1.50", "Kaucja zwrócona S2", "0.40",
                   "Dziękujemy\nZapraszamy ponownie\n", "Kasjer 7 Anna Żak", "kasjer K1"]

    def test_every_field_prints_and_the_job_books_what_the_printer_booked(self):
        # (name, the printer's options): printed as usual, and with the end's answer lost, when
        # the agent settles it from the day's totals by letter, which must match the printer's.
        for name, options in [("printed", ()), ("the end's answer lost", ("--fault", "noanswer $y"))]:
            with self.subTest(name), AgentOnPrinter(*options) as setup:
                job = setup.agent.submit("all " + name, self.RECEIPT)
                done = setup.agent.wait_for_state(job["id"], "printed", "held")
                self.assertEqual(done["state"], "printed", done["message"])
                paper = setup.printer.paper()
                self.assertEqual(fiscal_receipts(paper), [["Woda", "Chleb", "Ser"]])
                self.assertEqual(fiscal_receipts(paper, cancelled=True), [])
                position = 0
                for text in self.ON_THE_ROLL:
                    position = paper.find(text, position)
                    self.assertGreaterEqual(position, 0, text + " is not on the roll in order")
                # Woda 5.97 - 0.90 = 5.07; Chleb 4.79; Ser 9.9567 -> 9.96; the 1.01 off the
                # 19.82: A -1.01 x 507 / 1982 = -0.25, B the rest; then 1.50 - 0.40 deposits.
                booked = dict(re.findall(r"SPRZED\. OPODATK\. (\w) +(\S+)", paper))
                self.assertEqual(booked, {"A": "4.82", "B": "13.99"})
                self.assertIn("SUMA PLN", paper)
                self.assertRegex(paper, r"SUMA PLN +18\.81\n")
                self.assertRegex(paper, r"DO ZAPŁATY +19\.91\n")
                self.assertRegex(paper, r"Reszta +10\.09\n")
                if "settled" in done["message"]:
                    continue
                self.assertEqual(done["result"]["total"], "18.81")
                self.assertEqual(done["result"]["vat_totals"], booked)
                self.assertEqual(done["result"]["change"], "10.09")
                self.assertEqual(done["printed_names"]["cashier"],
                                 {"number": "7", "name": "Anna Żak"})
            self.assertEqual("settled" in done["message"], bool(options), done["message"])


class PrintedTextTest(unittest.TestCase):
    def test_characters_the_printer_lacks_print_as_their_plain_forms(self):
        with AgentOnPrinter() as setup:
            names = ["Mleko\u00a01\u00a0l", "Kid\u2019s cola", "M\u00fcller", "Żółć \u2013 gęś"]
            job = setup.agent.submit("text", {"lines": [line(n) for n in names]})
            done = setup.agent.wait_for_state(job["id"], "printed", "held")
            self.assertEqual(done["state"], "printed", done["message"])
            shown = ["Mleko 1 l", "Kid's cola", "Muller", "Żółć - gęś"]
            self.assertEqual(done["printed_names"]["lines"], shown)
            self.assertEqual(done["request"]["receipt"]["lines"][0]["name"], names[0])
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [shown])


if __name__ == "__main__":
    unittest.main(verbosity=2)
