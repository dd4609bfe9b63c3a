"""Several agents, each with its own virtual printer, on one mosquitto: `paragon fleet` shows
every printer and sends one job to all of them; receipts and reports counted on each roll."""

import json
import os
import subprocess
import unittest

from agent_fixture import DEADLINE, AgentOnPrinter, fiscal_receipts
from broker_fixture import OFFICE, SITE, Broker, Office, fleet, fleet_command, prefix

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
            # The printer's first reading: the status published at the connection may precede it.
            self.office.wait_for(prefix(till) + "status", lambda p: json.loads(p)["read_at"])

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
            self.assertEqual((p["metrics"]["jobs"]["queued"], p["metrics"]["jobs"]["held"]),
                             (0, 0))

        text = fleet(self.broker)
        self.assertEqual(text.returncode, 0, text.stderr)
        lines = text.stdout.splitlines()
        self.assertEqual(lines[0].split(), ["site", "printer", "online", "ready", "conditions",
                                            "last", "receipt", "age", "queued", "held"])
        self.assertEqual([line.split()[-2:] for line in lines[1:]], [["0", "0"]] * len(TILLS))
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

    def test_a_state_delivered_again_after_a_newer_one_does_not_undo_it(self):
        # Two printers whose "agent" is the test: till9 answers printed, then an older queued
        # (as a broker delivering a message again would), and only then till8 answers.
        fake = ("till8", "till9")
        for till in fake:
            self.office.publish("true", prefix(till) + "online", retain=True)
        send = subprocess.Popen(
            [*fleet_command(self.broker), "send", "--kind", "daily_report", "--client-id", "z",
             *(a for till in fake for a in ("--printer", till))],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            for till in fake:
                self.office.wait_for(prefix(till) + "jobs")
            for till, state, revision in (("till9", "printed", 3), ("till9", "queued", 1),
                                          ("till8", "printed", 3)):
                client_id = "z/%s/%s" % (SITE, till)
                self.office.publish({"id": 1, "client_id": client_id, "kind": "daily_report",
                                     "state": state, "revision": revision, "message": ""},
                                    prefix(till) + "results/" + client_id.replace("/", "%2F"))
            out, err = send.communicate(timeout=DEADLINE)
        finally:
            send.kill()
            send.wait()
        self.assertEqual(send.returncode, 0, err)
        self.assertRegex(out, r"till9\s+printed")

    def test_what_an_agent_would_refuse_is_refused_before_anything_is_sent(self):
        # The id with its site and printer is over the agents' 200 characters: each printer's
        # outcome at once, none waited for.
        long_id = "x" * 190
        status, outcomes, _ = fleet_json(self.broker, "send", "--kind", "daily_report",
                                         "--client-id", long_id,
                                         "--printer", "till1", "--printer", "till9")
        self.assertEqual(status, 5)
        outcomes = {o["printer"]: o for o in outcomes}
        self.assertEqual({p: o["outcome"] for p, o in outcomes.items()},
                         {"till1": "refused", "till9": "not sent"})
        self.assertIn("200", outcomes["till1"]["message"])
        self.assertIn("not seen", outcomes["till9"]["message"])

        files = {"zero": {"amount": "0"}, "kind": {"kind": "cash_in", "amount": "5.00"},
                 "cp1250": '{"amount": "5.00", "note": "Łódź"}'.encode("cp1250")}
        for name, content in files.items():
            with open(os.path.join(self.broker.dir, name + ".json"), "wb") as f:
                f.write(content if isinstance(content, bytes) else json.dumps(content).encode())
        cases = [  # (what, login, arguments, exit status, said on standard error)
            ("an amount agents refuse", OFFICE, ("send", "--kind", "cash_in", "--client-id", "c",
                                                 "--file", "zero"), 2, "amount"),
            ("kind in the file", OFFICE,
             ("send", "--kind", "cash_in", "--client-id", "c", "--file", "kind"), 2,
             "given by --kind"),
            ("a file in CP1250", OFFICE,
             ("send", "--kind", "cash_in", "--client-id", "c", "--file", "cp1250"), 2,
             "not UTF-8"),
            ("a wrong password", (OFFICE[0], "wrong"), (), 1, "not authorised"),
        ]
        for what, login, args, status, said in cases:
            with self.subTest(what):
                args = [os.path.join(self.broker.dir, a + ".json") if a in files else a
                        for a in args]
                done = fleet(self.broker, *args, login=login)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(said, done.stderr)
        self.assertEqual([self.office.received(prefix(t) + "jobs") for t in TILLS], [[], [], []])
        self.assertEqual([self.tills[t].printer.paper() for t in TILLS], ["", "", ""])

class LargeFleetTest(unittest.TestCase):
    """More retained states than the broker queues for a subscriber (here 10; mosquitto's
    default is 1000, as many as 500 printers publish): the table still has every printer whole,
    and ends by itself."""

    def test_every_printer_is_shown_whole(self):
        broker = Broker(settings="max_queued_messages 10\n")
        self.addCleanup(broker.close)
        tills = ["till%02d" % n for n in range(25)]
        login = ["-h", "127.0.0.1", "-p", str(broker.port), "-u", OFFICE[0], "-P", OFFICE[1]]
        status = json.dumps({"ready": True, "conditions": [], "read_at": "2024-05-23T18:04:05Z"})
        for till in tills:
            for leaf, payload in (("online", "true"), ("status", status)):
                subprocess.run(["mosquitto_pub", *login, "-q", "1", "-r", "-t", prefix(till) + leaf,
                                "-m", payload], check=True, timeout=DEADLINE)
        code, printers, error = fleet_json(broker)
        self.assertEqual(code, 0, error)
        self.assertEqual([(p["printer"], p["online"], p["read_at"]) for p in printers],
                         [(t, True, "2024-05-23T18:04:05Z") for t in tills])


if __name__ == "__main__":
    unittest.main(verbosity=2)
