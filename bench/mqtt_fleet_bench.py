#!/usr/bin/env python3
"""paragond agents on one mosquitto, each with its own virtual printer answering at once: how
many jobs a second the fleet prints through the broker, how long a job takes from its publishing
to its "printed" on its results topic, and the memory of the broker and of the agents.

Run by hand after `cmake --build --preset linux` (needs mosquitto and mosquitto-clients):

    python3 bench/mqtt_fleet_bench.py [--agents 8] [--jobs 400] [--paced 160] [--rate 20]

Two phases, each job a receipt of one line sent round-robin to the agents' jobs topics:
  burst   JOBS jobs published at once: jobs a second from the first publishing to the last
          printed, and the latency while they queue;
  paced   PACED jobs published at RATE a second in all, below what the fleet prints: the
          latency of a job that finds its agent idle.
Latency is from writing the job to a publishing client to the office's subscriber receiving its
"printed" (both on this machine's clock). Memory is the peak resident set (VmHWM) of mosquitto
and of each paragond at the end. Not a test: figures to read, on a machine as quiet as it gets.
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--agents", type=int, default=8)
    parser.add_argument("--jobs", type=int, default=400, help="jobs of the burst")
    parser.add_argument("--paced", type=int, default=160, help="jobs of the paced phase")
    parser.add_argument("--rate", type=float, default=20, help="paced jobs a second, in all")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "linux"))
    return parser.parse_args()


OPTIONS = arguments()
os.environ.setdefault("PARAGOND", os.path.join(OPTIONS.build, "tools/agent/paragond"))
os.environ.setdefault("PARAGON_VPRINTER",
                      os.path.join(OPTIONS.build, "tools/vprinter/paragon-vprinter"))
sys.path[:0] = [os.path.join(ROOT, "tests/agent"), os.path.join(ROOT, "tests/tools")]

from agent_fixture import DEADLINE, listening_port, read_line, wait_for  # noqa: E402
from broker_fixture import OFFICE, Broker, prefix  # noqa: E402
from processes import end_process_group  # noqa: E402
from virtual_printer import VirtualPrinter  # noqa: E402


def peak_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM for process %d" % pid)


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


class Fleet:
    def __init__(self, agents, scratch):
        self.tills = ["till%d" % n for n in range(1, agents + 1)]
        # The office hears three changes a job; past mosquitto's default of 1000 messages queued
        # for a client it would drop some.
        self.broker = Broker(printers=self.tills, settings="max_queued_messages 1000000\n")
        login = ["-h", "127.0.0.1", "-p", str(self.broker.port), "-u", OFFICE[0],
                 "-P", OFFICE[1]]
        self.heard_path = os.path.join(scratch, "heard.txt")
        self._heard = open(self.heard_path, "wb")
        self.office = subprocess.Popen(
            ["mosquitto_sub", *login, "-q", "1", "-t", "paragon/+/+/results/#",
             "-t", "paragon/+/+/online", "-F", "%U %t %p"],
            stdout=self._heard, stderr=subprocess.DEVNULL, start_new_session=True)
        self.printers, self.agents, self.publishers = [], [], {}
        for till in self.tills:
            printer = VirtualPrinter(os.environ["PARAGON_VPRINTER"])
            self.printers.append(printer)
            state = os.path.join(scratch, till)
            os.mkdir(state, 0o700)
            log = open(os.path.join(state, "agent.log"), "ab")
            agent = subprocess.Popen(
                [os.environ["PARAGOND"], "--port", printer.port, "--http-port", "0",
                 "--state-dir", state, *self.broker.agent_options(till)],
                stdout=subprocess.PIPE, stderr=log, start_new_session=True)
            listening_port(read_line(agent))
            self.agents.append(agent)
            self.publishers[till] = subprocess.Popen(
                ["mosquitto_pub", *login, "-q", "1", "-t", prefix(till) + "jobs", "-l"],
                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)
        wait_for("every agent online",
                 lambda: all(prefix(t) + "online true" in self.heard_text() for t in self.tills))

    def heard_text(self):
        with open(self.heard_path, errors="replace") as f:
            return f.read()

    def printed_at(self):
        """When the office heard each job printed, by client id."""
        printed = {}
        for line in self.heard_text().splitlines():
            parts = line.split(" ", 2)
            if len(parts) < 3 or "/results/" not in parts[1]:
                continue
            try:
                job = json.loads(parts[2])
            except ValueError:
                continue  # a line still being written
            if job.get("state") == "printed":
                printed.setdefault(job["client_id"], float(parts[0]))
        return printed

    def publish(self, n, client_id):
        till = self.tills[n % len(self.tills)]
        job = {"kind": "receipt", "client_id": client_id, "receipt": {"lines": [
            {"name": "Towar %d" % n, "quantity": "1", "price": "1.00", "vat": "A"}]}}
        publisher = self.publishers[till]
        sent = time.time()
        publisher.stdin.write((json.dumps(job) + "\n").encode())
        publisher.stdin.flush()
        return sent

    def wait_printed(self, sent):
        return wait_for("%d jobs printed" % len(sent), lambda: (
            lambda printed: printed if all(c in printed for c in sent) else None)(
                self.printed_at()), deadline=max(DEADLINE, len(sent)))

    def memory(self):
        return peak_rss_kib(self.broker.process.pid), [peak_rss_kib(a.pid) for a in self.agents]

    def close(self):
        for publisher in self.publishers.values():
            publisher.stdin.close()
            end_process_group(publisher, signal.SIGTERM)
        for agent in self.agents:
            end_process_group(agent, signal.SIGTERM)
            agent.stdout.close()
        for printer in self.printers:
            printer.close()
        end_process_group(self.office, signal.SIGTERM)
        self._heard.close()
        self.broker.close()


def latency_ms(sent, printed):
    return [(printed[c] - t) * 1000 for c, t in sent.items()]


def main():
    with tempfile.TemporaryDirectory() as scratch:
        fleet = Fleet(OPTIONS.agents, scratch)
        try:
            sent = {}
            for n in range(OPTIONS.jobs):
                client_id = "burst-%d" % n
                sent[client_id] = fleet.publish(n, client_id)
            printed = fleet.wait_printed(sent)
            seconds = max(printed[c] for c in sent) - min(sent.values())
            burst = latency_ms(sent, printed)

            paced = {}
            start = time.monotonic()
            for n in range(OPTIONS.paced):
                # Published on a schedule: a late one goes at once, the next ones keep the rate.
                time.sleep(max(0.0, start + n / OPTIONS.rate - time.monotonic()))
                client_id = "paced-%d" % n
                paced[client_id] = fleet.publish(n, client_id)
            quiet = latency_ms(paced, fleet.wait_printed(paced))
            broker_kib, agents_kib = fleet.memory()
            # The figures count only what is on paper, each job once.
            on_paper = sum(len(p.receipts()) for p in fleet.printers)
            if on_paper != OPTIONS.jobs + OPTIONS.paced:
                raise RuntimeError("%d receipts on the rolls for %d jobs"
                                   % (on_paper, OPTIONS.jobs + OPTIONS.paced))
        finally:
            fleet.close()
    print("agents %d, each with a virtual printer answering at once; one mosquitto; %d receipts "
          "on the rolls" % (OPTIONS.agents, on_paper))
    print("burst: %d jobs in %.2f s: %.1f jobs/s; publish-to-printed p50 %.0f ms, p99 %.0f ms"
          % (OPTIONS.jobs, seconds, OPTIONS.jobs / seconds, percentile(burst, 0.5),
             percentile(burst, 0.99)))
    print("paced: %d jobs at %g/s: publish-to-printed p50 %.0f ms, p99 %.0f ms, max %.0f ms"
          % (OPTIONS.paced, OPTIONS.rate, percentile(quiet, 0.5), percentile(quiet, 0.99),
             max(quiet)))
    print("peak RSS: mosquitto %.1f MiB; paragond largest %.1f MiB, all %d %.1f MiB"
          % (broker_kib / 1024, max(agents_kib) / 1024, len(agents_kib), sum(agents_kib) / 1024))


if __name__ == "__main__":
    main()
