"""paragond against the virtual printer on a pseudo-terminal. Receipts are counted on the virtual
printer's own paper roll, never taken from the agent's word."""

import fcntl
import json
import os
import re
import signal
import socket
import stat
import subprocess
import tempfile
import termios
import threading
import unittest

import agent_fixture
from agent_fixture import (AGENT, DEADLINE, VPRINTER, Agent, AgentOnPrinter, Client, EventStream,
                           cancelled_receipts, fiscal_receipts, journal, listening_port, read_line,
                           receipt, wait_for)
from processes import end_process_group
from virtual_printer import VirtualPrinter


class PrintingTest(unittest.TestCase):
    def test_receipts_from_several_clients_at_once_print_once_and_in_order(self):
        clients, each = 4, 3
        with AgentOnPrinter() as setup:
            jobs, errors = [], []

            def till(number):
                try:
                    for sale in range(each):
                        name = "T%d-%d" % (number, sale)
                        jobs.append((setup.agent.submit(name, receipt(name))["id"], name))
                except Exception as e:  # reported by the main thread
                    errors.append(e)

            threads = [threading.Thread(target=till, args=(n,)) for n in range(clients)]
            for t in threads:
                t.start()
            for t in threads:
                t.join(DEADLINE)
            self.assertEqual(errors, [])
            for job_id, _ in jobs:
                setup.agent.wait_for_state(job_id, "printed")
            printed = [names[0] for names in fiscal_receipts(setup.printer.paper())]
            self.assertEqual(printed, [name for _, name in sorted(jobs)],
                             "each printed once, in the order the agent queued them")
            for number in range(clients):
                own = [n for n in printed if n.startswith("T%d-" % number)]
                self.assertEqual(own, ["T%d-%d" % (number, s) for s in range(each)])

    def test_the_same_client_id_twice_is_one_job_and_one_receipt(self):
        with AgentOnPrinter() as setup:
            status, first = setup.agent.request(
                "POST", "/receipts", {"client_id": "till-1/0042", "receipt": receipt("Chleb")})
            self.assertEqual(status, 201)
            status, second = setup.agent.request(
                "POST", "/receipts", {"client_id": "till-1/0042", "receipt": receipt("Chleb")})
            self.assertEqual(status, 200)
            self.assertEqual(second["id"], first["id"])
            setup.agent.wait_for_state(first["id"], "printed")
            # Once printed, the id still names that job: nothing is printed again.
            status, third = setup.agent.request(
                "POST", "/receipts", {"client_id": "till-1/0042", "receipt": receipt("Chleb")})
            self.assertEqual((status, third["state"]), (200, "printed"))
            # A later job proves the worker went on past the repeated id.
            later = setup.agent.submit("till-1/0043", receipt("Bułka"))
            setup.agent.wait_for_state(later["id"], "printed")
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [["Chleb"], ["Bułka"]])
            self.assertEqual(len(setup.agent.request("GET", "/jobs")[1]["jobs"]), 2)

    def test_reports_and_cash_are_jobs_like_receipts(self):
        with AgentOnPrinter() as setup:
            for path, body, printed in [
                    ("/cash/in", {"client_id": "c1", "amount": "100.00"}, "100.00"),
                    ("/cash/out", {"client_id": "c2", "amount": "30.5"}, "30.50"),
                    ("/reports/daily", {"client_id": "r1"}, "RAPORT FISKALNY DOBOWY")]:
                status, job = setup.agent.request("POST", path, body)
                self.assertEqual(status, 201, path)
                self.assertEqual(setup.agent.wait_for_state(job["id"], "printed", "held")["state"],
                                 "printed", path)
                self.assertIn(printed, setup.printer.paper(), path)
            status, answer = setup.agent.request("GET", "/status")
            self.assertEqual(status, 200)
            wait_for("the drawer in the status", lambda: setup.agent.request("GET", "/status")[1]
                     ["printer"]["fiscal"]["drawer"] == "69.50")
            for path, body in [("/cash/in", {"client_id": "c3", "amount": "-1"}),
                               ("/cash/out", {"client_id": "c4"}),
                               ("/reports/daily", {})]:
                status, answer = setup.agent.request("POST", path, body)
                self.assertEqual(status, 400, path)
                self.assertIn("error", answer)


class ResultTest(unittest.TestCase):
    def test_printed_jobs_carry_what_the_printer_told_of_them(self):
        with AgentOnPrinter("--clock", "2031-02-03 04:05:06") as setup:
            sale = {"lines": [{"name": "Masło", "quantity": "2", "price": "7.25", "vat": "A"},
                              {"name": "Bułka", "quantity": "3", "price": "0.70", "vat": "B"}],
                    "cash": "20.00"}
            for number in (1, 2):
                job = setup.agent.submit("sale-%d" % number, sale)
                done = setup.agent.wait_for_state(job["id"], "printed", "held")
                self.assertEqual(done["state"], "printed", done["message"])
                on_paper = int(re.findall(r"^#(\d+)", setup.printer.paper(), re.M)[-1])
                result = done["result"]
                self.assertEqual(result["receipt_number"], on_paper)
                self.assertEqual((result["total"], result["change"]), ("16.60", "3.40"))
                self.assertEqual(result["vat_totals"], {"A": "14.50", "B": "2.10"})
                self.assertRegex(result["printed_at"], r"^2031-02-03T04:\d\d:\d\d$")
            for path, body, expected in [
                    ("/cash/in", {"client_id": "c1", "amount": "100.00"},
                     {"amount": "100.00", "drawer": "133.20"}),
                    ("/reports/daily", {"client_id": "r1"},
                     {"day_total": "33.20"})]:
                job = setup.agent.request("POST", path, body)[1]
                done = setup.agent.wait_for_state(job["id"], "printed", "held")
                self.assertEqual(done["state"], "printed", done["message"])
                for key, value in expected.items():
                    self.assertEqual(done["result"][key], value, path)
                self.assertIn("printed_at", done["result"])
            self.assertEqual(done["result"]["day_totals"]["A"], "29.00")


class SeveralPrintersTest(unittest.TestCase):
    def test_a_configuration_file_gives_each_printer_its_own_agent(self):
        with tempfile.TemporaryDirectory() as scratch, \
                VirtualPrinter(VPRINTER) as first, VirtualPrinter(VPRINTER) as second:
            state = os.path.join(scratch, "state")
            config = os.path.join(scratch, "printers.json")
            launch = agent_fixture.LAUNCH
            with open(config, "w") as f:
                json.dump({"state_dir": launch.path(state),
                           "printers": [{"name": "till1", "port": launch.port(first.port)},
                                        {"name": "till2", "port": launch.port(second.port)}]}, f)
            supervisor = subprocess.Popen([*launch.command(), "--config", launch.path(config)],
                                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                          start_new_session=True)
            try:
                ports = {}
                for _ in range(2):
                    line = read_line(supervisor)
                    ports[line.split()[1]] = listening_port(line)
                for name, printer in [("till1", first), ("till2", second)]:
                    agent = Client(ports[name], state)
                    agent.wait_for_state(agent.submit("sale", receipt("Sprzedaż " + name))["id"],
                                         "printed")
                    self.assertEqual(fiscal_receipts(printer.paper()), [["Sprzedaż " + name]])
                self.assertTrue(os.path.exists(os.path.join(state, "till2.journal")))
            finally:
                end_process_group(supervisor, launch.stop_signal)
                supervisor.stdout.close()
            self.assertEqual(supervisor.returncode, 0, "the supervisor stops cleanly")


class ExactlyOnceTest(unittest.TestCase):
    # (the command whose answer is lost, receipts printed, receipts cancelled on the way)
    LOST_ANSWERS = [("$e", 1, 0),   # the receipt closed: settled as printed, not printed again
                    ("$l", 1, 1)]   # it stayed open: cancelled, then printed once

    def test_a_lost_answer_is_settled_by_asking_the_printer(self):
        for code, printed, cancelled in self.LOST_ANSWERS:
            with self.subTest(code=code), AgentOnPrinter("--fault", "noanswer " + code) as setup:
                job = setup.agent.submit("lost-" + code, receipt("Mleko", "Ser"))
                done = setup.agent.wait_for_state(job["id"], "printed", "held")
                self.assertEqual(done["state"], "printed", done["message"])
                paper = setup.printer.paper()
                self.assertEqual(len(fiscal_receipts(paper)), printed)
                self.assertEqual(cancelled_receipts(paper), cancelled)
                # The next job goes through normally.
                setup.agent.wait_for_state(setup.agent.submit("next", receipt("Jaja"))["id"],
                                           "printed")
                self.assertEqual(len(fiscal_receipts(setup.printer.paper())), printed + 1)

    def test_an_agent_killed_mid_receipt_settles_it_after_a_restart(self):
        # (what happens, the printer's options, what shows the moment to kill the agent, the
        # cancelled receipts allowed). Killed once the attempt is in the journal, a paced receipt
        # of 40 lines is most likely open (then it is cancelled), but may not have begun or may
        # have closed; killed while it waits for the lost answer to the receipt's end, the
        # receipt is closed and nothing is cancelled.
        cases = [("killed while it prints", ("--pace", "--think-ms", "20"),
                  lambda setup, job: journal(setup.state_dir, job, "counter_before") is not None,
                  (0, 1)),
                 ("killed after the receipt's end", ("--fault", "noanswer $e"),
                  lambda setup, job: fiscal_receipts(setup.printer.paper()), (0,))]
        for name, options, moment, cancelled in cases:
            with self.subTest(name), AgentOnPrinter(*options) as setup:
                job = setup.agent.submit("killed", receipt(*["Towar %d" % i for i in range(40)]))
                wait_for("the moment to kill", lambda: moment(setup, job["id"]))
                setup.agent.kill()
                self.assertEqual(journal(setup.state_dir, job["id"], "state"), "printing")
                setup.restart()
                done = setup.agent.wait_for_state(job["id"], "printed", "held")
                self.assertEqual(done["state"], "printed", done["message"])
                paper = setup.printer.paper()
                self.assertEqual(len(fiscal_receipts(paper)), 1)
                self.assertEqual(len(fiscal_receipts(paper)[0]), 40)
                self.assertIn(cancelled_receipts(paper), cancelled)

    def test_paper_out_holds_the_job_until_a_retry_after_the_paper_is_back(self):
        with AgentOnPrinter("--fault", "paperout 0") as setup:
            job = setup.agent.submit("paper", receipt("Kawa"))
            held = setup.agent.wait_for_state(job["id"], "held")
            self.assertIn("the paper has run out", held["message"], "the paper named")
            self.assertEqual(held["error"]["kind"], "paper_out")
            # A retry while the paper is still out holds it again; nothing printed.
            self.assertEqual(setup.agent.request("POST", "/jobs/%d/retry" % job["id"])[0], 200)
            wait_for("the retry to be tried", lambda: setup.agent.job(job["id"])["state"] == "held"
                     and setup.agent.job(job["id"])["updated"] != held["updated"])
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [])
            setup.printer.console("refill")
            wait_for("the agent to see the paper back", lambda: (
                lambda s: s["ok"] and not s["printer"]["printer"]["paper_out"])(
                    setup.agent.request("GET", "/status")[1]))
            self.assertEqual(setup.agent.request("POST", "/jobs/%d/retry" % job["id"])[0], 200)
            done = setup.agent.wait_for_state(job["id"], "printed", "held")
            self.assertEqual(done["state"], "printed", done["message"])
            self.assertNotIn("error", done, "what failed before is over")
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [["Kawa"]])

    def test_operators_orders_apply_to_held_jobs_only(self):
        with AgentOnPrinter("--fault", "fail $l 18") as setup:
            job = setup.agent.submit("refused", receipt("Cukier"))
            held = setup.agent.wait_for_state(job["id"], "held")
            self.assertIn("Błędne oznaczenie stawki PTU", held["message"])
            # The printer's refusal as the engine gave it, for whoever decides about the job.
            refusal = held["error"]["printer_error"]
            self.assertEqual((held["error"]["kind"], refusal["command"], refusal["number"]),
                             ("refused", "$l", 18))
            self.assertTrue(refusal["text"].startswith("Błędne oznaczenie stawki PTU"), refusal)
            path = "/jobs/%d/" % job["id"]
            self.assertEqual(setup.agent.request("POST", path + "discard")[0], 200)
            self.assertEqual(setup.agent.job(job["id"])["state"], "discarded")
            for order, status in [("retry", 409), ("discard", 409)]:
                self.assertEqual(setup.agent.request("POST", path + order)[0], status, order)
            for method, missing in [("GET", "/jobs/99"), ("POST", "/jobs/99/retry")]:
                self.assertEqual(setup.agent.request(method, missing)[0], 404, missing)
            self.assertEqual(setup.printer.paper().count("PARAGON FISKALNY"), 1,
                             "only the cancelled attempt")


class StatusTest(unittest.TestCase):
    def test_status_answers_from_the_last_reading_while_a_long_receipt_prints(self):
        with AgentOnPrinter("--pace", "--think-ms", "50") as setup:
            # A job queued before the agent's first reading would leave it nothing to answer from.
            wait_for("the first status reading", lambda: isinstance(
                setup.agent.request("GET", "/status")[1].get("age_ms"), int))
            job = setup.agent.submit("long", receipt(*["Pozycja %d" % i for i in range(40)]))
            setup.agent.wait_for_state(job["id"], "printing")
            answers = []
            while setup.agent.job(job["id"])["state"] == "printing":
                answers.append(setup.agent.request("GET", "/status"))
            self.assertTrue(answers, "asked while it printed")
            for status, answer in answers:
                self.assertEqual(status, 200)
                self.assertIsInstance(answer["age_ms"], int)
                self.assertTrue(answer["ok"])
                self.assertIn("fiscal", answer["printer"])
            self.assertTrue(any(a["printing"] for _, a in answers))
            self.assertEqual(len(fiscal_receipts(setup.printer.paper())), 1)

    def test_paper_out_with_a_receipt_left_open_is_not_ready_anywhere(self):
        with AgentOnPrinter("--fault", "paperout 1 $l") as setup:
            events = EventStream(setup.agent)
            self.addCleanup(events.close)
            # The paper runs out after the sale line: the end and its cancel are refused, the
            # receipt stays open.
            job = setup.agent.submit("paper", receipt("Kawa"))
            setup.agent.wait_for_state(job["id"], "held")
            status = wait_for("the open receipt in the status", lambda: (
                lambda s: s if "receipt_open" in s["conditions"] else None)(
                    setup.agent.request("GET", "/status")[1]))
            self.assertIs(status["ready"], False)
            self.assertIn("paper_out", status["conditions"])
            self.assertIs(status["printer"]["printer"]["paper_out"], True)
            self.assertIs(status["printer"]["ready"], False)
            code, health = setup.agent.request("GET", "/health", token="")
            self.assertEqual(code, 503)
            self.assertEqual(health, {"ready": False, "conditions": status["conditions"]})
            event = events.wait_for("status", lambda e: "receipt_open" in e["conditions"])
            self.assertIs(event["ready"], False)
            self.assertIn("paper_out", event["conditions"])

    def test_health_needs_no_token_and_tells_nothing_else(self):
        with AgentOnPrinter() as setup:
            code, health = wait_for("a first reading", lambda: (
                lambda answer: answer if answer[0] == 200 else None)(
                    setup.agent.request("GET", "/health", token="")))
            self.assertEqual(set(health), {"ready", "conditions"})
            self.assertIs(health["ready"], True)
        with tempfile.TemporaryDirectory() as scratch:
            # No printer behind the port: offline.
            state = os.path.join(scratch, "state")
            os.mkdir(state, 0o700)
            agent = Agent(os.path.join(scratch, "missing"), state)
            try:
                code, health = wait_for("the failed open", lambda: (
                    lambda answer: answer if answer[0] == 503 else None)(
                        agent.request("GET", "/health", token="")))
                self.assertEqual(health, {"ready": False, "conditions": ["offline"]})
            finally:
                agent.stop()

    def test_events_tell_job_changes(self):
        with AgentOnPrinter() as setup:
            stream = socket.create_connection(("127.0.0.1", setup.agent.port), timeout=DEADLINE)
            stream.sendall(("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer %s"
                            "\r\n\r\n" % setup.agent.token).encode())
            received = b""

            def more():
                chunk = stream.recv(4096)
                self.assertTrue(chunk, "the event stream ended")
                return chunk

            while b"text/event-stream" not in received:
                received += more()
            job = setup.agent.submit("evented", receipt("Herbata"))
            states = []
            while "printed" not in states:
                received += more()
                states = [json.loads(line[6:])["state"] for line in received.decode(
                    errors="replace").splitlines() if line.startswith("data: {\"id\":%d," % job["id"])]
            stream.close()
            self.assertEqual(states[0], "queued")
            self.assertIn("printing", states)


class SecurityTest(unittest.TestCase):
    def test_the_door_is_closed_to_what_lacks_the_token_or_comes_from_elsewhere(self):
        with AgentOnPrinter(agent_options=("--max-body", "4096",
                                           "--allow-origin", "https://till.example")) as setup:
            agent = setup.agent
            good = {"client_id": "s1", "receipt": receipt("Sól")}
            own = "http://127.0.0.1:%d" % agent.port
            cases = [
                ("no token", "GET", "/status", None, "", {}, 401),
                ("wrong token", "GET", "/jobs", None, "0" * 64, {}, 401),
                ("token a byte short", "GET", "/jobs", None, agent.token[:-1], {}, 401),
                ("no token on a job", "POST", "/receipts", good, "", {}, 401),
                ("foreign origin", "GET", "/status", None, None,
                 {"Origin": "https://evil.example"}, 403),
                ("foreign origin, no token", "POST", "/receipts", good, "",
                 {"Origin": "https://evil.example"}, 403),
                ("allowed origin", "GET", "/status", None, None,
                 {"Origin": "https://till.example"}, 200),
                ("own page's origin", "GET", "/status", None, None, {"Origin": own}, 200),
                ("malformed JSON", "POST", "/receipts", b"{\"client_id\": ", None, {}, 400),
                ("not an object", "POST", "/receipts", b"[1]", None, {}, 400),
                ("no client id", "POST", "/receipts", {"receipt": receipt("A")}, None, {}, 400),
                ("bad receipt", "POST", "/receipts",
                 {"client_id": "s2", "receipt": {"lines": []}}, None, {}, 400),
                ("too large", "POST", "/receipts", b"{" + b" " * 5000 + b"}", None, {}, 413),
                ("the page needs no token", "GET", "/", None, "", {}, 200),
            ]
            for name, method, path, body, token, headers, expected in cases:
                with self.subTest(name):
                    status, answer = agent.request(method, path, body, token, headers)
                    self.assertEqual(status, expected, answer)
                    if expected >= 400:
                        self.assertIsInstance(answer["error"], str)
            self.assertIn("malformed JSON", agent.request("POST", "/receipts", b"{,}")[1]["error"])
            # An allowed origin's page may read the answers: its preflight needs no token.
            till = {"Origin": "https://till.example",
                    "Access-Control-Request-Headers": "authorization,content-type"}
            status, _, headers = agent.exchange("OPTIONS", "/receipts", token="", headers=till)
            self.assertEqual(status, 204)
            self.assertEqual(headers["Access-Control-Allow-Origin"], "https://till.example")
            allowed = headers["Access-Control-Allow-Headers"].split(", ")
            self.assertIn("Authorization", allowed)
            self.assertIn("Last-Event-ID", allowed, "a till's page resumes its event stream")
            status, _, headers = agent.exchange("GET", "/status", headers=till)
            self.assertEqual(headers["Access-Control-Allow-Origin"], "https://till.example")
            status, _, headers = agent.exchange("OPTIONS", "/receipts", token="",
                                                headers={"Origin": "https://evil.example"})
            self.assertEqual(status, 403)
            self.assertNotIn("Access-Control-Allow-Origin", headers)
            self.assertEqual(setup.printer.paper(), "", "nothing refused reached the printer")
            agent.stop()
            with open(os.path.join(setup.state_dir, "agent.log")) as log:
                self.assertNotIn(agent.token, log.read())

    def test_the_token_is_made_once_for_the_user_alone(self):
        with AgentOnPrinter() as setup:
            path = os.path.join(setup.state_dir, "token")
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
            shown = subprocess.run([AGENT, "--token", "--state-dir", setup.state_dir],
                                   capture_output=True, text=True, timeout=DEADLINE)
            self.assertEqual(shown.stdout.strip(), setup.agent.token)
            self.assertEqual(len(setup.agent.token), 64)
            os.chmod(path, 0o644)
            refused = subprocess.run([AGENT, "--token", "--state-dir", setup.state_dir],
                                     capture_output=True, text=True, timeout=DEADLINE)
            self.assertNotEqual(refused.returncode, 0)
            self.assertIn("readable by others", refused.stderr)

    @unittest.skipUnless(os.geteuid() == 0, "needs root: the token root asks for in a service's "
                         "state directory")
    def test_root_leaves_a_services_state_directory_the_services(self):
        service = 65534  # nobody: the service's user, owner of its state directory
        with tempfile.TemporaryDirectory() as work:
            os.chmod(work, 0o755)
            state = os.path.join(work, "state")
            os.mkdir(state, 0o700)
            os.chown(state, service, service)
            token = os.path.join(state, "token")

            def ask_token():
                return subprocess.run([AGENT, "--token", "--state-dir", state],
                                      capture_output=True, text=True, timeout=DEADLINE)

            # A token root left there before: handed over as it is read. A new one: made the
            # service's. Either way the same token is shown again and the file stays private.
            with open(token, "w", opener=lambda path, flags: os.open(path, flags, 0o600)) as f:
                f.write("ab" * 32 + "\n")
            for first in ("ab" * 32, None):
                if first is None:
                    os.remove(token)
                shown = [ask_token() for _ in range(2)]
                for run in shown:
                    self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(shown[0].stdout, shown[1].stdout)
                if first:
                    self.assertEqual(shown[0].stdout.strip(), first)
                info = os.stat(token)
                self.assertEqual((info.st_uid, info.st_gid), (service, service))
                self.assertEqual(stat.S_IMODE(info.st_mode), 0o600)
            # The agent itself, as root there, would make a journal the service cannot open.
            refused = subprocess.run([AGENT, "--state-dir", state, "--port", "/dev/null",
                                      "--http-port", "0"],
                                     capture_output=True, text=True, timeout=DEADLINE)
            self.assertEqual(refused.returncode, 1)
            self.assertIn("belongs to the user nobody", refused.stderr)
            self.assertEqual(sorted(os.listdir(state)), ["token"])

    def test_version_names_the_agent_and_the_library(self):
        result = subprocess.run([AGENT, "--version"], capture_output=True, text=True,
                                timeout=DEADLINE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"^paragond \d+\.\d+\.\d+\n")
        self.assertRegex(result.stdout, r"library \d+\.\d+\.\d+ \(loaded from .*libparagon")

    def test_a_stop_asked_as_soon_as_it_listens_ends_it(self):
        # The stop may come before the HTTP loop has begun (a service manager, a test): it must
        # not be lost. Several starts, as the moment is a narrow one.
        with AgentOnPrinter() as setup:
            setup.agent.stop()
            for _ in range(10):
                setup.restart()
                self.assertEqual(setup.agent.stop(), 0)
            setup.restart()


class StartTest(unittest.TestCase):
    """What stands in the agent's way is said on its standard error (the console, the service's
    log, the system's journal), not only in GET /status."""

    def agent_log(self, state):
        with open(os.path.join(state, "agent.log"), errors="replace") as f:
            return f.read()

    def test_a_port_it_cannot_open_is_said_in_the_tools_words_and_tried_again(self):
        with VirtualPrinter(VPRINTER) as printer, tempfile.TemporaryDirectory() as state:
            # Held as this library holds a port: exclusive, and locked.
            held = os.open(printer.port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
            try:
                fcntl.ioctl(held, termios.TIOCEXCL)
                fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
                for case, port, reason in [
                        ("missing", os.path.join(state, "ttyUSB9"), "no such device"),
                        ("held by another program", printer.port, "in use by")]:
                    with self.subTest(case):
                        self.check_said_as_the_tool_says(state, port, reason, held)
            finally:
                os.close(held)

    def check_said_as_the_tool_says(self, state, port, reason, held):
        tool = subprocess.run([os.environ["PARAGON_CLI"], "status", "--port", port],
                              capture_output=True, text=True, timeout=DEADLINE)
        self.assertEqual(tool.returncode, 3, tool.stderr)
        words = tool.stderr.strip().removeprefix("paragon: ")
        self.assertIn(reason, words)
        agent = Agent(port, state)
        try:
            wait_for("the agent to say: " + words,
                     lambda: "paragond: %s\n" % words in self.agent_log(state))
            self.assertEqual(agent.request("GET", "/status")[1]["error"], words)
            if reason == "in use by":
                # Let go: the agent, trying again, takes the port.
                fcntl.flock(held, fcntl.LOCK_UN)
                fcntl.ioctl(held, termios.TIOCNXCL)
                wait_for("the printer to answer",
                         lambda: agent.request("GET", "/status")[1]["ok"])
                self.assertIn("paragond: %s: the printer answers\n" % port, self.agent_log(state))
        finally:
            status = agent.stop()
        self.assertEqual(status, 0, self.agent_log(state))

    def test_an_http_port_in_use_is_refused_with_the_systems_reason_and_who_listens(self):
        with AgentOnPrinter() as setup, tempfile.TemporaryDirectory() as state:
            # Another agent on the same HTTP port, as the service and a console agent would be:
            # refused, not listening beside the first, which it names.
            second = subprocess.run([AGENT, "--port", setup.printer.port, "--state-dir", state,
                                     "--http-port", str(setup.agent.port)],
                                    capture_output=True, text=True, timeout=DEADLINE)
            self.assertEqual(second.returncode, 1, second.stderr)
            self.assertIn("paragond: cannot listen on 127.0.0.1:%d: Address already in use: "
                          "paragond (process %d)\n" % (setup.agent.port, setup.agent.process.pid),
                          second.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
