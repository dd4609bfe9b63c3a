"""paragond against the virtual printer: each test starts both in a directory of its own."""

import http.client
import json
import os
import re
import select
import signal
import socket
import sqlite3
import subprocess
import tempfile
import time

import agent_schema
from processes import DEADLINE, end_process_group
from virtual_printer import VirtualPrinter

AGENT = os.environ["PARAGOND"]
VPRINTER = os.environ["PARAGON_VPRINTER"]


class Launch:
    """How the agent is started: the program itself, on the printer's own path, stopped by
    SIGTERM. The Windows tests put theirs in LAUNCH (the program under Wine, the printer on a
    COM port)."""

    stop_signal = signal.SIGTERM

    def command(self):
        return [AGENT]

    def port(self, path):
        """The name the agent opens the printer on its terminal `path` by."""
        return path

    def path(self, path):
        """A file's path as the agent writes it."""
        return path


LAUNCH = Launch()


def wait_for(what, condition, deadline=DEADLINE):
    """Polls condition() until it gives something true; fails after the deadline."""
    end = time.monotonic() + deadline
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.05)


def read_line(process):
    """The next line the process writes on its standard output, read without blocking past the
    deadline."""
    line = b""
    end = time.monotonic() + DEADLINE
    while not line.endswith(b"\n"):
        ready, _, _ = select.select([process.stdout], [], [], 1)
        if ready:
            chunk = os.read(process.stdout.fileno(), 1)
            if not chunk:
                raise RuntimeError("paragond ended before it listened")
            line += chunk
        if time.monotonic() > end:
            raise RuntimeError("paragond did not say where it listens")
    return line.decode()


def listening_port(line):
    """The port of "paragond: NAME on PORT, listening on http://127.0.0.1:PORT"."""
    return int(line.rsplit(":", 1)[1])


def fiscal_receipts(paper, cancelled=False):
    """The receipts on the paper roll that were printed (or, with cancelled, those cancelled),
    as their line names."""
    receipts = []
    for document in paper.split("~" * 40 + "\n"):
        if "PARAGON FISKALNY" in document and ("PARAGON ANULOWANY" in document) == cancelled:
            lines = document.split("PARAGON FISKALNY\n", 1)[1].split("-" * 40 + "\n")[1]
            receipts.append([l for l in lines.splitlines() if not l.startswith("  ")])
    return receipts


def journal(state_dir, job_id, column):
    """A column of the job's row in the agent's journal, read beside the running agent."""
    with sqlite3.connect(os.path.join(state_dir, "printer.journal")) as db:
        return db.execute("SELECT %s FROM jobs WHERE id = ?" % column, (job_id,)).fetchone()[0]


def cancelled_receipts(paper):
    return paper.count("PARAGON ANULOWANY")


def receipt(*names, price="1.00"):
    return {"lines": [{"name": n, "quantity": "1", "price": price, "vat": "A"} for n in names]}


class Client:
    """Requests to an agent on a port of 127.0.0.1, with the token of its state directory."""

    def __init__(self, port, state_dir):
        self.port = port
        with open(os.path.join(state_dir, "token")) as f:
            self.token = f.read().strip()

    def request(self, method, path, body=None, token=None, headers=None):
        """(status, the answer's JSON or text); body: an object sent as JSON, or raw bytes."""
        return self.exchange(method, path, body, token, headers)[:2]

    def exchange(self, method, path, body=None, token=None, headers=None):
        """(status, the answer's JSON or text, its headers)."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=DEADLINE)
        sent = dict(headers or {})
        if token is None:
            token = self.token
        if token:
            sent["Authorization"] = "Bearer " + token
        if body is not None and not isinstance(body, bytes):
            body = json.dumps(body).encode()
            sent["Content-Type"] = "application/json"
        try:
            connection.request(method, path, body=body, headers=sent)
            response = connection.getresponse()
            data = response.read()
        finally:
            connection.close()
        try:
            answer = json.loads(data)
        except ValueError:
            return response.status, data.decode(errors="replace"), response.headers
        agent_schema.check_answer(method, path, response.status, answer)
        return response.status, answer, response.headers

    def submit(self, client_id, printed_receipt):
        status, job = self.request("POST", "/receipts",
                                   {"client_id": client_id, "receipt": printed_receipt})
        if status not in (200, 201):
            raise AssertionError("POST /receipts: %d %s" % (status, job))
        return job

    def job(self, job_id):
        return self.request("GET", "/jobs/%d" % job_id)[1]

    def wait_for_state(self, job_id, *states):
        return wait_for("job %d to be %s" % (job_id, " or ".join(states)),
                        lambda: (lambda j: j if j["state"] in states else None)(self.job(job_id)))


class EventStream:
    """GET /events on a connection of its own; events are read as they come."""

    def __init__(self, client):
        self._socket = socket.create_connection(("127.0.0.1", client.port), timeout=DEADLINE)
        self._socket.sendall(("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
                              "%s\r\n\r\n" % client.token).encode())
        self._received = b""
        while b"\r\n\r\n" not in self._received:
            self._more()
        self._received = self._received.split(b"\r\n\r\n", 1)[1]

    def _more(self):
        chunk = self._socket.recv(4096)
        if not chunk:
            raise AssertionError("the event stream ended")
        self._received += chunk

    def wait_for(self, kind, condition):
        """The data of the first event of the kind whose data meets the condition; fails after
        the deadline."""
        end = time.monotonic() + DEADLINE
        seen = 0
        while True:
            text = self._received.decode(errors="replace")
            events = re.findall(r"event: (\w+)\ndata: (.*)\n", text)
            for event, data in events[seen:]:
                if event in agent_schema.EVENTS:
                    agent_schema.check(agent_schema.EVENTS[event], json.loads(data))
                if event == kind and condition(json.loads(data)):
                    return json.loads(data)
            seen = len(events)
            if time.monotonic() > end:
                raise AssertionError("gave up waiting for a %s event" % kind)
            self._more()

    def close(self):
        self._socket.close()


class Agent(Client):
    """paragond on a port of 127.0.0.1 (a free one unless given), with its own state directory
    (kept across a restart)."""

    def __init__(self, printer_port, state_dir, *options, http_port=0):
        self.state_dir = state_dir
        self.log = open(os.path.join(state_dir, "agent.log"), "ab")
        self.process = subprocess.Popen(
            [*LAUNCH.command(), "--port", LAUNCH.port(printer_port), "--http-port", str(http_port),
             "--state-dir", LAUNCH.path(state_dir), "--status-interval-ms", "200", *options],
            stdout=subprocess.PIPE, stderr=self.log, start_new_session=True)
        try:
            super().__init__(listening_port(read_line(self.process)), state_dir)
        except BaseException:
            self.kill()
            raise

    def kill(self):
        """Ends the agent at once, as a crash or a power cut would, with whatever it started."""
        self._end()

    def stop(self):
        """Asks the agent to stop and waits for it; returns how it ended."""
        self._end(LAUNCH.stop_signal)
        return self.process.returncode

    def _end(self, stop_signal=None):
        end_process_group(self.process, stop_signal)
        self.process.stdout.close()
        self.log.close()


class AgentOnPrinter:
    """A virtual printer and an agent on it, stopped at the end of the block."""

    def __init__(self, *printer_options, agent_options=()):
        self._dir = tempfile.TemporaryDirectory()
        self.state_dir = os.path.join(self._dir.name, "state")
        os.mkdir(self.state_dir, 0o700)
        self.printer = VirtualPrinter(VPRINTER, *printer_options)
        self.agent_options = agent_options
        try:
            self.agent = Agent(self.printer.port, self.state_dir, *agent_options)
        except BaseException:
            self.printer.close()
            self._dir.cleanup()
            raise

    def restart(self, same_port=False):
        """A new agent on the same printer and journal; on the same HTTP port when asked, as
        a till's page expects it after the agent ended."""
        self.agent = Agent(self.printer.port, self.state_dir, *self.agent_options,
                           http_port=self.agent.port if same_port else 0)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        status = self.agent.stop()
        with open(os.path.join(self.state_dir, "agent.log"), errors="replace") as f:
            log = f.read()
        self.printer.close()
        self._dir.cleanup()
        # A clean stop: the sanitizers' reports, too, end the agent with another status.
        if exc[0] is None and status != 0:
            raise AssertionError("paragond ended with %s:\n%s" % (status, log[-3000:]))
