"""The agent's status page in a real headless browser (Debian's chromium), driven through the
browser's DevTools protocol on a pipe: it loads with the token, shows the printer's state and the
queue, and its test-receipt button prints a receipt. Reported as skipped, with the reason, where
the browser cannot start."""

import fcntl
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from agent_fixture import DEADLINE, AgentOnPrinter, fiscal_receipts, wait_for
from processes import end_process_group


class Browser:
    """chromium --headless with --remote-debugging-pipe: commands in on fd 3, answers out on fd 4,
    each message JSON ended by a NUL byte."""

    def __init__(self, binary):
        self._profile = tempfile.mkdtemp(prefix="paragon-page-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def pipes():
            # Above 4 first, so that neither end is overwritten by the other's move.
            ends = [fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10),
                    fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)]
            for target, end in zip((3, 4), ends):
                os.dup2(end, target, inheritable=True)

        self._log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [binary, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-dev-shm-usage", "--remote-debugging-pipe",
             "--user-data-dir=" + self._profile, "about:blank"],
            stdout=self._log, stderr=self._log, preexec_fn=pipes, close_fds=False,
            start_new_session=True)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next = 0
        self._buffer = b""

    def why_not(self):
        self._log.seek(0)
        return self._log.read().decode(errors="replace").strip().splitlines()[-3:]

    def call(self, method, params=None, session=None, deadline=DEADLINE):
        self._next += 1
        message = {"id": self._next, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        end = time.monotonic() + deadline
        while True:
            while b"\0" in self._buffer:
                raw, self._buffer = self._buffer.split(b"\0", 1)
                answer = json.loads(raw)
                if answer.get("id") == self._next:
                    if "error" in answer:
                        raise RuntimeError("%s: %s" % (method, answer["error"]))
                    return answer["result"]
            if time.monotonic() > end or self.process.poll() is not None:
                raise TimeoutError(method + ": no answer from the browser")
            ready, _, _ = select.select([self._from_browser], [], [], 1)
            if ready:
                chunk = os.read(self._from_browser, 65536)
                if not chunk:
                    raise TimeoutError(method + ": the browser closed its pipe")
                self._buffer += chunk

    def close(self):
        """Ends the browser with all its helper processes (one process group) and waits for
        them, so that none still writes into the profile when it is removed."""
        end_process_group(self.process)
        os.close(self._to_browser)
        os.close(self._from_browser)
        self._log.close()
        shutil.rmtree(self._profile, ignore_errors=True)


class Page:
    def __init__(self, browser, url):
        self.browser = browser
        target = browser.call("Target.createTarget", {"url": url})["targetId"]
        self.session = browser.call("Target.attachToTarget",
                                    {"targetId": target, "flatten": True})["sessionId"]
        wait_for("the page to load", self._loaded)

    def _loaded(self):
        try:
            return self.js("location.protocol === 'http:' && document.readyState === 'complete'")
        except RuntimeError:
            return False  # the blank page's context went away under the evaluation

    def js(self, expression):
        result = self.browser.call("Runtime.evaluate",
                                   {"expression": expression, "returnByValue": True},
                                   session=self.session)
        return result["result"].get("value")


def start_browser():
    """A running browser, or the reason there is none."""
    binary = shutil.which("chromium") or shutil.which("chromium-browser")
    if not binary:
        return None, "no chromium on this machine"
    browser = Browser(binary)
    try:
        browser.call("Browser.getVersion", deadline=60)
        return browser, None
    except (TimeoutError, RuntimeError, OSError) as e:
        reason = "%s (%s)" % (e, " / ".join(browser.why_not()))
        browser.close()
        return None, "chromium cannot start: " + reason


class StatusPageTest(unittest.TestCase):
    browser = None

    def test_the_page_shows_the_printer_and_queue_and_prints_a_test_receipt(self):
        with AgentOnPrinter() as setup:
            agent = setup.agent
            page = Page(self.browser, "http://127.0.0.1:%d/#token=%s" % (agent.port, agent.token))
            wait_for("the page to show the printer ready",
                     lambda: page.js("document.getElementById('state').textContent") == "ready")
            self.assertIn("\"fiscal\"", page.js("document.getElementById('printer').textContent"))
            self.assertEqual(page.js("document.getElementById('jobs').rows.length"), 0)
            self.assertEqual(page.js("location.hash"), "", "the token leaves the address bar")
            page.js("document.getElementById('test').click()")
            wait_for("the test receipt to show as printed", lambda: page.js(
                "[...document.querySelectorAll('#jobs tr')].some(r => r.dataset.state === 'printed')"))
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [["Test"]])
            self.assertEqual(page.js("document.getElementById('error').textContent"), "")

    def test_without_the_token_the_page_asks_for_it(self):
        with AgentOnPrinter() as setup:
            page = Page(self.browser, "http://127.0.0.1:%d/" % setup.agent.port)
            wait_for("the page to ask for the token",
                     lambda: page.js("!document.getElementById('login').hidden"))
            self.assertEqual(page.js("document.getElementById('state').textContent"),
                             "not read yet")
            page.js("document.getElementById('token').value = '%s';"
                    "document.getElementById('login').requestSubmit()" % setup.agent.token)
            wait_for("the page to show the printer ready",
                     lambda: page.js("document.getElementById('state').textContent") == "ready")


if __name__ == "__main__":
    browser, reason = start_browser()
    if browser is None:
        print("skipped: " + reason)
        sys.exit(0)
    StatusPageTest.browser = browser
    try:
        result = unittest.main(verbosity=2, exit=False).result
    finally:
        browser.close()
    sys.exit(0 if result.wasSuccessful() else 1)
