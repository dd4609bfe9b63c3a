"use strict";
// Every text of the page, in Polish and in English.
const TEXTS = {
  pl: {
    switchTo: "English", title: "Drukarka fiskalna", details: "Szczegóły",
    pairHelp: "Strona nie jest połączona z agentem. Otwórz ją z adresu, który paragond podaje " +
        "przy starcie („the status page, paired with this agent”), albo uruchom paragond --open. " +
        "Możesz też wkleić klucz (paragond --token).",
    tokenLabel: "Klucz:", tokenUse: "Połącz", tokenWrong: "Klucz jest niepoprawny albo go brak.",
    reading: "Odczytuję stan…", readingAdvice: "Strona czeka na pierwszy odczyt drukarki.",
    ready: "Gotowa", readyAdvice: "Można drukować paragony.",
    printing: "Drukuje…", printingAdvice: "Poczekaj, aż wydruk się skończy.",
    offline: "Drukarka nie odpowiada",
    offlineAdvice: "Sprawdź, czy drukarka jest włączona i czy kabel jest podłączony. " +
        "Strona sama zauważy, gdy drukarka znów odpowie.",
    paper_out: "Brak papieru",
    paper_outAdvice: "Włóż nową rolkę papieru, potem naciśnij „Drukuj ponownie” przy " +
        "wstrzymanym paragonie.",
    blocking_fault: "Błąd drukarki",
    blocking_faultAdvice: "Drukarka zgłasza błąd, który wstrzymuje sprzedaż. Wyłącz ją i włącz " +
        "ponownie; jeśli błąd nie znika, zadzwoń do serwisu.",
    receipt_open: "Paragon otwarty",
    receipt_openAdvice: "Niezamknięty paragon zostanie anulowany (wydruk „PARAGON ANULOWANY”) " +
        "przed następnym paragonem; nic nie trzeba robić.",
    unknownBit: "Nieznany stan drukarki",
    unknownBitAdvice: "Drukarka zgłasza stan, którego strona nie zna. Sprawdź drukarkę " +
        "i jej wyświetlacz; „Szczegóły” pokazują odczyt.",
    daily_report_due: "Wymagany raport dobowy na koniec dnia (są sprzedaże od ostatniego " +
        "raportu).",
    not_fiscal: "Drukarka nie jest w trybie fiskalnym: jej wydruki nie są paragonami fiskalnymi.",
    readAt: t => "Odczyt: " + t, live: "Na żywo.", polling: "Brak połączenia na żywo: " +
        "strona odświeża się co kilka sekund.",
    check: "Sprawdź drukarkę", checkHint: "Odczytuje stan i wysuwa kilka linii papieru; " +
        "niczego nie drukuje ani nie księguje.",
    checkBusy: "Sprawdzam…", checkFed: "Drukarka odpowiada i wysunęła papier.",
    checkNotFed: "Drukarka odpowiada, ale nie wysunęła papieru.",
    checkSilent: "Drukarka nie odpowiada.",
    queue: "Kolejka wydruków", emptyQueue: "Kolejka jest pusta.",
    colTime: "Czas", colKind: "Rodzaj", colAmount: "Kwota", colNumber: "Nr paragonu",
    colState: "Stan",
    receipt: "Paragon", daily_report: "Raport dobowy", cash_in: "Wpłata do kasy",
    cash_out: "Wypłata z kasy",
    queued: "W kolejce", printingJob: "Drukuje się", printed: "Wydrukowany",
    held: "Wstrzymany: wymaga decyzji", discarded: "Odrzucony",
    whyNotPrinted: "Nie wydrukował się: drukarka go nie przyjęła.",
    whyCannotPrint: "Nie da się go wydrukować w tej postaci (na przykład stawka VAT, której " +
        "drukarka nie ma). Wystaw sprzedaż ponownie w programie kasowym i odrzuć ten.",
    whyUnknown: "Nie wiadomo, czy się wydrukował.",
    whyUnknownReceipt: (n, names) => "Nie wiadomo, czy się wydrukował. Sprawdź na rolce " +
        "paragony o numerze większym niż " + n + " z pozycjami: " + names + ". Jest i nie jest " +
        "anulowany: naciśnij „Jest na rolce”. Nie ma go albo jest anulowany: „Drukuj ponownie”.",
    whyUnknownOther: "Nie wiadomo, czy został wykonany. Sprawdź wydruk na rolce.",
    whyOther: "Wstrzymany.",
    retry: "Drukuj ponownie", retryOther: "Wykonaj ponownie", printedAction: "Jest na rolce",
    discard: "Odrzuć", no: "Anuluj",
    confirmRetry: (what) => "Ponownie: " + what + "? Drukarka zapisze to w pamięci fiskalnej.",
    confirmRetryUnknown: "Zrób to tylko, jeśli nie ma tego na rolce albo jest tam anulowane.",
    confirmPrinted: (what) => "Oznaczyć jako wydrukowane: " + what + "? Zrób to tylko, jeśli " +
        "jest to na rolce. Nie zostanie wydrukowane ponownie.",
    confirmDiscard: (what) => "Odrzucić: " + what + "? Nie zostanie to wydrukowane ani " +
        "zapisane w drukarce.",
    failed: e => "Nie udało się: " + e,
  },
  en: {
    switchTo: "Polski", title: "Fiscal printer", details: "Details",
    pairHelp: "This page is not paired with the agent. Open it from the address paragond gives " +
        "at its start (\"the status page, paired with this agent\"), or start paragond --open. " +
        "You can also paste the token (paragond --token).",
    tokenLabel: "Token:", tokenUse: "Pair", tokenWrong: "The token is wrong or missing.",
    reading: "Reading the state…", readingAdvice: "The page waits for the printer's first reading.",
    ready: "Ready", readyAdvice: "Receipts can be printed.",
    printing: "Printing…", printingAdvice: "Wait until the printout is done.",
    offline: "The printer does not answer",
    offlineAdvice: "Check that the printer is switched on and its cable plugged in. The page " +
        "notices by itself when it answers again.",
    paper_out: "Out of paper",
    paper_outAdvice: "Put in a new paper roll, then press \"Print again\" at the held receipt.",
    blocking_fault: "Printer fault",
    blocking_faultAdvice: "The printer reports a fault that stops sales. Switch it off and on; " +
        "if the fault stays, call the service.",
    receipt_open: "Receipt open",
    receipt_openAdvice: "The receipt left open is cancelled (printed \"PARAGON ANULOWANY\") " +
        "before the next receipt; nothing to do.",
    unknownBit: "Unknown printer state",
    unknownBitAdvice: "The printer reports a state this page does not know. Look at the " +
        "printer and its display; \"Details\" show the reading.",
    daily_report_due: "Daily report due at the end of the day (sales since the last report).",
    not_fiscal: "The printer is not in fiscal mode: its printouts are no fiscal receipts.",
    readAt: t => "Read at " + t, live: "Live.", polling: "No live connection: the page " +
        "refreshes every few seconds.",
    check: "Check the printer", checkHint: "Reads its state and feeds a few lines of paper; " +
        "prints and books nothing.",
    checkBusy: "Checking…", checkFed: "The printer answers and fed the paper.",
    checkNotFed: "The printer answers but did not feed the paper.",
    checkSilent: "The printer does not answer.",
    queue: "Print queue", emptyQueue: "The queue is empty.",
    colTime: "Time", colKind: "Kind", colAmount: "Amount", colNumber: "Receipt no.",
    colState: "State",
    receipt: "Receipt", daily_report: "Daily report", cash_in: "Cash in", cash_out: "Cash out",
    queued: "Queued", printingJob: "Printing", printed: "Printed",
    held: "Held: needs a decision", discarded: "Discarded",
    whyNotPrinted: "Not printed: the printer refused it.",
    whyCannotPrint: "It cannot print as it is (for example a VAT rate the printer does not " +
        "have). Make the sale again in the till program and discard this one.",
    whyUnknown: "Whether it printed is not known.",
    whyUnknownReceipt: (n, names) => "Whether it printed is not known. Look on the paper roll " +
        "for receipts numbered above " + n + " with the lines: " + names + ". There and not " +
        "cancelled: press \"On the roll\". Not there, or cancelled: \"Print again\".",
    whyUnknownOther: "Whether it was carried out is not known. Look at the paper roll.",
    whyOther: "Held.",
    retry: "Print again", retryOther: "Run again", printedAction: "On the roll",
    discard: "Discard", no: "Cancel",
    confirmRetry: (what) => "Again: " + what + "? The printer books it in its fiscal memory.",
    confirmRetryUnknown: "Do this only when it is not on the roll, or is cancelled there.",
    confirmPrinted: (what) => "Mark as printed: " + what + "? Do this only when you found it on " +
        "the roll. It will not be printed again.",
    confirmDiscard: (what) => "Discard: " + what + "? It will not be printed and the sale does " +
        "not reach the printer.",
    failed: e => "It did not work: " + e,
  },
};
// Conditions that stop the printer, the first present names its state; the shop assistant
// has to act on all but a receipt left open, which the agent cancels by itself.
const BLOCKING = ["offline", "paper_out", "blocking_fault", "receipt_open"];
const ACT_ON = ["offline", "paper_out", "blocking_fault"];
const NOTES = ["daily_report_due", "not_fiscal"];
const RECENT = 20;  // the newest jobs the page shows, beside every held one

let language = localStorage.getItem("paragond-language") === "en" ? "en" : "pl";
let status = null;      // the last status reading
const jobs = new Map(); // id -> job: the held ones and the newest others
let live = false;       // the event stream is open
let checking = false;
let checkShown = 0;     // the timer that takes the check's answer away

function text(key, ...args) {
  const value = TEXTS[language][key];
  return typeof value === "function" ? value(...args) : value;
}
function $(id) { return document.getElementById(id); }
function element(tag, content, attributes) {
  const e = document.createElement(tag);
  if (content !== undefined) e.textContent = content;
  Object.assign(e, attributes || {});
  return e;
}

const fragment = new URLSearchParams(location.hash.slice(1));
if (fragment.get("token")) {
  sessionStorage.setItem("paragond-token", fragment.get("token"));
  history.replaceState(null, "", location.pathname);
}
function token() { return sessionStorage.getItem("paragond-token") || ""; }

class Unpaired extends Error {}
async function call(method, path) {
  const init = { method, headers: { "Authorization": "Bearer " + token() } };
  if (method === "POST") init.body = "";
  const response = await fetch(path, init);
  if (response.status === 401) throw new Unpaired(text("tokenWrong"));
  const data = await response.json();
  if (!response.ok) throw new Error(data.error || response.statusText);
  return data;
}
function showError(e) {
  if (e instanceof Unpaired) $("login").hidden = false;
  $("error").textContent = e ? text("failed", e.message) : "";
}

// The printer's state in words: [level, title, advice].
function printerState() {
  if (!status) return ["unknown", text("reading"), text("readingAdvice")];
  const blocking = BLOCKING.find(c => status.conditions.includes(c));
  if (blocking) {
    return [ACT_ON.includes(blocking) ? "stop" : "warn", text(blocking), text(blocking + "Advice")];
  }
  if (!status.ready) return ["warn", text("unknownBit"), text("unknownBitAdvice")];
  if (printing()) return ["busy", text("printing"), text("printingAdvice")];
  return ["ok", text("ready"), text("readyAdvice")];
}
// From the jobs, which every change reaches as an event; the status events do not carry it.
function printing() {
  return [...jobs.values()].some(j => j.state === "printing");
}
function waiting() {
  return [...jobs.values()].some(j => j.state === "queued" || j.state === "printing");
}

function renderState() {
  const [level, title, advice] = printerState();
  $("state-box").dataset.level = level;
  $("state").textContent = title;
  $("advice").textContent = advice;
  $("notes").replaceChildren(...(status ? NOTES.filter(c => status.conditions.includes(c)) : [])
      .map(c => element("li", text(c))));
  $("read-at").textContent = status && status.read_at ?
      text("readAt", new Date(status.read_at).toLocaleTimeString(language)) : "";
  $("raw").textContent = status ? JSON.stringify(status, null, 1) : "";
  $("check").disabled = checking || !token() || printing() || waiting();
  $("live").textContent = token() ? text(live ? "live" : "polling") : "";
}

function when(iso) {
  const date = new Date(iso);
  const today = date.toDateString() === new Date().toDateString();
  const time = date.toLocaleTimeString(language, { hour: "2-digit", minute: "2-digit" });
  return today ? time : date.toLocaleDateString(language) + " " + time;
}
function money(amount) {
  if (amount === null || amount === undefined) return "–";
  return new Intl.NumberFormat(language === "pl" ? "pl-PL" : "en-GB",
                               { style: "currency", currency: "PLN" }).format(Number(amount));
}
function described(job) { return text(job.kind) + " " + money(job.amount); }

function heldReason(job) {
  const reason = job.held_reason;
  if (reason === "not_printed") {
    const blocking = status && ACT_ON.find(c => status.conditions.includes(c));
    return text("whyNotPrinted") + (blocking ? " " + text(blocking) + ": " +
        text(blocking + "Advice") : "");
  }
  if (reason === "cannot_print") return text("whyCannotPrint");
  if (reason === "unknown") {
    if (job.kind === "receipt" && job.snapshot && job.printed_names) {
      return text("whyUnknownReceipt", job.snapshot.receipt_counter,
                  job.printed_names.lines.join(", "));
    }
    return text(job.kind === "receipt" ? "whyUnknown" : "whyUnknownOther");
  }
  return text("whyOther");
}
function actionsFor(job) {
  switch (job.held_reason) {
    case "not_printed": return ["retry", "discard"];
    case "cannot_print": return ["discard"];
    default: return ["printed", "retry", "discard"];
  }
}

function ask(question, yes) {
  return new Promise(resolve => {
    const dialog = $("confirm");
    $("confirm-text").textContent = question;
    $("confirm-yes").textContent = yes;
    const answer = value => () => { dialog.close(); resolve(value); };
    $("confirm-yes").onclick = answer(true);
    $("confirm-no").onclick = answer(false);
    dialog.oncancel = answer(false);
    dialog.showModal();
    $("confirm-no").focus();
  });
}
function actionLabel(job, action) {
  if (action === "printed") return text("printedAction");
  return text(action === "retry" && job.kind !== "receipt" ? "retryOther" : action);
}
async function order(job, action) {
  const what = described(job);
  const question = {
    retry: text("confirmRetry", what) +
        (job.held_reason === "not_printed" ? "" : " " + text("confirmRetryUnknown")),
    printed: text("confirmPrinted", what),
    discard: text("confirmDiscard", what),
  }[action];
  if (!await ask(question, actionLabel(job, action))) return;
  try {
    keep(await call("POST", "/jobs/" + job.id + "/" + action));
    showError(null);
  } catch (e) {
    showError(e);
  }
  render();
}

function renderJobs() {
  // The rows are made anew: a keyboard user's place among the buttons is kept.
  const focused = document.activeElement;
  const place = focused && focused.dataset.action ?
      '#jobs tr[data-job="' + focused.closest("tr").dataset.job + '"] button[data-action="' +
          focused.dataset.action + '"]' : null;
  const shown = [...jobs.values()].sort((a, b) =>
      (b.state === "held") - (a.state === "held") || b.id - a.id);
  const rows = [];
  for (const job of shown) {
    const row = element("tr");
    row.dataset.id = job.id;
    row.dataset.state = job.state;
    const number = job.result && job.result.receipt_number !== undefined ?
        String(job.result.receipt_number) : "–";
    const state = element("span", text(job.state === "printing" ? "printingJob" : job.state),
                          { className: "tag" });
    state.dataset.state = job.state;
    const cells = [["colTime", when(job.created)], ["colKind", text(job.kind) || job.kind],
                   ["colAmount", money(job.amount)], ["colNumber", number], ["colState", state]];
    for (const [label, content] of cells) {
      const cell = element("td");
      cell.dataset.label = text(label);
      if (label === "colAmount") cell.className = "amount";
      cell.append(content);
      row.append(cell);
    }
    rows.push(row);
    if (job.state !== "held") continue;
    const why = element("tr", undefined, { className: "why" });
    why.dataset.state = "held";
    why.dataset.job = job.id;
    const cell = element("td", undefined, { colSpan: 5 });
    cell.append(element("p", heldReason(job), { className: "reason" }),
                element("p", job.message, { className: "tech" }));
    const actions = element("div", undefined, { className: "actions" });
    for (const action of actionsFor(job)) {
      const button = element("button", actionLabel(job, action),
                             { type: "button", className: action === "discard" ? "danger" : "" });
      button.dataset.action = action;
      button.onclick = () => order(job, action);
      actions.append(button);
    }
    cell.append(actions);
    why.append(cell);
    rows.push(why);
  }
  $("jobs").replaceChildren(...rows);
  $("empty").hidden = shown.length > 0;
  if (place && document.querySelector(place)) document.querySelector(place).focus();
}

function render() {
  document.documentElement.lang = language;
  document.title = text("title");
  for (const e of document.querySelectorAll("[data-text]")) e.textContent = text(e.dataset.text);
  $("language").textContent = text("switchTo");
  renderState();
  renderJobs();
}

// A job as it changed; the page keeps the held ones and the newest others.
// A job as the agent told it: an answer that comes later but tells of an earlier moment (a
// retry's answer after the events of its printing) never replaces what is newer.
const STAGE = { queued: 0, printing: 1 };
function newer(job, known) {
  if (!known || job.updated > known.updated) return true;
  return job.updated === known.updated && (STAGE[job.state] ?? 2) >= (STAGE[known.state] ?? 2);
}
function keep(job) {
  if (!newer(job, jobs.get(job.id))) return;
  jobs.set(job.id, job);
  const others = [...jobs.values()].filter(j => j.state !== "held").sort((a, b) => b.id - a.id);
  for (const old of others.slice(RECENT)) jobs.delete(old.id);
}

// Everything the page shows, read afresh: at the start, when the stream (re)opens, and as the
// fallback while it is closed.
async function load() {
  try {
    const [reading, recent, held] = await Promise.all([
      call("GET", "/status"), call("GET", "/jobs?limit=" + RECENT),
      call("GET", "/jobs?state=held&limit=100")]);
    status = reading;
    const known = new Map(jobs);
    jobs.clear();
    for (const job of [...recent.jobs, ...held.jobs]) {
      const before = known.get(job.id);
      keep(newer(job, before) ? job : before);
    }
    $("login").hidden = true;
    showError(null);
  } catch (e) {
    showError(e);
  }
  render();
}

function onEvent(block) {
  let kind = "message", data = "";
  for (const line of block.split("\n")) {
    if (line.startsWith("event:")) kind = line.slice(6).trim();
    else if (line.startsWith("data:")) data += line.slice(5).trim();
  }
  if (!data) return;
  const value = JSON.parse(data);
  if (kind === "status") status = Object.assign({}, status, value);
  else if (kind === "job") keep(value);
  render();
}

async function listen() {
  for (;;) {
    try {
      if (token()) {
        const response = await fetch("/events",
                                     { headers: { "Authorization": "Bearer " + token() } });
        if (response.ok) {
          live = true;
          await load();
          const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
          let buffer = "";
          for (;;) {
            const { value, done } = await reader.read();
            if (done) break;
            buffer += value.replace(/\r/g, "");
            let end;
            while ((end = buffer.indexOf("\n\n")) >= 0) {
              onEvent(buffer.slice(0, end));
              buffer = buffer.slice(end + 2);
            }
          }
        }
      }
    } catch (e) {
      // The stream broke: the fallback poll goes on until it opens again.
    }
    live = false;
    render();
    await new Promise(resolve => setTimeout(resolve, 3000));
  }
}

$("check").onclick = async () => {
  checking = true;
  $("check-result").textContent = text("checkBusy");
  render();
  try {
    const result = await call("POST", "/printer/check");
    status = result.status;
    // Why not in words from the printer's state; the agent's own words behind "details".
    $("check-result").textContent = !result.answered ? text("checkSilent") :
        result.fed ? text("checkFed") : text("checkNotFed") + " " + printerState()[1] + ".";
    $("check-error").textContent = result.error;
    // An answer about the printer as it was: it goes before it could be taken for the present.
    clearTimeout(checkShown);
    checkShown = setTimeout(() => {
      $("check-result").textContent = "";
      $("check-error").textContent = "";
    }, 20000);
    showError(null);
  } catch (e) {
    $("check-result").textContent = "";
    showError(e);
  }
  checking = false;
  render();
};
$("language").onclick = () => {
  language = language === "pl" ? "en" : "pl";
  localStorage.setItem("paragond-language", language);
  render();
};
$("details").onclick = () => {
  const on = document.body.classList.toggle("details");
  $("details").setAttribute("aria-pressed", String(on));
};
$("login").onsubmit = event => {
  event.preventDefault();
  sessionStorage.setItem("paragond-token", $("token").value.trim());
  load();
};
if (!token()) $("login").hidden = false;
render();
load();
listen();
setInterval(() => { if (!live && token()) load(); }, 3000);
