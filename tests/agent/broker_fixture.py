"""mosquitto on 127.0.0.1 for the agent's broker link: its own users, ACL and persistence, on
plain TCP or on TLS with certificates the fixture makes; and a back office that publishes jobs
and keeps what it hears, through mosquitto's own clients."""

import json
import os
import signal
import socket
import subprocess
import tempfile

from agent_fixture import DEADLINE, wait_for
from processes import end_process_group

CLI = os.environ.get("PARAGON_CLI")
SITE = "shop1"
OFFICE = ("office", "office-secret")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def site_and_name(printer):
    """A printer is named by its name alone (at SITE) or as SITE/NAME."""
    return tuple(printer.split("/", 1)) if "/" in printer else (SITE, printer)


def prefix(printer):
    """The topics of the printer's agent."""
    return "paragon/%s/%s/" % site_and_name(printer)


def agent_user(printer):
    """The user name and password of the printer's agent ('.' is in no name: users of
    different sites' printers never meet)."""
    site, name = site_and_name(printer)
    return ("%s.%s" % (site, name), "secret-%s-%s" % (site, name))


def make_certificates(directory):
    """A CA, the broker's certificate for 127.0.0.1 and a client certificate, all signed by the
    CA; returns their paths by name."""
    paths = {name: os.path.join(directory, name) for name in
             ("ca.crt", "ca.key", "server.crt", "server.key", "client.crt", "client.key")}

    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True, timeout=DEADLINE)

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=test CA",
            "-keyout", paths["ca.key"], "-out", paths["ca.crt"])
    for name, extension in (("server", "subjectAltName=IP:127.0.0.1"),
                            ("client", "extendedKeyUsage=clientAuth")):
        request = os.path.join(directory, name + ".csr")
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name,
                "-keyout", paths[name + ".key"], "-out", request)
        extensions = os.path.join(directory, name + ".ext")
        with open(extensions, "w") as f:
            f.write(extension + "\n")
        openssl("x509", "-req", "-in", request, "-CA", paths["ca.crt"], "-CAkey", paths["ca.key"],
                "-CAcreateserial", "-days", "2", "-extfile", extensions,
                "-out", paths[name + ".crt"])
    return paths


class Broker:
    """mosquitto on a free port of 127.0.0.1: the office may do anything, each printer's agent
    read its own jobs and write its own topics; sessions and retained messages persist across a
    restart. With tls, only TLS, and a client certificate signed by its CA is required; settings:
    more lines of mosquitto's configuration; started=False: only when start() is called."""

    def __init__(self, printers=("till1",), tls=False, settings="", started=True):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name
        self.port = free_port()
        self.certificates = make_certificates(self.dir) if tls else None
        passwords = os.path.join(self.dir, "passwords")
        for user, password in [OFFICE] + [agent_user(p) for p in printers]:
            subprocess.run(["mosquitto_passwd", "-b"] + (["-c"] if user == OFFICE[0] else []) +
                           [passwords, user, password], check=True, capture_output=True)
        with open(os.path.join(self.dir, "acl"), "w") as f:
            f.write("user office\ntopic readwrite paragon/#\n")
            for printer in printers:
                f.write("\nuser %s\ntopic read %sjobs\n" % (agent_user(printer)[0],
                                                            prefix(printer)) +
                        "".join("topic write %s%s\n" % (prefix(printer), t)
                                for t in ("results/#", "status", "online")))
        self.config = os.path.join(self.dir, "mosquitto.conf")
        with open(self.config, "w") as f:
            f.write("listener %d 127.0.0.1\n" % self.port)
            if tls:
                c = self.certificates
                f.write("cafile %s\ncertfile %s\nkeyfile %s\nrequire_certificate true\n"
                        % (c["ca.crt"], c["server.crt"], c["server.key"]))
            f.write("allow_anonymous false\npassword_file %s\n"
                    "acl_file %s/acl\npersistence true\npersistence_location %s/\n"
                    "log_dest stderr\nuser %s\n%s"
                    % (passwords, self.dir, self.dir,
                       "root" if os.getuid() == 0 else os.environ.get("USER", "nobody"), settings))
        self.process = None
        if started:
            self.start()

    def start(self):
        self._log = open(os.path.join(self.dir, "broker.log"), "ab")
        self.process = subprocess.Popen(["mosquitto", "-c", self.config], stdout=self._log,
                                        stderr=self._log, start_new_session=True)
        wait_for("the broker to listen", self._listening)

    def _listening(self):
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
            return True
        except OSError:
            return False

    def stop(self):
        """A clean stop: the broker writes its sessions and retained messages down."""
        if self.process is None:
            return
        end_process_group(self.process, signal.SIGTERM)
        self.process = None
        self._log.close()

    def password_file(self, password):
        descriptor, path = tempfile.mkstemp(dir=self.dir, prefix="password-")
        with os.fdopen(descriptor, "w") as f:
            f.write(password + "\n")
        return path

    def login(self, user, password, certificate=True):
        """The options of paragond and `paragon fleet` for this broker, as this user."""
        options = ["--mqtt-host", "127.0.0.1", "--mqtt-port", str(self.port), "--mqtt-user", user,
                   "--mqtt-password-file", self.password_file(password)]
        if self.certificates:
            options += ["--mqtt-cafile", self.certificates["ca.crt"]]
            if certificate:
                options += ["--mqtt-certfile", self.certificates["client.crt"],
                            "--mqtt-keyfile", self.certificates["client.key"]]
        return options

    def agent_options(self, printer="till1", password=None, certificate=True):
        user, right_password = agent_user(printer)
        site, name = site_and_name(printer)
        return ("--name", name, "--mqtt-site", site,
                *self.login(user, password or right_password, certificate))

    def close(self):
        self.stop()
        self._dir.cleanup()


def fleet_command(broker, login=OFFICE, certificate=True):
    """`paragon fleet` as the office; it must end by itself once the broker has sent every
    printer's state, long before its listening time of ten minutes."""
    return [CLI, "fleet", *broker.login(*login, certificate=certificate), "--listen", "600"]


def fleet(broker, *args, login=OFFICE, certificate=True):
    return subprocess.run([*fleet_command(broker, login, certificate), *args],
                          capture_output=True, text=True, timeout=DEADLINE)


class Office:
    """The back office, through mosquitto's own clients: publishes jobs, and keeps every message
    under the topics it follows (by default every printer's)."""

    def __init__(self, broker, topic="paragon/#"):
        self._login = ["-h", "127.0.0.1", "-p", str(broker.port), "-u", OFFICE[0],
                       "-P", OFFICE[1]]
        if broker.certificates:
            c = broker.certificates
            self._login += ["--cafile", c["ca.crt"], "--cert", c["client.crt"],
                            "--key", c["client.key"]]
        self._path = os.path.join(broker.dir, "office-%d.jsonl" % broker.process.pid)
        self._out = open(self._path, "wb")
        self._subscriber = subprocess.Popen(
            # A persistent session: what is published while it is away comes when it returns.
            ["mosquitto_sub", *self._login, "-c", "-i", "office", "-q", "1", "-t", topic,
             "-F", "%j"],
            stdout=self._out, stderr=subprocess.DEVNULL, start_new_session=True)

    def publish(self, payload, topic=None, printer="till1", retain=False):
        """To the topic, or the printer's jobs (an object as JSON, text or bytes as they are);
        returns once the broker has taken it (QoS 1)."""
        topic = topic or prefix(printer) + "jobs"
        if isinstance(payload, bytes):
            data = payload
        else:
            data = (payload if isinstance(payload, str) else json.dumps(payload)).encode()
        subprocess.run(["mosquitto_pub", *self._login, "-q", "1", "-t", topic, "-s",
                        *(["-r"] if retain else [])],
                       input=data, check=True, timeout=DEADLINE)

    def received(self, topic, condition=lambda payload: True):
        messages = []
        with open(self._path, errors="replace") as f:
            for line in f:
                try:
                    messages.append(json.loads(line))
                except ValueError:
                    pass  # a long message the subscriber is still writing
        return [m["payload"] for m in messages if m["topic"] == topic and condition(m["payload"])]

    def wait_for(self, topic, condition=lambda payload: True, count=1):
        """The last of the first `count` messages on the topic that meet the condition."""
        return wait_for("a message on " + topic,
                        lambda: (lambda found: found[count - 1] if len(found) >= count else None)(
                            self.received(topic, condition)))

    def result(self, client_id, state, count=1, printer="till1"):
        """Waits for the job's change to the state on its results topic."""
        return json.loads(self.wait_for(prefix(printer) + "results/" + client_id,
                                        lambda p: json.loads(p).get("state") == state, count))

    def online(self, value, count=1, printer="till1"):
        return self.wait_for(prefix(printer) + "online", lambda p: p == value, count)

    def close(self):
        end_process_group(self._subscriber, signal.SIGTERM)
        self._out.close()
