"""The agent's status page in a real headless browser (Debian's chromium), driven through the
browser's DevTools protocol on a pipe, against the virtual printer: the printer's state in words
with its advice, a held receipt printed again from the page exactly once, the printer check that
books nothing, the English switch and the pairing. A screenshot of each state is kept in
PARAGON_PAGE_SHOTS. Reported as skipped, with the reason, where the browser cannot start."""

import base64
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

from agent_fixture import DEADLINE, AgentOnPrinter, fiscal_receipts, receipt, wait_for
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


SHOTS = os.environ.get("PARAGON_PAGE_SHOTS") or tempfile.mkdtemp(prefix="paragon-shots-")
os.makedirs(SHOTS, exist_ok=True)
TILL = (1366, 768)
PHONE = (390, 844)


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

    def text(self, element_id):
        return self.js("document.getElementById('%s').textContent" % element_id)

    def wait_for_state(self, title):
        wait_for("the page to show " + title, lambda: self.text("state") == title)

    def click(self, selector):
        """Clicks what the selector finds, as a pointer would (the element must be enabled)."""
        self.js("document.querySelector(%s).click()" % json.dumps(selector))

    KEYS = {"Tab": 9, "Enter": 13, "Escape": 27}

    def key(self, name):
        """A key pressed and let go on the keyboard."""
        for kind in ("rawKeyDown", "keyUp"):
            self.browser.call("Input.dispatchKeyEvent",
                              {"type": kind, "key": name, "code": name,
                               "windowsVirtualKeyCode": self.KEYS[name]}, session=self.session)
        if name == "Enter":
            self.browser.call("Input.dispatchKeyEvent", {"type": "char", "text": "\r"},
                              session=self.session)

    def tab_to(self, selector):
        """Moves the focus with the Tab key until it reaches what the selector finds."""
        for _ in range(30):
            self.key("Tab")
            if self.js("document.activeElement === document.querySelector(%s)" %
                       json.dumps(selector)):
                return
        raise AssertionError(selector + " is not reached with the Tab key")

    def answer(self, yes):
        """Answers the open confirmation."""
        wait_for("the confirmation", lambda: self.js("document.getElementById('confirm').open"))
        self.click("#confirm-yes" if yes else "#confirm-no")

    def row(self, job_id):
        """The job's state as its row shows it, and its held reason (or None)."""
        return self.js("""(() => {
            const row = document.querySelector('#jobs tr[data-id="%d"]');
            if (!row) return null;
            const why = row.nextElementSibling && row.nextElementSibling.classList.contains('why')
                ? row.nextElementSibling.querySelector('.reason').textContent : null;
            return [row.dataset.state, row.querySelector('.tag').textContent, why];
        })()""" % job_id)

    def screenshot(self, name):
        """The page at the till's screen size and at a phone's width, kept as test artefacts."""
        for label, (width, height) in (("till", TILL), ("phone", PHONE)):
            self.browser.call("Emulation.setDeviceMetricsOverride",
                              {"width": width, "height": height, "deviceScaleFactor": 1,
                               "mobile": label == "phone"}, session=self.session)
            shot = self.browser.call("Page.captureScreenshot", {"format": "png"},
                                     session=self.session)
            with open(os.path.join(SHOTS, "%s-%s.png" % (name, label)), "wb") as f:
                f.write(base64.b64decode(shot["data"]))
        self.browser.call("Emulation.clearDeviceMetricsOverride", session=self.session)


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


def said(log, words):
    """The first line of the log with the words, or None."""
    with open(log, errors="replace") as f:
        return next((line for line in f if words in line), None)


def paired_page(browser, agent):
    """The page paired through its address, in Polish whatever an earlier test left."""
    page = Page(browser, "http://127.0.0.1:%d/#token=%s" % (agent.port, agent.token))
    if page.js("document.documentElement.lang") != "pl":
        page.click("#language")
    return page


class StatusPageTest(unittest.TestCase):
    browser = None

    def test_paper_out_shows_its_advice_and_the_held_receipt_prints_once_on_retry(self):
        with AgentOnPrinter() as setup:
            page = paired_page(self.browser, setup.agent)
            page.wait_for_state("Gotowa")
            setup.printer.console("paperout 0")
            page.wait_for_state("Brak papieru")
            self.assertIn("Włóż nową rolkę papieru", page.text("advice"))
            setup.printer.console("refill")
            page.wait_for_state("Gotowa")
            page.screenshot("ready")

            # The paper runs out after the sale line: the end and its cancel are refused.
            setup.printer.console("paperout 1 $l")
            job = setup.agent.submit("till-1", receipt("Kawa", price="7.50"))
            # Held, with the reason and the printer's condition with its advice (from the
            # status reading that follows the job).
            state, words, why = wait_for("the receipt to show as held with the condition", lambda: (
                lambda row: row if row and row[0] == "held" and "Brak papieru" in row[2] else None)(
                    page.row(job["id"])))
            self.assertEqual(words, "Wstrzymany: wymaga decyzji")
            self.assertIn("drukarka go nie przyjęła", why)
            self.assertIn("Włóż nową rolkę papieru", why)
            self.assertIn("7,50", page.text("jobs"))
            page.screenshot("paper-out")
            setup.printer.console("refill")
            # The receipt the printer could not cancel without paper is still open; it is
            # cancelled before the next receipt.
            page.wait_for_state("Paragon otwarty")
            page.screenshot("receipt-open")
            # A retry asks first; the answer "no" leaves the job held.
            page.click('#jobs button[data-action="retry"]')
            page.answer(yes=False)
            self.assertEqual(setup.agent.job(job["id"])["state"], "held")
            # The retry's answer (the job queued) is held back until the events have told the
            # page of the receipt printed: the late answer must not take the page back.
            page.js("""(() => {
                const send = window.fetch, take = window.keep;
                window.answerHeld = new Promise(resolve => { window.releaseAnswer = resolve; });
                window.fetch = async (path, init) => {
                    const answer = await send(path, init);
                    if (init && init.method === "POST") await window.answerHeld;
                    return answer;
                };
                window.keep = job => {
                    if (job.id === %d && job.state === "queued") window.lateAnswerTaken = true;
                    return take(job);
                };
            })()""" % job["id"])
            page.click('#jobs button[data-action="retry"]')
            page.answer(yes=True)
            wait_for("the retried receipt to show as printed",
                     lambda: (page.row(job["id"]) or [0])[0] == "printed")
            page.js("window.releaseAnswer()")
            wait_for("the retry's late answer", lambda: page.js("window.lateAnswerTaken === true"))
            self.assertEqual(page.row(job["id"])[0], "printed")
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [["Kawa"]])
            page.wait_for_state("Gotowa")
            number = setup.agent.job(job["id"])["result"]["receipt_number"]
            self.assertIn(str(number), page.text("jobs"), "the printer's receipt number")
            self.assertEqual(page.text("error"), "")
            page.screenshot("printed-after-retry")

    def test_a_job_whose_outcome_is_unknown_is_marked_printed_from_the_roll(self):
        # The daily report's answer is lost: nothing the printer can be asked tells whether it
        # was carried out (a cash movement's would show in the drawer).
        with AgentOnPrinter("--fault", "noanswer #r") as setup:
            page = paired_page(self.browser, setup.agent)
            status, job = setup.agent.request("POST", "/reports/daily", {"client_id": "close"})
            self.assertEqual(status, 201, job)
            state, words, why = wait_for("the report to show as held", lambda: (
                lambda row: row if row and row[0] == "held" else None)(page.row(job["id"])))
            self.assertIn("Nie wiadomo, czy został wykonany", why)
            self.assertEqual(page.js("[...document.querySelectorAll('#jobs button')]"
                                     ".map(b => b.dataset.action)"),
                             ["printed", "retry", "discard"])
            self.assertIn("Raport dobowy", page.text("jobs"))
            page.screenshot("held-unknown")
            # It is on the roll: marked printed, never run again. With the keyboard alone:
            # Escape leaves the confirmation, and the job as it was.
            self.assertEqual(setup.printer.paper().count("RAPORT FISKALNY DOBOWY"), 1)
            page.tab_to('#jobs button[data-action="printed"]')
            page.key("Enter")
            wait_for("the confirmation", lambda: page.js("document.getElementById('confirm').open"))
            page.key("Escape")
            wait_for("the confirmation to close",
                     lambda: not page.js("document.getElementById('confirm').open"))
            self.assertEqual(setup.agent.job(job["id"])["state"], "held")
            page.tab_to('#jobs button[data-action="printed"]')
            page.key("Enter")
            wait_for("the confirmation", lambda: page.js("document.getElementById('confirm').open"))
            page.screenshot("confirm")
            page.answer(yes=True)
            wait_for("the job to show as printed",
                     lambda: (page.row(job["id"]) or [0])[0] == "printed")
            self.assertEqual(setup.agent.job(job["id"])["state"], "printed")
            self.assertEqual(setup.printer.paper().count("RAPORT FISKALNY DOBOWY"), 1)

    def test_the_check_books_nothing_and_waits_while_a_job_prints(self):
        with AgentOnPrinter() as setup:
            page = paired_page(self.browser, setup.agent)
            page.wait_for_state("Gotowa")
            paper = setup.printer.paper()
            page.click("#check")
            wait_for("the check's answer",
                     lambda: page.text("check-result") == "Drukarka odpowiada i wysunęła papier.")
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [])
            self.assertNotEqual(setup.printer.paper(), paper, "the paper moved")

            # While a receipt prints, slowly, the button is off and the agent refuses the check.
            setup.printer.console("delay 20 300")
            job = setup.agent.submit("till-2", receipt("Herbata"))
            wait_for("the receipt to print", lambda: (page.row(job["id"]) or [0])[0] == "printing")
            self.assertTrue(page.js("document.getElementById('check').disabled"))
            page.screenshot("printing")
            self.assertEqual(setup.agent.request("POST", "/printer/check", b"")[0], 409)
            setup.agent.wait_for_state(job["id"], "printed")
            wait_for("the check to be on again",
                     lambda: not page.js("document.getElementById('check').disabled"))
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [["Herbata"]])

            setup.printer.console("paperout 0")
            page.wait_for_state("Brak papieru")
            page.click("#check")
            wait_for("the check's answer", lambda: page.text("check-result") ==
                     "Drukarka odpowiada, ale nie wysunęła papieru. Brak papieru.")
            setup.printer.console("refill")

            setup.printer.kill()
            page.wait_for_state("Drukarka nie odpowiada")
            page.screenshot("offline")
            page.click("#check")
            wait_for("the check's answer",
                     lambda: page.text("check-result") == "Drukarka nie odpowiada.")
            setup.printer.start_again()
            page.wait_for_state("Gotowa")

    def test_the_english_switch_is_kept_by_the_browser(self):
        with AgentOnPrinter() as setup:
            page = paired_page(self.browser, setup.agent)
            page.wait_for_state("Gotowa")
            self.assertEqual(page.text("language"), "English")
            page.click("#language")
            page.wait_for_state("Ready")
            self.assertEqual(page.text("check"), "Check the printer")
            page.screenshot("ready-english")
            # Opened again, as after the till's restart, the page stays in English.
            again = Page(self.browser, "http://127.0.0.1:%d/#token=%s" %
                         (setup.agent.port, setup.agent.token))
            again.wait_for_state("Ready")
            self.assertEqual(again.js("document.documentElement.lang"), "en")
            again.click("#language")
            again.wait_for_state("Gotowa")

    def test_pairing_from_the_address_the_agent_gives_at_its_start(self):
        with AgentOnPrinter() as setup:
            log = os.path.join(setup.state_dir, "agent.log")
            line = wait_for("the pairing address in the agent's messages",
                            lambda: said(log, "paired with this agent: "))
            self.assertIn("paired with this agent: file://", line)
            self.assertNotIn(setup.agent.token, line, "the token is not on the terminal")
            pairing = line.rsplit(": ", 1)[1].strip()
            self.assertEqual(os.stat(pairing[len("file://"):]).st_mode & 0o077, 0)
            page = Page(self.browser, pairing)
            page.wait_for_state("Gotowa")
            self.assertEqual(page.js("location.hash"), "", "the token leaves the address bar")

    def test_without_the_token_the_page_asks_for_it(self):
        with AgentOnPrinter() as setup:
            page = Page(self.browser, "http://127.0.0.1:%d/" % setup.agent.port)
            wait_for("the page to ask for the token",
                     lambda: page.js("!document.getElementById('login').hidden"))
            self.assertEqual(page.text("state"), "Odczytuję stan…")
            page.js("document.getElementById('token').value = '%s';"
                    "document.getElementById('login').requestSubmit()" % setup.agent.token)
            page.wait_for_state("Gotowa")
            self.assertTrue(page.js("document.getElementById('login').hidden"))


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
