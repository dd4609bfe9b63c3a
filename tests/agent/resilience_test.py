"""paragond through a shop's day against the virtual printer: a printer that goes away and comes
back, texts from the printer that are not ASCII, clients that hold connections open or send
slowly, bodies without a length, restarts. Receipts are counted on the virtual printer's paper."""

import http.client
import json
import os
import select
import signal
import socket
import sqlite3
import subprocess
import tempfile
import threading
import time
import unittest

from agent_fixture import (AGENT, DEADLINE, VPRINTER, AgentOnPrinter, Client, fiscal_receipts,
                           listening_port, read_line, receipt, wait_for)
from virtual_printer import VirtualPrinter

# Long enough for a loaded machine, far shorter than the time the streams and sockets below
# would hold a request that has to wait for them.
ANSWER_WITHIN = 10


def status(agent):
    return agent.request("GET", "/status")[1]


def connect(agent):
    return socket.create_connection(("127.0.0.1", agent.port), timeout=ANSWER_WITHIN)


def open_stream(agent, last_event_id=None):
    """A connection that asked for /events; (the socket, what it received so far)."""
    stream = connect(agent)
    resume = "Last-Event-ID: %s\r\n" % last_event_id if last_event_id else ""
    stream.sendall(("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer %s\r\n"
                    "%s\r\n" % (agent.token, resume)).encode())
    received = b""
    while b"\r\n\r\n" not in received:
        chunk = stream.recv(4096)
        if not chunk:
            raise AssertionError("the event stream ended before its headers")
        received += chunk
    return stream, received


def events_until(stream, received, done):
    """Reads the stream until done(events) holds; events as (id, type, data) in order."""
    while True:
        events = []
        # The last piece is an event still on its way, or nothing.
        for block in received.decode(errors="replace").split("\n\n")[:-1]:
            fields = dict(line.split(": ", 1) for line in block.splitlines() if ": " in line)
            if "event" in fields:
                events.append((fields.get("id"), fields["event"], json.loads(fields["data"])))
        if done(events):
            return events, received
        chunk = stream.recv(65536)
        if not chunk:
            raise AssertionError("the event stream ended")
        received += chunk


def timed_request(agent, method, path, body=None):
    """(status, JSON) of a request that must be answered within ANSWER_WITHIN seconds."""
    connection = http.client.HTTPConnection("127.0.0.1", agent.port, timeout=ANSWER_WITHIN)
    headers = {"Authorization": "Bearer " + agent.token}
    if body is not None:
        body = json.dumps(body).encode()
        headers["Content-Type"] = "application/json"
    try:
        connection.request(method, path, body=body, headers=headers)
        response = connection.getresponse()
        return response.status, json.loads(response.read()), response.headers
    finally:
        connection.close()


def closed_by_peer(sock):
    """Whether the other end has closed the socket (what was sent to it is read and dropped)."""
    try:
        while select.select([sock], [], [], 0)[0]:
            if not sock.recv(65536):
                return True
    except OSError:
        return True
    return False


class PrinterComesBackTest(unittest.TestCase):
    def test_a_receipt_queued_while_the_printer_is_away_prints_once_it_is_back(self):
        # How the printer goes away: switched off (its terminal closes, the link stays), or its
        # adapter pulled (the path disappears too). Either way it comes back on a new terminal.
        def switched_off(printer):
            printer.kill()

        def unplugged(printer):
            printer.kill()
            os.unlink(printer.port)

        for away in (switched_off, unplugged):
            with self.subTest(away.__name__), AgentOnPrinter() as setup:
                agent, printer = setup.agent, setup.printer
                agent.wait_for_state(agent.submit("before", receipt("Przed"))["id"], "printed")
                away(printer)
                wait_for("the agent to see the printer gone", lambda: not status(agent)["ok"])
                job = agent.submit("meanwhile", receipt("W przerwie"))
                printer.start_again()
                wait_for("the agent to see the printer back", lambda: status(agent)["ok"])
                done = agent.wait_for_state(job["id"], "printed", "held")
                self.assertEqual(done["state"], "printed", done["message"])
                self.assertEqual(fiscal_receipts(printer.paper()), [["Przed"], ["W przerwie"]])
                # And it goes on printing on the new line.
                agent.wait_for_state(agent.submit("after", receipt("Po"))["id"], "printed")
                self.assertEqual(len(fiscal_receipts(printer.paper())), 3)

    def test_a_path_that_names_another_printer_now_is_followed(self):
        with AgentOnPrinter() as setup, VirtualPrinter(VPRINTER) as replacement:
            agent = setup.agent
            agent.wait_for_state(agent.submit("first", receipt("Pierwszy"))["id"], "printed")
            # The link made anew, as udev makes a /dev/serial/by-id link for a new adapter,
            # while the old terminal still answers.
            made = setup.printer.port + ".new"
            os.symlink(os.readlink(replacement.port), made)
            os.replace(made, setup.printer.port)
            agent.wait_for_state(agent.submit("second", receipt("Drugi"))["id"], "printed")
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [["Pierwszy"]])
            self.assertEqual(fiscal_receipts(replacement.paper()), [["Drugi"]])


class PrinterTextTest(unittest.TestCase):
    def test_polish_letters_from_the_printer_reach_the_answers_as_utf8(self):
        with AgentOnPrinter("--serial", "ŁÓDŹ-Żółć-01") as setup:
            agent = setup.agent
            answer = wait_for("a status reading", lambda: (lambda s: s if s["ok"] else None)(
                status(agent)))
            self.assertEqual(answer["printer"]["fiscal"]["serial_number"], "ŁÓDŹ-Żółć-01")
            agent.wait_for_state(agent.submit("sale", receipt("Chleb"))["id"], "printed")
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [["Chleb"]])


class ConnectionsTest(unittest.TestCase):
    def test_streams_idle_and_trickling_connections_leave_requests_answered(self):
        with AgentOnPrinter() as setup:
            agent = setup.agent
            streams, idle, trickling = [], [], []
            stop = threading.Event()

            def trickle():
                # A request's headers, one byte every half second, for as long as they are taken.
                while not stop.is_set():
                    for sock in trickling:
                        try:
                            sock.send(b"G")
                        except OSError:
                            pass
                    stop.wait(0.5)

            trickler = threading.Thread(target=trickle)
            try:
                for _ in range(64):
                    streams.append(open_stream(agent)[0])
                idle += [connect(agent) for _ in range(60)]
                trickling += [connect(agent) for _ in range(12)]
                trickler.start()
                code, answer, _ = timed_request(agent, "GET", "/status")
                self.assertEqual(code, 200, answer)
                code, job, _ = timed_request(agent, "POST", "/receipts",
                                             {"client_id": "busy", "receipt": receipt("Woda")})
                self.assertEqual(code, 201, job)
                agent.wait_for_state(job["id"], "printed")
                # One stream more than the documented number is turned away, told when to return.
                code, answer, headers = timed_request(agent, "GET", "/events")
                self.assertEqual(code, 503, answer)
                self.assertGreater(int(headers["Retry-After"]), 0)
                # Idle connections and requests that never end are closed by the agent.
                wait_for("idle connections to be closed",
                         lambda: all(closed_by_peer(s) for s in idle))
                wait_for("trickling requests to be cut off",
                         lambda: all(closed_by_peer(s) for s in trickling))
                self.assertTrue(all(not closed_by_peer(s) for s in streams), "streams stay open")
            finally:
                stop.set()
                if trickler.is_alive():
                    trickler.join(DEADLINE)
                for sock in streams + idle + trickling:
                    sock.close()
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [["Woda"]])

    def test_a_chunked_body_over_the_limit_is_refused_before_it_is_all_sent(self):
        with AgentOnPrinter(agent_options=("--max-body", "4096")) as setup:
            agent = setup.agent
            sock = connect(agent)
            sock.sendall(("POST /receipts HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Authorization: Bearer %s\r\nContent-Type: application/json\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n" % agent.token).encode())
            chunk, sent, answered = b"400\r\n" + b" " * 1024 + b"\r\n", 0, False
            try:
                # Up to 8 MB, each kilobyte sent once the last was taken, until an answer comes.
                while sent < 8 << 20 and not answered:
                    sock.sendall(chunk)
                    sent += 1024
                    answered = bool(select.select([sock], [], [], 0.01)[0])
            except OSError:
                answered = True  # closed after its answer, which waits in the socket
            answer = b""
            while b"\r\n\r\n" not in answer:
                more = sock.recv(65536)
                if not more:
                    break
                answer += more
            sock.close()
            self.assertTrue(answer.startswith(b"HTTP/1.1 413"), answer[:200])
            self.assertLess(sent, 1 << 20, "refused long before the whole body came")
            self.assertEqual(agent.request("GET", "/jobs")[1]["jobs"], [])

    def test_connections_arriving_together_wait_to_be_accepted(self):
        # The queue of connections not yet accepted, as ss shows a listening socket's: with the
        # HTTP library's five, a page's streams and a till's requests arriving together found it
        # full, and a client tries a refused connection again only a second later.
        with AgentOnPrinter() as setup:
            listening = subprocess.run(["ss", "-Hltn", "sport = :%d" % setup.agent.port],
                                       capture_output=True, text=True, check=True).stdout.split()
            self.assertEqual(listening[0], "LISTEN", listening)
            self.assertGreaterEqual(int(listening[2]), 128, "the queue's length")

    def test_a_kept_alive_connection_serves_the_requests_its_answers_promise(self):
        with AgentOnPrinter() as setup:
            connection = http.client.HTTPConnection("127.0.0.1", setup.agent.port,
                                                    timeout=ANSWER_WITHIN)
            served, promised = 0, []
            try:
                while True:
                    connection.request("GET", "/health")
                    response = connection.getresponse()
                    response.read()
                    served += 1
                    if response.getheader("Connection") == "close":
                        break
                    promised.append(response.getheader("Keep-Alive"))
                    self.assertLess(served, 1000, "the connection is never closed")
            finally:
                connection.close()
            self.assertEqual(set(promised), {"timeout=5, max=%d" % served}, promised[:3])


class EventIdsTest(unittest.TestCase):
    def test_a_stream_resumed_with_an_id_from_before_a_restart_gets_the_current_state(self):
        with AgentOnPrinter("--fault", "paperout 0") as setup:
            stream, received = open_stream(setup.agent)
            held = setup.agent.submit("held", receipt("Masło"))
            events, _ = events_until(stream, received, lambda events: any(
                kind == "job" and data["state"] == "held" for _, kind, data in events))
            stream.close()
            last_id = events[-1][0]
            setup.agent.stop()
            setup.restart()
            stream, received = open_stream(setup.agent, last_id)
            events, received = events_until(stream, received, lambda events: any(
                kind == "job" and data["id"] == held["id"] for _, kind, data in events))
            self.assertEqual(events[0][1], "status", "the printer's state comes first")
            self.assertNotIn(last_id, [event_id for event_id, _, _ in events])
            # Then the live stream.
            later = setup.agent.submit("later", receipt("Ser"))
            events_until(stream, received, lambda events: any(
                kind == "job" and data["id"] == later["id"] for _, kind, data in events))
            stream.close()


    def test_streams_closed_and_opened_again_at_once_all_find_a_place(self):
        with AgentOnPrinter() as setup:
            for _ in range(2):
                streams = [open_stream(setup.agent) for _ in range(64)]
                for sock, headers in streams:
                    self.assertTrue(headers.startswith(b"HTTP/1.1 200"), headers[:100])
                for sock, _ in streams:
                    sock.close()

    def test_a_stale_resume_gets_every_waiting_job_once_in_order_while_posts_are_answered(self):
        waiting = 1500
        with AgentOnPrinter("--fault", "fail $l 18") as setup:
            setup.agent.stop()
            # Jobs held for an operator, each with a body as big as a long receipt's.
            body = json.dumps({"receipt": receipt(*["Towar %d" % i for i in range(40)])})
            with sqlite3.connect(os.path.join(setup.state_dir, "printer.journal")) as db:
                db.executemany("INSERT INTO jobs (client_id, kind, body, state, held_reason) "
                               "VALUES (?, 'receipt', ?, 'held', 'cannot_print')",
                               [("held-%d" % i, body) for i in range(waiting)])
            setup.restart()
            stream, received = open_stream(setup.agent, "1-1")  # an id of another run
            try:
                # The stream's client reads nothing yet: requests are answered all the same.
                code, job, _ = timed_request(setup.agent, "POST", "/receipts",
                                             {"client_id": "meanwhile", "receipt": receipt("Ser")})
                self.assertEqual(code, 201, job)
                events, _ = events_until(stream, received, lambda events: any(
                    kind == "job" and data["client_id"] == "meanwhile" for _, kind, data in events)
                    and len({data["id"] for _, kind, data in events if kind == "job"}) > waiting)
            finally:
                stream.close()
            self.assertEqual(events[0][1], "status", "the printer's state comes first")
            held = [data["id"] for _, kind, data in events
                    if kind == "job" and data["client_id"].startswith("held-")]
            self.assertEqual(held, sorted(set(held)), "each once, oldest first")
            self.assertEqual(len(held), waiting)


class JournalTest(unittest.TestCase):
    def test_jobs_come_in_pages_newest_first(self):
        # Every receipt refused at its first line: each job is held and stays so.
        with AgentOnPrinter("--fault", "fail $l 18") as setup:
            agent = setup.agent
            ids = [agent.submit("page-%d" % i, receipt("Towar"))["id"] for i in range(5)]
            for job_id in ids:
                agent.wait_for_state(job_id, "held")
            for job_id in (ids[1], ids[3]):
                self.assertEqual(agent.request("POST", "/jobs/%d/discard" % job_id)[0], 200)
            newest_first = ids[::-1]
            cases = [("", newest_first, None),
                     ("?limit=2", newest_first[:2], newest_first[1]),
                     ("?limit=2&before=%d" % newest_first[1], newest_first[2:4], newest_first[3]),
                     ("?before=%d" % ids[1], ids[:1], None),
                     ("?state=discarded", [ids[3], ids[1]], None),
                     ("?state=held&limit=2", [ids[4], ids[2]], ids[2])]
            for query, expected, next_before in cases:
                with self.subTest(query):
                    code, page = agent.request("GET", "/jobs" + query)
                    self.assertEqual(code, 200, page)
                    self.assertEqual([job["id"] for job in page["jobs"]], expected)
                    self.assertEqual(page["next_before"], next_before)
            for query in ("?limit=0", "?limit=501", "?limit=ten", "?before=-1", "?state=lost"):
                with self.subTest(query):
                    code, answer = agent.request("GET", "/jobs" + query)
                    self.assertEqual(code, 400, answer)
                    self.assertIn("error", answer)

    def test_old_printed_and_discarded_jobs_leave_the_journal_and_waiting_ones_stay(self):
        with AgentOnPrinter("--fault", "fail $l 18") as setup:
            agent = setup.agent
            ids = [agent.submit("old-%d" % i, receipt("Towar"))["id"] for i in range(5)]
            for job_id in ids:
                agent.wait_for_state(job_id, "held")
            agent.stop()
            # (state, days since its last change, whether it stays)
            ages = [("printed", 91, False), ("discarded", 91, False), ("held", 400, True),
                    ("queued", 400, True), ("printed", 89, True)]
            with sqlite3.connect(os.path.join(setup.state_dir, "printer.journal")) as db:
                for job_id, (state, days, _) in zip(ids, ages):
                    db.execute("UPDATE jobs SET state = ?, updated = strftime("
                               "'%Y-%m-%dT%H:%M:%fZ', 'now', ?) WHERE id = ?",
                               (state, "-%d days" % days, job_id))
            setup.restart()
            kept = sorted(job["id"] for job in setup.agent.request("GET", "/jobs")[1]["jobs"])
            self.assertEqual(kept, [job_id for job_id, (_, _, stays) in zip(ids, ages) if stays])


class SeveralPrintersTest(unittest.TestCase):
    def test_started_from_path_each_printer_keeps_its_port_across_restarts(self):
        with tempfile.TemporaryDirectory() as scratch, VirtualPrinter(VPRINTER) as printer:
            state = os.path.join(scratch, "state")
            config = os.path.join(scratch, "printers.json")
            with open(config, "w") as f:
                json.dump({"state_dir": state, "printers": [{"name": "till1",
                                                             "port": printer.port}]}, f)
            environment = dict(os.environ, PATH=os.path.dirname(AGENT) + ":" + os.environ["PATH"])
            supervisor = subprocess.Popen(["paragond", "--config", config], env=environment,
                                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            try:
                first = listening_port(read_line(supervisor))
                agent = Client(first, state)
                agent.wait_for_state(agent.submit("one", receipt("Raz"))["id"], "printed")
                with open("/proc/%d/task/%d/children" % ((supervisor.pid,) * 2)) as f:
                    child = int(f.read().split()[0])
                os.kill(child, signal.SIGKILL)
                self.assertEqual(listening_port(read_line(supervisor)), first,
                                 "the same port after the restart")
                agent.wait_for_state(agent.submit("two", receipt("Dwa"))["id"], "printed")
                self.assertEqual(fiscal_receipts(printer.paper()), [["Raz"], ["Dwa"]])
            finally:
                supervisor.terminate()
                self.assertEqual(supervisor.wait(timeout=DEADLINE), 0)
                supervisor.stdout.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
