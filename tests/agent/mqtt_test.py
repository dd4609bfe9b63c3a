"""paragond's link to an MQTT broker: mosquitto on 127.0.0.1 with its own users, ACL and
persistence, a back office publishing jobs with mosquitto's own clients, and receipts counted on the virtual
printer's paper roll."""

import json
import os
import signal
import sqlite3
import subprocess
import tempfile
import unittest

from agent_fixture import (AGENT, DEADLINE, VPRINTER, AgentOnPrinter, cancelled_receipts, fiscal_receipts,
                           read_line, receipt, wait_for)
from broker_fixture import CLI, OFFICE, Broker, Office, agent_user, fleet, prefix
from processes import end_process_group
from virtual_printer import VirtualPrinter

PREFIX = prefix("till1")


def agent_log(setup):
    with open(os.path.join(setup.state_dir, "agent.log"), errors="replace") as f:
        return f.read()


def journal(setup, job_id, column):
    with sqlite3.connect(os.path.join(setup.state_dir, "till1.journal")) as db:
        return db.execute("SELECT %s FROM jobs WHERE id = ?" % column, (job_id,)).fetchone()[0]


def sale(client_id, *names):
    return {"kind": "receipt", "client_id": client_id, "receipt": receipt(*names)}


class MqttTest(unittest.TestCase):
    def setUp(self):
        self.broker = Broker()
        self.addCleanup(self.broker.close)
        self.office = Office(self.broker)
        self.addCleanup(lambda: self.office.close())  # the one at the end

    def agent(self, **options):
        setup = AgentOnPrinter(agent_options=self.broker.agent_options(**options))
        self.addCleanup(setup.__exit__, None, None, None)
        return setup

    def names(self, setup):
        return [names[0] for names in fiscal_receipts(setup.printer.paper())]

    def test_a_job_published_while_the_agent_is_away_prints_once_when_it_returns(self):
        setup = self.agent()
        self.office.online("true")
        self.assertEqual(setup.agent.stop(), 0)
        self.office.online("false")
        self.office.publish(sale("away-1", "Chleb"))
        setup.restart()
        self.office.result("away-1", "printed")
        self.assertEqual(self.names(setup), ["Chleb"])
        # The retained status carries the agent's figures, following the journal: the roll's.
        status = json.loads(self.office.wait_for(
            PREFIX + "status", lambda p: json.loads(p)["metrics"]["jobs"]["printed"] == 1))
        self.assertEqual((status["ready"], status["metrics"]["runs"]["count"]), (True, 1))

    def test_the_same_job_twice_prints_once_and_another_request_under_its_id_conflicts(self):
        setup = self.agent()
        self.office.online("true")
        self.office.publish(sale("twice", "Chleb"))
        self.office.publish(sale("twice", "Chleb"))
        first = self.office.result("twice", "printed")
        self.office.publish(sale("twice", "Chleb"))  # again once printed: still that job
        again = self.office.result("twice", "printed", count=2)
        self.assertEqual(again["id"], first["id"])
        self.office.publish(sale("twice", "Bułka"))
        conflict = json.loads(self.office.wait_for(PREFIX + "results/twice",
                                                   lambda p: "error" in json.loads(p)))
        self.assertIn("another request", conflict["error"])
        self.assertEqual(conflict["job"]["id"], first["id"])
        # A refused request with a client id is told on its topic, a '/' in the id escaped.
        self.office.publish({"kind": "cash_in", "client_id": "till/9", "amount": "0"})
        refused = json.loads(self.office.wait_for(PREFIX + "results/till%2F9"))
        self.assertIn("amount", refused["error"])
        self.office.publish(sale("after", "Mleko"))
        self.office.result("after", "printed")
        self.assertEqual(self.names(setup), ["Chleb", "Mleko"])

    def test_every_refusal_with_a_readable_client_id_is_answered_on_its_topic_as_http_does(self):
        setup = self.agent()
        self.office.online("true")
        long_id = "x" * 250
        cp1250 = json.dumps(sale("cp1250", "NAME")).encode().replace(b"NAME", "Żółw".encode("cp1250"))
        # (client id, the message, what HTTP's 400 says of it, or None where HTTP cannot be
        # given the same: a body over the limit is a 413 there)
        refused = [
            ("cp1250", cp1250, cp1250),
            (long_id, sale(long_id, "Chleb"), {"client_id": long_id, "receipt": receipt("Chleb")}),
            ("odd", {"kind": "refund", "client_id": "odd"}, None),
            ("huge", sale("huge", "x" * 70000), None),
        ]
        self.office.publish("{not json")  # no client id to answer: said in the log only
        for client_id, message, _ in refused:
            self.office.publish(message)
        for client_id, message, over_http in refused:
            answer = json.loads(self.office.wait_for(PREFIX + "results/" + client_id))
            if over_http is not None:
                status, http_answer = setup.agent.request("POST", "/receipts", over_http)
                self.assertEqual((status, answer["error"]), (400, http_answer["error"]))
        self.assertIn("kind", json.loads(self.office.received(PREFIX + "results/odd")[0])["error"])
        self.assertIn("65536", json.loads(self.office.received(PREFIX + "results/huge")[0])["error"])
        self.assertIn("with no client id to answer", agent_log(setup))
        self.assertEqual(self.names(setup), [])

    def test_another_printers_jobs_are_never_taken(self):
        setup = self.agent()
        self.office.online("true")
        self.office.publish(sale("other", "Obcy"), topic="paragon/shop1/till2/jobs")
        self.office.publish(sale("other", "Obcy"), topic="paragon/shop2/till1/jobs")
        self.office.publish(sale("own", "Swój"))
        self.office.result("own", "printed")
        self.assertEqual(self.names(setup), ["Swój"])
        self.assertEqual(len(setup.agent.request("GET", "/jobs")[1]["jobs"]), 1)

    def test_a_wrong_password_is_refused_and_nothing_prints(self):
        setup = self.agent(password="wrong")
        wait_for("the agent to say it was refused",
                 lambda: "refused the connection: Connection Refused: not authorised"
                 in agent_log(setup))
        self.office.publish(sale("refused", "Chleb"))
        self.assertNotIn("wrong", agent_log(setup))  # no password in the log
        self.assertEqual(setup.agent.request("GET", "/jobs")[1]["jobs"], [])
        self.assertEqual(self.names(setup), [])
        self.assertEqual(self.office.received(PREFIX + "online", lambda p: p == "true"), [])

    def test_online_turns_false_when_the_agent_is_killed(self):
        setup = self.agent()
        self.office.online("true")
        setup.agent.kill()
        self.office.online("false")
        setup.restart()  # online again, and for the clean-up's clean stop
        self.office.online("true", count=2)

    def test_an_agent_killed_mid_receipt_prints_it_once_or_holds_it_with_its_reason(self):
        # Paced, a receipt of 40 lines is at the printer for seconds: killed once the journal
        # holds the attempt, it is most likely open (then cancelled and printed again whole).
        setup = AgentOnPrinter("--pace", "--think-ms", "20",
                               agent_options=self.broker.agent_options())
        self.addCleanup(setup.__exit__, None, None, None)
        names = ["Towar %d" % i for i in range(40)]
        self.office.online("true")
        self.office.publish(sale("killed", *names))
        job = self.office.result("killed", "printing")
        wait_for("the receipt at the printer",
                 lambda: journal(setup, job["id"], "counter_before") is not None)
        setup.agent.kill()
        setup.restart()
        self.office.publish(sale("killed", *names))  # delivered again: still the same job
        done = json.loads(self.office.wait_for(
            PREFIX + "results/killed", lambda p: json.loads(p).get("state") in ("printed", "held")))
        self.assertEqual(done["id"], job["id"])
        printed = fiscal_receipts(setup.printer.paper())
        if done["state"] == "printed":
            self.assertEqual(printed, [names])
        else:
            self.assertTrue(done["message"])
            self.assertEqual(printed, [])
        self.assertLessEqual(cancelled_receipts(setup.printer.paper()), 1)

    def test_jobs_around_a_broker_restart_print_once_each(self):
        setup = self.agent()
        self.office.online("true")
        before = ["before-%d" % n for n in range(3)]
        for name in before:
            self.office.publish(sale(name, name))
        self.office.close()
        self.broker.stop()
        # A job over HTTP while the broker is away: its changes reach its topic on the return.
        away = setup.agent.submit("while-away", receipt("while-away"))
        setup.agent.wait_for_state(away["id"], "printed")
        self.broker.start()
        self.office = Office(self.broker)
        wait_for("the agent to connect again",
                 lambda: agent_log(setup).count("connected to the broker") >= 2)
        self.office.result("while-away", "printed")
        after = ["after-%d" % n for n in range(2)]
        for name in after:
            self.office.publish(sale(name, name))
        self.office.result(after[-1], "printed")
        wait_for("every job printed", lambda: len(self.names(setup)) >= 6)
        self.assertEqual(sorted(self.names(setup)), sorted(before + ["while-away"] + after))

    def office_heard(self, offices, client_id):
        """The job's messages on its results topic, in the order the office got them."""
        return [json.loads(p) for office in offices
                for p in office.received(PREFIX + "results/" + client_id)]

    def test_the_office_hears_each_jobs_states_in_order_ending_with_the_true_one(self):
        setup = self.agent()
        self.office.online("true")
        by_broker = ["broker-%d" % n for n in range(3)]
        for name in by_broker:
            self.office.publish(sale(name, name))
        first_office = self.office
        first_office.close()  # its session kept by the broker, for the next
        self.broker.stop()  # while those print
        by_http = ["http-%d" % n for n in range(3)]
        ids = [setup.agent.submit(name, receipt(name))["id"] for name in by_http]
        for job_id in ids:
            setup.agent.wait_for_state(job_id, "printed")
        self.broker.start()
        self.office = Office(self.broker)  # the same persistent session
        # The office's last word on every job comes to be printed; and a job printed after the
        # return was heard after any message still with the broker or the agent.
        setup.agent.submit("marker", receipt("marker"))
        offices = (first_office, self.office)
        jobs = by_broker + by_http + ["marker"]
        wait_for("the office to hear every job printed", lambda: all(
            heard and heard[-1]["state"] == "printed"
            for heard in (self.office_heard(offices, client_id) for client_id in jobs)))
        self.assertEqual(sorted(self.names(setup)), sorted(jobs))
        for client_id in jobs:
            revisions = [m["revision"] for m in self.office_heard(offices, client_id)]
            self.assertEqual(revisions, sorted(revisions), client_id)

    def test_an_outcome_reached_while_the_broker_is_away_is_told_after_a_restart(self):
        setup = self.agent()
        self.office.online("true")
        self.office.close()
        self.broker.stop()
        job = setup.agent.submit("unheard", receipt("Chleb"))
        setup.agent.wait_for_state(job["id"], "printed")
        self.assertEqual(setup.agent.stop(), 0)
        setup.restart()  # the broker still away
        self.broker.start()
        self.office = Office(self.broker)
        self.assertEqual(self.office.result("unheard", "printed")["id"], job["id"])
        wait_for("the agent to mark it told", lambda: journal(setup, job["id"], "told") ==
                 journal(setup, job["id"], "revision"))

    def test_a_configuration_file_links_its_printers_with_their_own_users(self):
        with tempfile.TemporaryDirectory() as scratch, VirtualPrinter(VPRINTER) as printer:
            config = os.path.join(scratch, "printers.json")
            with open(config, "w") as f:
                json.dump({"state_dir": os.path.join(scratch, "state"),
                           "mqtt": {"host": "127.0.0.1", "port": self.broker.port, "site": "shop1"},
                           "printers": [{"name": "till1", "port": printer.port,
                                         "mqtt": {"user": agent_user("till1")[0],
                                                  "password_file": self.broker.password_file(
                                                      agent_user("till1")[1])}}]},
                          f)
            supervisor = subprocess.Popen([AGENT, "--config", config], stdout=subprocess.PIPE,
                                          stderr=subprocess.DEVNULL, start_new_session=True)
            try:
                read_line(supervisor)
                self.office.online("true")
                self.office.publish(sale("configured", "Chleb"))
                self.office.result("configured", "printed")
                self.assertEqual(fiscal_receipts(printer.paper()), [["Chleb"]])
            finally:
                end_process_group(supervisor, signal.SIGTERM)
                supervisor.stdout.close()


class ConnectionTest(unittest.TestCase):
    """Whether an agent connects, and keeps its connection, on an ordinary chain's day."""

    def broker(self, printers=("till1",), started=True):
        broker = Broker(printers, started=started)
        self.addCleanup(broker.close)
        return broker

    def office(self, broker):
        office = Office(broker)
        self.addCleanup(office.close)
        return office

    def agent(self, broker, printer="till1"):
        setup = AgentOnPrinter(agent_options=broker.agent_options(printer))
        self.addCleanup(setup.__exit__, None, None, None)
        return setup

    def test_an_agent_started_before_the_broker_connects_when_it_comes(self):
        broker = self.broker(started=False)
        setup = self.agent(broker)
        # Its first attempt refused, the broker comes: the agent connects without a restart.
        wait_for("the agent to find no broker", lambda: "Connection refused" in agent_log(setup))
        broker.start()
        office = self.office(broker)
        office.online("true")
        office.publish(sale("late", "Chleb"))
        office.result("late", "printed")
        self.assertEqual(fiscal_receipts(setup.printer.paper()), [["Chleb"]])
        self.assertIn("connected to the broker", agent_log(setup))

    def test_printers_whose_names_join_alike_each_keep_their_own_session(self):
        printers = ("galeria-centrum/kasa1", "galeria/centrum-kasa1")
        broker = self.broker(printers)
        office = self.office(broker)
        setups = [self.agent(broker, printer) for printer in printers]
        for printer in printers:
            office.online("true", printer=printer)
            office.publish(sale("own", printer), printer=printer)
        for printer, setup in zip(printers, setups):
            office.result("own", "printed", printer=printer)
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [[printer]])
            self.assertNotIn("lost the broker", agent_log(setup))

    def test_two_agents_for_one_printer_say_that_they_share_a_client_id(self):
        broker = self.broker()
        first, second = self.agent(broker), self.agent(broker)
        wait_for("an agent to say its client id is shared", lambda: [
            setup for setup in (first, second)
            if "the same client id paragond/shop1/till1" in agent_log(setup)])


class EarlierReleaseTest(unittest.TestCase):
    def test_jobs_left_for_an_earlier_releases_session_print_once_after_the_upgrade(self):
        broker = Broker()
        self.addCleanup(broker.close)
        office = Office(broker)
        self.addCleanup(lambda: office.close())
        # The earlier release's session (its client id, subscribed at QoS 1), then away.
        user, password = agent_user("till1")
        subprocess.run(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-u", user,
                        "-P", password, "-c", "-i", "paragond-shop1-till1", "-q", "1",
                        "-t", PREFIX + "jobs", "-E"], check=True, timeout=DEADLINE)
        office.publish(sale("left", "Chleb"))  # kept for that session alone
        with AgentOnPrinter(agent_options=broker.agent_options()) as setup:
            self.assertEqual(office.result("left", "printed")["client_id"], "left")
            wait_for("the old session marked taken", lambda: os.path.exists(
                os.path.join(setup.state_dir, "till1.old-broker-session-taken")))
            self.assertIn("took 1 job message(s) left for the earlier session", agent_log(setup))
            # Once: another start asks the broker nothing of the old session.
            self.assertEqual(setup.agent.stop(), 0)
            setup.restart()
            office.publish(sale("after", "Mleko"))
            office.result("after", "printed")
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [["Chleb"], ["Mleko"]])
            self.assertEqual(agent_log(setup).count("earlier session"), 1)


class OptionsTest(unittest.TestCase):
    def test_options_that_cannot_make_a_link_say_exactly_what_is_wrong(self):
        cases = [  # (options, said)
            (["--mqtt-site", "Łódź"], "a site's name holds only the letters a to z and A to Z"),
            (["--mqtt-site", "shop1", "--name", "kasa-Ł"], "a printer's name holds only"),
            (["--mqtt-site", "shop1", "--mqtt-cafile", "/nonexistent/ca.pem"],
             "the CA file /nonexistent/ca.pem: No such file"),
            (["--mqtt-site", "shop1", "--mqtt-certfile", os.devnull,
              "--mqtt-keyfile", "/nonexistent/key.pem"],
             "the client certificate's key /nonexistent/key.pem: No such file"),
        ]
        with tempfile.TemporaryDirectory() as state:
            for options, said in cases:
                with self.subTest(options=options):
                    done = subprocess.run([AGENT, "--port", os.devnull, "--state-dir", state,
                                           "--mqtt-host", "127.0.0.1", *options],
                                          capture_output=True, text=True, timeout=DEADLINE)
                    self.assertNotEqual(done.returncode, 0)
                    self.assertIn(said, done.stderr)


class TlsTest(unittest.TestCase):
    def test_only_clients_with_a_certificate_from_the_brokers_ca_connect(self):
        broker = Broker(tls=True)
        self.addCleanup(broker.close)
        office = Office(broker)
        self.addCleanup(lambda: office.close())
        with AgentOnPrinter(agent_options=broker.agent_options(certificate=False)) as refused:
            # Refused during the handshake or right after it, as TLS 1.3 does: said either way.
            wait_for("the agent without a certificate to say why it cannot connect", lambda: [
                line for line in agent_log(refused).splitlines()
                if "the connection to the broker failed: " in line and "certificate" in line])
            self.assertEqual(office.received(PREFIX + "online"), [])

        setup = AgentOnPrinter(agent_options=broker.agent_options())
        self.addCleanup(setup.__exit__, None, None, None)
        office.online("true")
        office.publish(sale("over-tls", "Chleb"))
        office.result("over-tls", "printed")
        self.assertEqual(fiscal_receipts(setup.printer.paper()), [["Chleb"]])

        shown = fleet(broker, "--json")
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertEqual([(p["printer"], p["online"]) for p in json.loads(shown.stdout)],
                         [("till1", True)])
        # Without a certificate, or trusting only the system's CAs (which never signed the
        # broker's), `paragon fleet` is refused and says why.
        no_certificate = fleet(broker, certificate=False)
        options = broker.login(*OFFICE)
        system_cas = options[:options.index("--mqtt-cafile")] + ["--mqtt-tls"] + \
            options[options.index("--mqtt-cafile") + 2:]
        untrusted = subprocess.run([CLI, "fleet", *system_cas], capture_output=True, text=True,
                                   timeout=DEADLINE)
        for done, said in ((no_certificate, "certificate"), (untrusted, "certificate verify")):
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertIn(said, done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
