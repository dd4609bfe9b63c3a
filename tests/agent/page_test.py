"""The agent's status page in a real headless browser (Debian's chromium), driven through the
browser's DevTools protocol on a pipe, against the virtual printer, receipts counted on its paper
roll: the headline in every state, most urgent first (the agent gone and back, a job waiting for
a decision, the printer's conditions, printing, ready), held jobs printed again, removed or
settled from the roll exactly once, by pointer and by keyboard, the printer check that books
nothing, the texts (Polish with the right forms, no English on the Polish page), the English
switch and the pairing. A screenshot of each state, at a till's and a phone's size, is kept in
PARAGON_PAGE_SHOTS. Reported as skipped, with the reason, where the browser cannot start."""

import base64
import fcntl
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from agent_fixture import DEADLINE, AgentOnPrinter, fiscal_receipts, journal, receipt, wait_for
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
CLI = os.environ["PARAGON_CLI"]
TEXTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "agent",
                     "page", "texts.json")

# Words of English, and of the command line, that have no place on the Polish page. Words that
# are also Polish ("to", "no", "a", "on") are left out.
ENGLISH = {"the", "and", "or", "of", "is", "are", "not", "with", "this", "from", "for", "it",
           "printer", "receipt", "job", "queue", "status", "ready", "print", "printing",
           "printed", "held", "queued", "discarded", "retry", "discard", "cancel", "details",
           "check", "failed", "fetch", "error", "token", "agent", "page", "paired", "network",
           "timeout", "ok", "null", "undefined", "nan", "object", "true", "false", "http",
           "json", "paragond", "pln", "unknown", "waiting", "offline", "again", "decision"}


def english_in(words):
    """The English words and command-line pieces in a text, in the order they come."""
    found = [w for w in re.findall(r"[A-Za-z]+", words) if w.lower() in ENGLISH]
    return found + re.findall(r"--\w+|\w+://|\w+\.(?:html|json|exe)\b", words)


def spaced(value):
    if isinstance(value, str):
        return value.replace("\u00a0", " ")
    if isinstance(value, list):
        return [spaced(v) for v in value]
    return value


class Page:
    def __init__(self, browser, url):
        self.browser = browser
        self.target = browser.call("Target.createTarget", {"url": url})["targetId"]
        self.session = browser.call("Target.attachToTarget",
                                    {"targetId": self.target, "flatten": True})["sessionId"]
        wait_for("the page to load", self._loaded)

    def _loaded(self):
        try:
            return self.js("location.protocol === 'http:' && document.readyState === 'complete'")
        except RuntimeError:
            return False  # the blank page's context went away under the evaluation

    def close(self):
        self.browser.call("Target.closeTarget", {"targetId": self.target})

    def js(self, expression):
        """The expression's value; in its texts a no-break space (between an amount and "zł")
        reads as a space."""
        result = self.browser.call("Runtime.evaluate",
                                   {"expression": expression, "returnByValue": True},
                                   session=self.session)
        return spaced(result["result"].get("value"))

    def text(self, element_id):
        return self.js("document.getElementById('%s').textContent" % element_id)

    def shown(self, element_id):
        """The element's text as the eye sees it (nothing hidden)."""
        return self.js("document.getElementById('%s').innerText" % element_id)

    def wait_for_state(self, title, deadline=DEADLINE):
        wait_for("the page to show " + title, lambda: self.text("state") == title, deadline)

    def headline(self):
        """The headline with all it says below it, as shown."""
        return self.shown("state-box")

    def record_headlines(self):
        """From now on, every headline the page shows is kept, in order, with all it says below
        it (seen_headlines, seen_words)."""
        self.js("""(() => {
            const said = () => ['state', 'advice', 'also']
                .map(id => document.getElementById(id).innerText).join('\\n');
            window.seenHeadlines = [said()];
            new MutationObserver(() => {
                const now = said();
                if (seenHeadlines[seenHeadlines.length - 1] !== now) seenHeadlines.push(now);
            }).observe(document.getElementById('state-box'),
                       { childList: true, characterData: true, subtree: true });
        })()""")

    def seen_words(self):
        """Each headline shown since record_headlines, with what it said below it."""
        return self.js("window.seenHeadlines")

    def seen_headlines(self):
        """Each headline shown since record_headlines, in order, one for each change."""
        titles = []
        for words in self.seen_words():
            title = words.split("\n", 1)[0]
            if not titles or titles[-1] != title:
                titles.append(title)
        return titles

    def visible_words(self):
        """Everything the page says, the open confirmation included; the language switch, which
        names the other language in it, apart."""
        return self.js("""[document.querySelector('header h1'), document.getElementById('details'),
                           document.querySelector('main'), document.getElementById('confirm')]
                          .map(e => e.innerText).join('\\n')""")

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

    def focused(self, selector):
        return self.js("document.activeElement === document.querySelector(%s)" %
                       json.dumps(selector))

    def tab_to(self, selector):
        """Moves the focus with the Tab key until it reaches what the selector finds."""
        for _ in range(40):
            self.key("Tab")
            if self.focused(selector):
                return
        raise AssertionError(selector + " is not reached with the Tab key")

    def confirmation(self):
        """The open confirmation: its question and its two buttons, once it is open."""
        wait_for("the confirmation", lambda: self.js("document.getElementById('confirm').open"))
        return [self.text("confirm-text"), self.text("confirm-no"), self.text("confirm-yes")]

    def answer(self, yes):
        """Answers the open confirmation."""
        self.confirmation()
        self.click("#confirm-yes" if yes else "#confirm-no")

    def row(self, job_id):
        """The job's state as its row shows it, and what its row below says when it is held
        (or None)."""
        return self.js("""(() => {
            const row = document.querySelector('#jobs tr[data-id="%d"]');
            if (!row) return null;
            const why = row.nextElementSibling && row.nextElementSibling.classList.contains('why')
                ? row.nextElementSibling.innerText : null;
            return [row.dataset.state, row.querySelector('.tag').textContent, why];
        })()""" % job_id)

    def wait_for_row(self, job_id, state, words=""):
        """The job's row once it is in the state (and its row below says the words)."""
        return wait_for("job %d to show as %s" % (job_id, state), lambda: (
            lambda row: row if row and row[0] == state and words in (row[2] or "") else None)(
                self.row(job_id)))

    def actions(self, job_id):
        """The orders the page offers for the job, in the order of the keyboard."""
        return self.js("[...document.querySelectorAll('#jobs button[data-job=\"%d\"]')]"
                       ".map(b => b.dataset.action)" % job_id)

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


def cli(printer, *arguments, stdin=None):
    """The command-line tool on the printer's port, as another program at the same printer."""
    done = subprocess.run([CLI, *arguments, "--port", printer.port], input=stdin,
                          capture_output=True, text=True, timeout=DEADLINE)
    if done.returncode != 0:
        raise AssertionError("paragon %s: %s" % (" ".join(arguments), done.stderr))
    return done.stdout


def luminance(colour):
    """The relative luminance of a CSS rgb() colour."""
    channels = [int(c) / 255 for c in re.findall(r"\d+", colour)[:3]]
    linear = [c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]


def contrast(one, other):
    light, dark = sorted((luminance(one), luminance(other)), reverse=True)
    return (light + 0.05) / (dark + 0.05)


class StatusPageTest(unittest.TestCase):
    browser = None

    def setUp(self):
        self.pages = []

    def tearDown(self):
        # A page left open would go on asking an agent that is gone.
        for page in self.pages:
            page.close()

    def open(self, agent, paired=True):
        """The page of the agent, paired through its address (or not), in Polish whatever an
        earlier test left."""
        page = Page(self.browser, "http://127.0.0.1:%d/%s" %
                    (agent.port, "#token=" + agent.token if paired else ""))
        self.pages.append(page)
        if page.js("document.documentElement.lang") != "pl":
            page.click("#language")
        return page

    def assertPolish(self, page):
        """Nothing on the Polish page, as shown now, is English or a command line."""
        words = page.visible_words()
        self.assertEqual(english_in(words), [], words)

    # ---- the printer's own states ---------------------------------------------------------

    def test_paper_out_shows_its_advice_and_the_held_receipt_prints_once_on_retry(self):
        with AgentOnPrinter() as setup:
            page = self.open(setup.agent)
            page.wait_for_state("Gotowa")
            self.assertRegex(page.text("read-at"), r"^Ostatni odczyt drukarki: \d\d:\d\d$")
            setup.printer.console("paperout 0")
            page.wait_for_state("Brak papieru")
            self.assertIn("Włóż nową rolkę papieru", page.text("advice"))
            setup.printer.console("refill")
            page.wait_for_state("Gotowa")
            page.screenshot("ready")
            self.assertPolish(page)

            # The paper runs out after the sale line: the end and its cancel are refused.
            setup.printer.console("paperout 1 $l")
            page.record_headlines()
            job = setup.agent.submit("till-1", receipt("Kawa", price="7.50"))
            # Held, with the reason and what to do now, the paper named (the printer's state
            # read after the job).
            state, words, why = page.wait_for_row(job["id"], "held", "Włóż nową rolkę papieru")
            self.assertEqual(words, "Czeka na decyzję")
            self.assertIn("nie wydrukował się, bo skończył się papier", why)
            self.assertEqual(page.actions(job["id"]), ["retry", "discard"])
            self.assertIn("7,50", page.text("jobs"))
            self.assertRegex(page.js("document.querySelector('#jobs td').textContent"),
                             r"^\d\d:\d\d$")
            # The headline says a customer's receipt waits, above the paper.
            page.wait_for_state("Paragon czeka na decyzję")
            self.assertRegex(page.text("advice"), r"^Paragon na 7,50 zł z \d\d:\d\d: nie "
                             r"wydrukował się, bo skończył się papier\.")
            self.assertIn("Włóż nową rolkę papieru, potem naciśnij „Drukuj ponownie”.",
                          page.headline())
            page.screenshot("paper-out")
            self.assertPolish(page)
            setup.printer.console("refill")
            # The receipt the printer could not cancel without paper is still open; it is
            # cancelled before the next receipt. The customer's receipt still waits.
            wait_for("the printer's paper back in the advice", lambda: "Naciśnij „Drukuj "
                     "ponownie”; niezamknięty paragon zostanie najpierw anulowany." in
                     page.headline())
            self.assertEqual(page.text("state"), "Paragon czeka na decyzję")
            page.screenshot("receipt-open-held")
            # A retry asks first; "Wróć" leaves the job held.
            page.click('#jobs button[data-action="retry"]')
            self.assertEqual(page.confirmation(), [
                "Wydrukować ponownie paragon na 7,50 zł? Drukarka zapisze go w pamięci fiskalnej.",
                "Wróć", "Drukuj ponownie"])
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
            page.wait_for_row(job["id"], "printed")
            page.js("window.releaseAnswer()")
            wait_for("the retry's late answer", lambda: page.js("window.lateAnswerTaken === true"))
            self.assertEqual(page.row(job["id"])[:2], ["printed", "Wydrukowany"])
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [["Kawa"]])
            page.wait_for_state("Gotowa")
            self.assertNotIn("Gotowa", page.seen_headlines()[1:-1],
                             "ready only once the receipt printed")
            number = setup.agent.job(job["id"])["result"]["receipt_number"]
            self.assertIn(str(number), page.text("jobs"), "the printer's receipt number")
            self.assertEqual(page.text("error"), "")
            page.screenshot("printed-after-retry")

    def test_the_check_books_nothing_and_waits_while_a_job_prints(self):
        with AgentOnPrinter() as setup:
            page = self.open(setup.agent)
            page.wait_for_state("Gotowa")
            paper = setup.printer.paper()
            page.click("#check")
            wait_for("the check's answer",
                     lambda: page.text("check-result") == "Drukarka odpowiada i wysunęła papier.")
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [])
            self.assertNotEqual(setup.printer.paper(), paper, "the paper moved")

            # While a receipt prints, slowly, the button is off and the agent refuses the check;
            # the check's answer, about the printer as it was, has gone.
            setup.printer.console("delay 20 300")
            job = setup.agent.submit("till-2", receipt("Herbata"))
            page.wait_for_row(job["id"], "printing")
            page.wait_for_state("Drukuje…")
            self.assertTrue(page.js("document.getElementById('check').disabled"))
            self.assertEqual(page.text("check-result"), "")
            self.assertIn("Drukuje się paragon na 1,00 zł", page.text("advice"))
            page.screenshot("printing")
            self.assertPolish(page)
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
            # The paper is back: the answer about the paper out goes with the state.
            page.wait_for_state("Gotowa")
            self.assertEqual(page.text("check-result"), "")

            setup.printer.kill()
            page.wait_for_state("Drukarka nie odpowiada")
            page.screenshot("offline")
            self.assertPolish(page)
            page.click("#check")
            wait_for("the check's answer",
                     lambda: page.text("check-result") == "Drukarka nie odpowiada.")
            setup.printer.start_again()
            page.wait_for_state("Gotowa")

    def test_printer_back_with_receipts_queued_one_removed_from_the_page(self):
        with AgentOnPrinter() as setup:
            page = self.open(setup.agent)
            page.wait_for_state("Gotowa")
            setup.printer.kill()
            page.wait_for_state("Drukarka nie odpowiada")
            first = setup.agent.submit("till-3", receipt("Chleb", price="4.50"))
            second = setup.agent.submit("till-4", receipt("Mleko", price="3.20"))
            wait_for("both receipts in the queue", lambda: "2 wydruki czekają w kolejce; "
                     "wydrukują się same, gdy drukarka będzie gotowa." in page.headline())
            self.assertEqual(page.text("state"), "Drukarka nie odpowiada")
            self.assertEqual(page.row(first["id"])[:2], ["queued", "W kolejce"])
            page.screenshot("offline-queued")
            self.assertPolish(page)
            # One of them is taken back from the page, after its confirmation.
            self.assertEqual(page.actions(first["id"]), ["discard"])
            page.click('#jobs button[data-job="%d"][data-action="discard"]' % first["id"])
            self.assertEqual(page.confirmation(), [
                "Usunąć z kolejki paragon na 4,50 zł? Nie wydrukuje się.", "Wróć",
                "Usuń (nie drukuj)"])
            page.screenshot("confirm-remove-queued")
            page.answer(yes=True)
            page.wait_for_row(first["id"], "discarded")
            self.assertEqual(page.row(first["id"])[1], "Usunięty")
            self.assertEqual(setup.agent.job(first["id"])["state"], "discarded")
            # The printer answers again, slowly: from the moment the receipt is at the printer,
            # the headline says so and never the printer's silence read before it.
            page.record_headlines()
            setup.printer.start_again("--think-ms", "40")
            setup.agent.wait_for_state(second["id"], "printed")
            page.wait_for_state("Gotowa")
            seen = page.seen_headlines()
            self.assertIn("Drukuje…", seen)
            self.assertNotIn("Drukarka nie odpowiada", seen[seen.index("Drukuje…"):], seen)
            self.assertEqual(fiscal_receipts(setup.printer.paper()), [["Mleko"]])

    # ---- the agent itself -----------------------------------------------------------------

    def test_the_agent_killed_shows_at_once_and_the_page_comes_back_by_itself(self):
        with AgentOnPrinter() as setup:
            page = self.open(setup.agent)
            page.wait_for_state("Gotowa")
            page.record_headlines()
            setup.agent.kill()
            page.wait_for_state("Brak połączenia z programem drukującym", deadline=5)
            self.assertEqual(page.js("document.getElementById('state-box').dataset.level"),
                             "stop")
            self.assertIn("Uruchom ponownie komputer kasy", page.text("advice"))
            self.assertTrue(page.js("document.getElementById('check-bar').hidden || "
                                    "document.getElementById('check').disabled"))
            page.screenshot("agent-gone")
            self.assertPolish(page)
            page.click("#language")
            page.wait_for_state("No connection to the print program")
            page.click("#language")
            page.wait_for_state("Brak połączenia z programem drukującym")
            # Started again on its port: the page finds it by itself.
            setup.restart(same_port=True)
            page.wait_for_state("Gotowa")
            seen = page.seen_headlines()
            self.assertEqual(seen[:2], ["Gotowa", "Brak połączenia z programem drukującym"])
            self.assertNotIn("Gotowa", seen[1:-1], seen)
            wait_for("the live stream again", lambda: page.text("live") == "Stan na bieżąco.")
            job = setup.agent.submit("after", receipt("Jaja"))
            page.wait_for_row(job["id"], "printed")

    # ---- jobs waiting for a decision ------------------------------------------------------

    def test_a_refused_receipt_says_why_in_polish_and_offers_no_reprint(self):
        # (how it is refused, the printer's options, what the receipt's line says, the console
        # line that lets the printer answer, the reason as the page says it)
        cases = [("the printer's refusal", ("--fault", "fail $l 18"), "A", None,
                  "drukarka go nie przyjęła: „Błędne oznaczenie stawki PTU, także próba "
                  "sprzedaży w stawce nieaktywnej”."),
                 ("a rate the printer lacks, found before anything was sent",
                  ("--fault", "silence 1000"), "D", "clear",
                  "nie da się go wydrukować: drukarka nie ma stawki VAT D "
                  "(pozycja 1: Stawka D).")]
        for name, options, letter, then, reason in cases:
            with self.subTest(name), AgentOnPrinter(*options) as setup:
                page = self.open(setup.agent)
                job = setup.agent.submit("refused", {"lines": [
                    {"name": "Stawka " + letter, "quantity": "1", "price": "2.00",
                     "vat": letter}]})
                if then:
                    setup.printer.console(then)
                row = page.wait_for_row(job["id"], "held", reason)
                self.assertIn("Ponowny wydruk skończyłby się tak samo. Popraw sprzedaż w "
                              "programie kasowym i usuń ten paragon.", row[2])
                self.assertEqual(page.actions(job["id"]), ["discard"], "no reprint")
                page.wait_for_state("Paragon czeka na decyzję")
                page.record_headlines()
                self.assertIn(reason, page.text("advice"))
                page.screenshot("held-refused" if not then else "held-no-rate")
                self.assertPolish(page)
                page.click('#jobs button[data-action="discard"]')
                self.assertEqual(page.confirmation(), [
                    "Usunąć paragon na 2,00 zł? Nie wydrukuje się. Drukarka go nie zapisała.",
                    "Wróć", "Usuń (nie drukuj)"])
                self.assertPolish(page)
                # Nothing else, "Gotowa" least of all, while the receipt waits.
                self.assertEqual(page.seen_headlines(), ["Paragon czeka na decyzję"])
                page.answer(yes=True)
                page.wait_for_row(job["id"], "discarded")
                page.wait_for_state("Gotowa")
                self.assertEqual(fiscal_receipts(setup.printer.paper()), [], "nothing printed")

    def test_a_cash_in_held_is_told_in_feminine_forms(self):
        with AgentOnPrinter("--fault", "paperout 0") as setup:
            page = self.open(setup.agent)
            page.wait_for_state("Brak papieru")
            status, job = setup.agent.request("POST", "/cash/in",
                                              {"client_id": "float", "amount": "100.00"})
            self.assertEqual(status, 201, job)
            state, words, why = page.wait_for_row(job["id"], "held")
            self.assertEqual(words, "Czeka na decyzję")
            self.assertRegex(why, r"^Wpłata 100,00 zł z \d\d:\d\d: nie wydrukowała się, bo "
                             r"skończył się papier\. Drukarka jej nie zapisała\.")
            self.assertIn("Wpłata do kasy", page.text("jobs"))
            page.wait_for_state("Wpłata czeka na decyzję")
            page.screenshot("held-cash-in")
            self.assertPolish(page)
            page.click('#jobs button[data-action="discard"]')
            self.assertEqual(page.confirmation()[0], "Usunąć wpłatę 100,00 zł? Nie wydrukuje "
                             "się. Drukarka jej nie zapisała.")
            page.answer(yes=False)
            setup.printer.console("refill")
            wait_for("the paper back", lambda: "Drukarka jest gotowa" in page.headline())
            page.click('#jobs button[data-action="retry"]')
            self.assertEqual(page.confirmation()[0],
                             "Wydrukować ponownie wpłatę 100,00 zł? Drukarka ją zapisze.")
            page.answer(yes=True)
            self.assertEqual(page.wait_for_row(job["id"], "printed")[1], "Wydrukowana")
            self.assertEqual(setup.printer.paper().count("WPŁATA DO KASY"), 1)

    def test_an_unknown_outcome_is_settled_from_the_roll_by_keyboard_either_way(self):
        # The agent dies while its receipt is at the printer, and another program prints a
        # receipt before it starts again: the printer's numbers can no longer tell whether the
        # first one printed. (how far the first receipt got, the printer's options, the moment
        # to kill the agent, the button chosen, the first receipt on the roll in the end)
        lines = ["Towar %d" % i for i in range(40)]
        cases = [("it printed", ("--fault", "noanswer $e"),
                  lambda setup, job: fiscal_receipts(setup.printer.paper()), "printed",
                  "Jest na rolce (wydrukował się)",
                  "Paragon na 40,00 zł jest na rolce i nie jest anulowany? Zostanie zapisany "
                  "jako wydrukowany i nie wydrukuje się ponownie.", "Jest na rolce"),
                 ("it did not print", ("--pace", "--think-ms", "20"),
                  lambda setup, job: journal(setup.state_dir, job, "counter_before") is not None,
                  "retry", "Nie ma go albo jest anulowany: drukuj ponownie",
                  "Paragonu na 40,00 zł nie ma na rolce albo jest anulowany? Drukarka wydrukuje "
                  "go ponownie i zapisze w pamięci fiskalnej.", "Drukuj ponownie")]
        for name, options, moment, action, label, question, yes in cases:
            with self.subTest(name), AgentOnPrinter(*options) as setup:
                page = self.open(setup.agent)
                page.wait_for_state("Gotowa")
                job = setup.agent.submit("lost", receipt(*lines))
                wait_for("the moment to kill", lambda: moment(setup, job["id"]))
                setup.agent.kill()
                printed_before = fiscal_receipts(setup.printer.paper())
                self.assertEqual(printed_before, [lines] if action == "printed" else [])
                page.wait_for_state("Brak połączenia z programem drukującym")
                cli(setup.printer, "recover")
                cli(setup.printer, "receipt", "-", stdin=json.dumps(receipt("Obcy")))
                page.record_headlines()
                setup.restart(same_port=True)
                row = page.wait_for_row(job["id"], "held")
                page.wait_for_state("Paragon czeka na decyzję")
                self.assertIn("Zanim wydrukujesz go ponownie, sprawdź rolkę papieru.",
                              page.headline())
                self.assertRegex(page.text("advice"), r"^Paragon na 40,00 zł z \d\d:\d\d: nie "
                                 r"wiadomo, czy się wydrukował\.$")
                counter = setup.agent.job(job["id"])["snapshot"]["receipt_counter"]
                for look in ["1. Poszukaj go na rolce papieru:",
                             "numer większy niż %d\n" % counter,
                             "pozycje: " + ", ".join(lines) + "\n", "kwota: 40,00 zł\n",
                             "Sprawdź, czy nie ma pod nim napisu „PARAGON ANULOWANY”.",
                             "2. Wybierz, co jest na rolce:"]:
                    self.assertIn(look, row[2])
                self.assertEqual(page.actions(job["id"]), ["printed", "retry", "discard"])
                page.screenshot("held-unknown-receipt-" + action)
                self.assertPolish(page)
                # Nothing said before the agent knew it: the printer was never silent.
                self.assertNotIn("Gotowa", page.seen_headlines())
                self.assertNotIn("Drukarka nie odpowiada", "\n".join(page.seen_words()))
                # By keyboard alone: the choice, its confirmation (at "Wróć" first), the action.
                page.tab_to('#jobs button[data-action="%s"]' % action)
                self.assertEqual(page.js("document.activeElement.textContent"), label)
                page.key("Enter")
                self.assertEqual(page.confirmation(), [question, "Wróć", yes])
                self.assertTrue(page.focused("#confirm-no"), "the safe answer first")
                page.screenshot("confirm-unknown-" + action)
                self.assertPolish(page)
                page.key("Tab")
                self.assertTrue(page.focused("#confirm-yes"))
                page.key("Enter")
                page.wait_for_row(job["id"], "printed")
                page.wait_for_state("Gotowa")
                self.assertEqual(setup.agent.job(job["id"])["state"], "printed")
                paper = setup.printer.paper()
                self.assertEqual(fiscal_receipts(paper).count(lines), 1, "once on the roll")
                self.assertEqual(fiscal_receipts(paper).count(["Obcy"]), 1)

    def test_a_report_whose_outcome_is_unknown_is_marked_printed_from_the_roll(self):
        # The daily report's answer is lost: nothing the printer can be asked tells whether it
        # was carried out.
        with AgentOnPrinter("--fault", "noanswer #r") as setup:
            page = self.open(setup.agent)
            status, job = setup.agent.request("POST", "/reports/daily", {"client_id": "close"})
            self.assertEqual(status, 201, job)
            state, words, why = page.wait_for_row(job["id"], "held")
            self.assertIn("nie wiadomo, czy się wydrukował", why)
            self.assertIn("Czy jest raport dobowy wydrukowany o", why)
            self.assertEqual(page.actions(job["id"]), ["printed", "retry", "discard"])
            self.assertIn("Raport dobowy", page.text("jobs"))
            page.wait_for_state("Raport dobowy czeka na decyzję")
            page.screenshot("held-unknown-report")
            self.assertPolish(page)
            # Its removal does not claim what nobody knows.
            page.click('#jobs button[data-action="discard"]')
            self.assertEqual(page.confirmation()[0], "Usunąć raport dobowy? Nie wydrukuje się "
                             "ponownie. Jeśli jest na rolce, drukarka już go zapisała i "
                             "usunięcie tego nie cofnie.")
            page.answer(yes=False)
            # It is on the roll: marked printed, never run again. With the keyboard alone:
            # Escape leaves the confirmation, and the job as it was.
            self.assertEqual(setup.printer.paper().count("RAPORT FISKALNY DOBOWY"), 1)
            page.tab_to('#jobs button[data-action="printed"]')
            page.key("Enter")
            page.confirmation()
            page.key("Escape")
            wait_for("the confirmation to close",
                     lambda: not page.js("document.getElementById('confirm').open"))
            self.assertEqual(setup.agent.job(job["id"])["state"], "held")
            page.tab_to('#jobs button[data-action="printed"]')
            page.key("Enter")
            self.assertEqual(page.confirmation(), [
                "Raport dobowy jest na rolce? Zostanie zapisany jako wydrukowany i nie "
                "wydrukuje się ponownie.", "Wróć", "Jest na rolce"])
            page.screenshot("confirm")
            page.answer(yes=True)
            page.wait_for_row(job["id"], "printed")
            self.assertEqual(setup.agent.job(job["id"])["state"], "printed")
            self.assertEqual(setup.printer.paper().count("RAPORT FISKALNY DOBOWY"), 1)

    # ---- the page itself ------------------------------------------------------------------

    def test_the_english_switch_is_kept_by_the_browser(self):
        with AgentOnPrinter() as setup:
            page = self.open(setup.agent)
            page.wait_for_state("Gotowa")
            self.assertEqual(page.text("language"), "English")
            page.click("#language")
            page.wait_for_state("Ready")
            self.assertEqual(page.text("check"), "Check the printer")
            self.assertRegex(page.text("read-at"), r"^Printer last read at \d\d:\d\d$")
            page.screenshot("ready-english")
            # Opened again, as after the till's restart, the page stays in English.
            again = Page(self.browser, "http://127.0.0.1:%d/#token=%s" %
                         (setup.agent.port, setup.agent.token))
            self.pages.append(again)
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
            self.pages.append(page)
            page.wait_for_state("Gotowa")
            self.assertEqual(page.js("location.hash"), "", "the token leaves the address bar")

    def test_without_the_token_the_page_asks_for_it_and_claims_nothing(self):
        with AgentOnPrinter() as setup:
            page = self.open(setup.agent, paired=False)
            page.wait_for_state("Strona nie jest połączona z drukarką")
            self.assertFalse(page.js("document.getElementById('login').hidden"))
            self.assertNotIn("Kolejka", page.visible_words(), "no queue before it is read")
            self.assertNotIn("Sprawdź drukarkę", page.visible_words())
            page.screenshot("unpaired")
            self.assertPolish(page)
            # A wrong key is said as such.
            page.js("document.getElementById('token').value = 'not-the-key';"
                    "document.getElementById('login').requestSubmit()")
            wait_for("the wrong key to be told", lambda: page.text("login-error") ==
                     "Ten klucz nie pasuje. Sprawdź go albo otwórz stronę z zakładki.")
            self.assertPolish(page)
            page.js("document.getElementById('token').value = '%s';"
                    "document.getElementById('login').requestSubmit()" % setup.agent.token)
            page.wait_for_state("Gotowa")
            self.assertTrue(page.js("document.getElementById('login').hidden"))
            self.assertEqual(page.text("empty"), "Kolejka jest pusta.")

    def test_every_polish_text_is_polish_and_every_level_stands_out(self):
        with open(TEXTS, encoding="utf-8") as f:
            table = json.load(f)
        for key, entry in table.items():
            for words in ([entry["pl"]] if isinstance(entry["pl"], str) else
                          entry["pl"].values()):
                # The language switch names English in it.
                if key != "switchTo":
                    self.assertEqual(english_in(words), [], "%s: %s" % (key, words))
        # The headline's border against its own background and the page's.
        with AgentOnPrinter() as setup:
            page = self.open(setup.agent)
            page.wait_for_state("Gotowa")
            for level in ["ok", "busy", "warn", "stop", "unknown"]:
                border, inside, around = page.js("""(() => {
                    const box = document.getElementById('state-box');
                    box.dataset.level = '%s';
                    const style = getComputedStyle(box);
                    return [style.borderLeftColor, style.backgroundColor,
                            getComputedStyle(document.body).backgroundColor];
                })()""" % level)
                for background in (inside, around):
                    self.assertGreaterEqual(contrast(border, background), 3.0,
                                            "%s: %s on %s" % (level, border, background))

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
