"""Several agents, each with its own virtual printer, on one mosquitto: `paragon fleet` shows
every printer and sends one job to all of them; receipts and reports counted on each roll."""

import json
import os
import unittest

from agent_fixture import AgentOnPrinter, fiscal_receipts
from broker_fixture import OFFICE, SITE, Broker, Office, fleet, prefix

TILLS = ("till1", "till2", "till3")
DAILY_REPORT = "RAPORT FISKALNY DOBOWY"


def fleet_json(broker, *args):
    done = fleet(broker, "--json", *args)
    return done.returncode, json.loads(done.stdout) if done.stdout else None, done.stderr


class FleetTest(unittest.TestCase):
    def setUp(self):
        self.broker = Broker(printers=TILLS)
        self.addCleanup(self.broker.close)
        self.office = Office(self.broker)
        self.addCleanup(lambda: self.office.close())
        self.tills = {}
        for till in TILLS:
            self.tills[till] = AgentOnPrinter(agent_options=self.broker.agent_options(till))
            self.addCleanup(self.tills[till].__exit__, None, None, None)
        for till in TILLS:
            self.office.online("true", printer=till)
            self.office.wait_for(prefix(till) + "status")

    def reports(self, till):
        return self.tills[till].printer.paper().count(DAILY_REPORT)

    def test_the_table_shows_every_printer_and_one_killed_as_offline(self):
        status, printers, _ = fleet_json(self.broker)
        self.assertEqual(status, 0)
        self.assertEqual([(p["site"], p["printer"]) for p in printers],
                         [(SITE, till) for till in TILLS])
        for p in printers:
            self.assertEqual((p["online"], p["ready"], p["conditions"]), (True, True, []), p)
            self.assertIsInstance(p["last_receipt"], int)
            self.assertGreaterEqual(p["age_s"], 0)

        text = fleet(self.broker)
        self.assertEqual(text.returncode, 0, text.stderr)
        lines = text.stdout.splitlines()
        self.assertEqual(lines[0].split(), ["site", "printer", "online", "ready", "conditions",
                                            "last", "receipt", "age"])
        self.assertEqual([line.split()[:5] for line in lines[1:]],
                         [[SITE, till, "yes", "yes", "-"] for till in TILLS])

        self.tills["till2"].agent.kill()
        self.office.online("false", printer="till2")
        _, printers, _ = fleet_json(self.broker)
        self.assertEqual([p["online"] for p in printers], [True, False, True])
        self.assertEqual(fleet_json(self.broker, "--site", "shop9")[:2], (0, []))
        self.tills["till2"].restart()  # for the clean-up's clean stop

    def test_a_daily_report_sent_to_all_prints_once_on_each_roll_however_often_it_is_sent(self):
        self.tills["till3"].agent.stop()
        self.office.online("false", printer="till3")
        send = ("send", "--kind", "daily_report", "--client-id", "close-2024-05-23")

        status, outcomes, error = fleet_json(self.broker, *send)
        self.assertEqual(status, 5, error)  # not every printer printed it
        self.assertEqual([(o["printer"], o["outcome"], o["client_id"]) for o in outcomes],
                         [("till1", "printed", "close-2024-05-23/shop1/till1"),
                          ("till2", "printed", "close-2024-05-23/shop1/till2"),
                          ("till3", "not sent", "close-2024-05-23/shop1/till3")])
        self.assertIn("offline", outcomes[2]["message"])
        first_jobs = [o["job"]["id"] for o in outcomes[:2]]

        self.tills["till3"].restart()
        self.office.online("true", count=2, printer="till3")
        status, outcomes, error = fleet_json(self.broker, *send)
        self.assertEqual(status, 0, error)
        self.assertEqual([o["outcome"] for o in outcomes], ["printed"] * 3)
        self.assertEqual([o["job"]["id"] for o in outcomes[:2]], first_jobs)
        self.assertEqual([self.reports(till) for till in TILLS], [1, 1, 1])

        again = fleet(self.broker, *send, "--printer", "till1")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertRegex(again.stdout, r"shop1\s+till1\s+printed")
        self.assertNotIn("till2", again.stdout)
        self.assertEqual([self.reports(till) for till in TILLS], [1, 1, 1])

    def test_refusals_are_each_printers_outcome_and_nothing_prints(self):
        cash = os.path.join(self.broker.dir, "cash.json")
        with open(cash, "w") as f:
            json.dump({"amount": "0"}, f)
        status, outcomes, _ = fleet_json(self.broker, "send", "--kind", "cash_in",
                                         "--client-id", "cash-1", "--file", cash,
                                         "--printer", "till1", "--printer", "till9")
        self.assertEqual(status, 5)
        outcomes = {o["printer"]: o for o in outcomes}
        self.assertEqual({p: o["outcome"] for p, o in outcomes.items()},
                         {"till1": "refused", "till9": "not sent"})
        self.assertIn("amount", outcomes["till1"]["message"])
        self.assertIn("not seen", outcomes["till9"]["message"])
        self.assertEqual(fiscal_receipts(self.tills["till1"].printer.paper()), [])

        with open(cash, "w") as f:
            json.dump({"kind": "cash_in", "amount": "5.00"}, f)
        cases = [  # (what, login, arguments, exit status, said on standard error)
            ("kind in the file", OFFICE,
             ("send", "--kind", "cash_in", "--client-id", "c", "--file", cash), 2,
             "given by --kind"),
            ("a wrong password", (OFFICE[0], "wrong"), (), 1, "not authorised"),
        ]
        for what, login, args, status, said in cases:
            with self.subTest(what):
                done = fleet(self.broker, *args, login=login)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(said, done.stderr)
        self.assertEqual([self.tills[t].printer.paper() for t in TILLS], ["", "", ""])


if __name__ == "__main__":
    unittest.main(verbosity=2)
