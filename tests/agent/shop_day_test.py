"""A day at a shop, shortened: several tills send a few hundred receipts to one agent on the
virtual printer (at full speed) while the printer loses answers, refuses lines, runs out of paper
and the agent is killed and started again; an operator retries what is held, deciding from the
paper roll where the agent cannot tell. Afterwards every receipt a till was told about is on the
roll exactly once, and none was cancelled because of what it held. The figures are printed."""

import collections
import random
import threading
import time
import unittest

from agent_fixture import DEADLINE, AgentOnPrinter, fiscal_receipts, wait_for
from metrics_test import scrape, value

TILLS = 4
SALES = 75  # per till: a receipt takes a few milliseconds; the faults take most of the day
GOODS = [("Chleb żytni", "4.50", "B"), ("Mleko 2%", "3.29", "B"), ("Kid’s cola", "6.99", "A"),
         ("Ser gouda", "29.90", "B"), ("Woda 1,5\u00a0l", "1.99", "A"), ("Müsli", "12.00", "C")]


def sale(till, number):
    """The receipt a till sends; its first line names it on the paper roll."""
    pick = random.Random(till * 1000 + number)
    lines = [{"name": "T%d-%03d" % (till, number), "quantity": "1", "price": "0.01", "vat": "A"}]
    for _ in range(pick.randint(0, 3)):
        name, price, vat = pick.choice(GOODS)
        lines.append({"name": name, "quantity": str(pick.randint(1, 3)), "price": price,
                      "vat": vat})
    return {"lines": lines}


class Day:
    def __init__(self, setup):
        self.setup = setup
        self.acknowledged = {}  # client id -> job id
        self.figures = collections.Counter()
        self.lock = threading.Lock()
        self.errors = []
        self.fault_on = threading.Event()  # the operator waits while a fault lasts
        self.rounds = 0.0  # when the operator last went round
        self.started = time.monotonic()

    def request(self, method, path, body=None):
        """The agent's answer; while the agent is down, asked again until it is back."""
        end = time.monotonic() + DEADLINE
        while True:
            try:
                return self.setup.agent.request(method, path, body)
            except OSError:
                if time.monotonic() > end:
                    raise
                time.sleep(0.05)

    def till(self, number):
        try:
            for n in range(SALES):
                client_id = "till%d-%03d" % (number, n)
                body = {"client_id": client_id, "receipt": sale(number, n)}
                status, job = self.request("POST", "/receipts", body)
                if status not in (200, 201):
                    raise AssertionError("%s: %d %s" % (client_id, status, job))
                with self.lock:
                    self.acknowledged[client_id] = job["id"]
                if n % 10 == 3:  # the answer was lost on the way: the till asks again
                    status, again = self.request("POST", "/receipts", body)
                    if (status, again["id"]) != (200, job["id"]):
                        raise AssertionError("repeated %s: %d %s" % (client_id, status, again))
                    with self.lock:
                        self.figures["requests repeated"] += 1
                if n % 25 == 7:  # a name the printer cannot take: refused before it is queued
                    bad = {"client_id": "bad-" + client_id, "receipt": {"lines": [
                        {"name": "BAD " + "x" * 40, "quantity": "1", "price": "1.00",
                         "vat": "A"}]}}
                    status, answer = self.request("POST", "/receipts", bad)
                    if status != 400:
                        raise AssertionError("bad %s: %d %s" % (client_id, status, answer))
                    with self.lock:
                        self.figures["receipts refused at the door"] += 1
        except Exception as e:  # reported by the main thread
            self.errors.append(e)

    def printed_on_roll(self):
        return len(fiscal_receipts(self.setup.printer.paper()))

    def operate(self):
        """The operator's round: a held job is retried, or, where the agent cannot tell whether
        it printed, decided from the paper roll."""
        if self.fault_on.is_set() or time.monotonic() - self.rounds < 0.5:
            return
        self.rounds = time.monotonic()
        status, answer = self.request("GET", "/jobs?state=held&limit=500")
        on_roll = {lines[0] for lines in fiscal_receipts(self.setup.printer.paper())}
        for job in answer["jobs"]:
            if job["state"] != "held":
                continue
            if "snapshot" in job and job["request"]["receipt"]["lines"][0]["name"] in on_roll:
                order = "printed"
            else:
                order = "retry"
            if self.request("POST", "/jobs/%d/%s" % (job["id"], order))[0] == 200:
                self.figures["operator: " + order] += 1

    def at(self, share, what):
        """Waits, as the operator goes about their rounds, until this share of the day's receipts
        printed."""
        printed = int(share * TILLS * SALES)
        print("  %.0f s: %s" % (time.monotonic() - self.started, what), flush=True)
        wait_for("%d receipts before %s" % (printed, what),
                 lambda: self.operate() or self.printed_on_roll() >= printed)

    def fault(self, switch, kind):
        self.setup.printer.console(switch)
        self.figures["faults: " + kind] += 1

    def held_with(self, text):
        jobs = self.request("GET", "/jobs?state=held&limit=500")[1]["jobs"]
        return any(j["state"] == "held" and text in j["message"] for j in jobs)

    def kill_and_restart(self):
        self.setup.agent.kill()
        self.setup.restart()
        self.figures["faults: agent killed and restarted"] += 1


class ShopDayTest(unittest.TestCase):
    def test_a_day_of_receipts_prints_each_once_through_every_fault(self):
        started = time.monotonic()
        with AgentOnPrinter() as setup:
            day = Day(setup)
            tills = [threading.Thread(target=day.till, args=(t,)) for t in range(TILLS)]
            for t in tills:
                t.start()

            day.at(0.08, "a lost answer to a receipt's end")
            day.fault("noanswer $e", "lost answer")
            day.at(0.18, "a lost answer to a sale line")
            day.fault("noanswer $l", "lost answer")
            day.at(0.28, "refused sale lines")
            day.fault_on.set()
            day.fault("fail $l 18", "printer refuses lines")
            wait_for("a refused receipt", lambda: day.held_with("error 18"))
            setup.printer.console("unfail $l")
            day.fault_on.clear()
            day.at(0.4, "paper out")
            day.fault_on.set()
            day.fault("paperout 0", "paper out")
            wait_for("a receipt refused for paper", lambda: day.held_with("the paper has run out"))
            setup.printer.console("refill")
            day.fault_on.clear()
            day.at(0.52, "the agent killed while it waits for a lost answer")
            before = day.printed_on_roll()
            day.fault("noanswer $e", "lost answer")
            wait_for("the receipt whose answer is lost", lambda: day.printed_on_roll() > before)
            day.kill_and_restart()
            day.at(0.65, "the agent killed at any moment")
            day.kill_and_restart()
            day.at(0.8, "a lost answer to a receipt's opening")
            day.fault("noanswer $h", "lost answer")

            for t in tills:
                t.join(DEADLINE)
            self.assertEqual(day.errors, [])
            acknowledged = dict(day.acknowledged)
            names = {cid: "T%s-%s" % tuple(cid[4:].split("-")) for cid in acknowledged}

            def settled():
                day.operate()
                jobs = day.request("GET", "/jobs?limit=500")[1]["jobs"]
                return jobs if all(j["state"] == "printed" for j in jobs) else None
            jobs = {j["client_id"]: j for j in wait_for("every job printed", settled)}

            paper = setup.printer.paper()
            printed = collections.Counter(r[0] for r in fiscal_receipts(paper))
            cancelled = [r[0] if r else "" for r in fiscal_receipts(paper, cancelled=True)]
            duplicates = sum(n - 1 for n in printed.values() if n > 1)
            lost = [cid for cid in acknowledged if printed[names[cid]] == 0]
            unacknowledged_printed = [n for n in printed if n not in names.values()]
            for_input = [n for n in cancelled if n.startswith("BAD")] + [
                j["client_id"] for j in jobs.values() if "cannot print as it is" in j["message"]
                or "nothing was sent" in j["message"]]

            figures = day.figures
            faults = sum(v for k, v in figures.items() if k.startswith("faults"))
            print("\nday at a shop: %d tills, %d receipts acknowledged, %d on the paper roll, "
                  "%.0f s" % (TILLS, len(acknowledged), sum(printed.values()),
                              time.monotonic() - started))
            for key in sorted(figures):
                print("  %s: %d" % (key, figures[key]))
            print("  faults injected: %d" % faults)
            print("  cancelled on the roll (by the faults): %d" % len(cancelled))
            print("  duplicates: %d\n  lost: %d\n  cancelled for their input: %d"
                  % (duplicates, len(lost), len(for_input)))

            for name in [n for n, count in printed.items() if count > 1]:
                job = jobs.get("till%s-%s" % tuple(name[1:].split("-")), {})
                print("  printed twice: %s: %s" % (name, job.get("message")))
            self.assertEqual(len(acknowledged), TILLS * SALES)
            self.assertEqual(set(jobs), set(acknowledged), "one job for each receipt sent")
            self.assertEqual(duplicates, 0)
            self.assertEqual(lost, [])
            self.assertEqual(unacknowledged_printed, [])
            self.assertEqual(for_input, [])
            self.assertNotIn("BAD", paper)
            # What a monitoring system reads of the day, whatever restarts it had: the roll.
            self.assertEqual(value(scrape(setup.agent), "paragond_jobs", kind="receipt",
                                   state="printed"), sum(printed.values()))
            # Each cancelled receipt is one a fault interrupted, printed later all the same (one
            # refused at its first line shows no line to tell it by).
            for name in filter(None, cancelled):
                self.assertEqual(printed[name], 1, name)


if __name__ == "__main__":
    unittest.main(verbosity=2)
