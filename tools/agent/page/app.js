"use strict";
// Every text of the page, in Polish and in English: texts.json, put into the page at build time
// (texts-pl.md lists the Polish ones for review, made from the same table).
const TEXTS = JSON.parse(document.getElementById("texts").textContent);
// Conditions that stop the printer, the first present names its state; the shop assistant
// has to act on all but a receipt left open, which the agent cancels by itself.
const BLOCKING = ["offline", "paper_out", "blocking_fault", "receipt_open"];
const ACT_ON = ["offline", "paper_out", "blocking_fault"];
const ADVICE = { offline: "offlineAdvice", paper_out: "paper_outAdvice",
                 blocking_fault: "blocking_faultAdvice", receipt_open: "receipt_openAdvice",
                 unknownBit: "unknownBitAdvice" };
const NOTES = ["daily_report_due", "not_fiscal"];
const RECENT = 20;         // the newest finished jobs the page shows, beside every unfinished one
const POLL_MS = 2000;      // while the event stream is closed: the agent asked again, the stream tried
const QUIET_MS = 6000;     // a stream silent this long: the agent is asked whether it is still there
const ANSWER_MS = 4000;    // a request unanswered by then failed (the agent is stopped or hangs)
const CHECK_MS = 35000;    // the printer check waits for the worker (the agent allows it 30 s)
const CHECK_SHOWN_MS = 20000;
const SETTLE_MS = 3000;    // after a job printed, the printer's next reading is waited for so long

let language = localStorage.getItem("paragond-language") === "en" ? "en" : "pl";
let status = null;       // the last status reading
let statusSince = 0;     // when the page got it
let printedSince = 0;    // when the page last saw a job leave the printer printed
const jobs = new Map();  // id -> job: every unfinished one and the newest others
let live = false;        // the event stream is open
let reachable = null;    // the agent answered the last request (null: not asked yet)
let paired = null;       // the agent took the token (null: not known yet)
let loaded = false;      // the queue was read with this token
let lastAnswer = null;   // when the agent last answered
let checking = false;
let check = null;        // the check's answer: {key, error, state, at}; it goes when the state changes
let failure = null;      // the last order that failed: {key, detail}

// A text of the table; {name} is filled from vars. An entry with forms picks the job's kind
// (vars.kind) or the plural form for vars.n.
function text(key, vars = {}) {
  let value = TEXTS[key][language];
  if (typeof value === "object") {
    value = value[vars.kind] ?? value[new Intl.PluralRules(language).select(vars.n ?? 0)] ??
        value.other ?? Object.values(value)[0];
  }
  return value.replace(/\{(\w+)\}/g, (_, name) => String(vars[name]));
}
function sentence(words) { return words.charAt(0).toUpperCase() + words.slice(1); }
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

// A request that found no agent (refused, broken or unanswered), one the agent refused for the
// token, one it refused otherwise (its status and its own words).
class Unreachable extends Error {}
class Unpaired extends Error {}
class Refused extends Error {
  constructor(status, words) { super(words); this.status = status; }
}
async function call(method, path, wait = ANSWER_MS) {
  const init = { method, headers: { "Authorization": "Bearer " + token() },
                 signal: AbortSignal.timeout(wait) };
  if (method === "POST") init.body = "";
  let response, data;
  try {
    response = await fetch(path, init);
    data = await response.json();
  } catch (e) {
    if (response === undefined || e.name === "TimeoutError" || e.name === "AbortError") {
      reachable = false;
      throw new Unreachable(e.message);
    }
    data = {};
  }
  reachable = true;
  lastAnswer = new Date();
  if (response.status === 401) {
    paired = false;
    throw new Unpaired(data.error || "");
  }
  paired = true;
  if (!response.ok) throw new Refused(response.status, data.error || response.statusText);
  return data;
}

// One time format per language, the date before it when it is not today's.
function clock(when) {
  const date = new Date(when);
  const locale = language === "pl" ? "pl-PL" : "en-GB";
  const time = date.toLocaleTimeString(locale, { hour: "2-digit", minute: "2-digit",
                                                 hourCycle: "h23" });
  if (date.toDateString() === new Date().toDateString()) return time;
  return date.toLocaleDateString(locale, { day: "2-digit", month: "2-digit", year: "numeric" }) +
      " " + time;
}
function money(amount) {
  if (amount === null || amount === undefined) return "–";
  return new Intl.NumberFormat(language === "pl" ? "pl-PL" : "en-GB",
                               { style: "currency", currency: "PLN" }).format(Number(amount));
}
function forms(job) {
  return { kind: job.kind, amount: money(job.amount), time: clock(job.created) };
}
// The job in words, as the rest of a sentence names it: "paragon na 7,50 zł z 14:05".
function named(job) {
  const known = job.amount !== null && job.amount !== undefined;
  return text(known || job.kind !== "receipt" ? "jobName" : "jobNameNoAmount", forms(job));
}

function setStatus(reading) {
  status = reading;
  statusSince = Date.now();
}
// Whether the printer's state is known: read at all (the agent answers before its first
// reading), and not contradicted since. A job printed shows the printer answering: a reading
// from before it that says the printer is not ready waits for the reading the agent takes right
// after the job (an event only when it changed, so not for ever).
function read() {
  if (!status || !status.read_at) return false;
  return status.ready || statusSince > printedSince || Date.now() - printedSince > SETTLE_MS;
}
// The printer's condition that stops it now, or null; null too before anything was read. A
// reading taken before a job began says nothing about the printer while the job is at it.
function condition() {
  if (!read()) return null;
  if (status.ok === false) return "offline";
  const blocking = BLOCKING.find(c => status.conditions.includes(c));
  if (blocking) return blocking;
  return status.ready ? null : "unknownBit";
}
function unfinished(state) {
  return [...jobs.values()].filter(j => j.state === state).sort((a, b) => a.id - b.id);
}
function unreachableNow() { return !live && reachable === false; }

// Why a held job waits and what can be done: its reason (the rest of a sentence, naming the
// job), what to do next, and the flow its row offers: "retry" (not printed: print it again),
// "fix" (it would fail the same way: correct it in the till, remove it) or "unknown" (the roll
// tells).
function explanation(job) {
  const vars = { kind: job.kind, what: named(job) };
  const error = job.error || {};
  if (job.held_reason === "cannot_print") {
    return { reason: text("whyCannotPrint", { ...vars, reason: cannotPrintReason(job) }),
             todo: text("fixInTill", vars), flow: "fix" };
  }
  if (job.held_reason === "not_printed") {
    if (error.kind === "refused") {
      const words = error.printer_error && error.printer_error.text;
      return { reason: words ? text("whyRefused", { ...vars, reason: words }) :
                   text("whyNotPrinted", vars),
               todo: text("fixInTill", vars), flow: "fix" };
    }
    return { reason: text(error.kind === "paper_out" ? "whyPaperOut" : "whyNotPrinted", vars),
             todo: retryAdvice(), flow: "retry" };
  }
  // Unknown, or held by an earlier version without a reason: only the roll tells.
  return { reason: text("whyUnknown", vars), todo: text("unknownTodo", vars), flow: "unknown" };
}
function retryAdvice() {
  const now = condition();
  if (now === "offline") return text("retryAfterOffline");
  if (now === "paper_out") return text("retryAfterPaper");
  if (now === "receipt_open") return text("retryAfterOpen");
  if (now === "blocking_fault" || now === "unknownBit" || !read()) return text("retryAfterFault");
  return text("retryNow");
}
// Why a job cannot print as it is, from the field the engine named.
function cannotPrintReason(job) {
  const field = (job.error && job.error.field) || "";
  const at = /^lines\[(\d+)\](?:\.(\w+))?/.exec(field);
  if (!at) return text("reasonData");
  const index = Number(at[1]);
  const lines = (job.request && job.request.receipt && job.request.receipt.lines) || [];
  const line = lines[index] || {};
  const vars = { line: index + 1, name: line.name ?? "", letter: line.vat ?? "" };
  return text(at[2] === "vat" ? "reasonNoRate" : "reasonLine", vars);
}

// The headline: the most urgent thing the shop assistant must know, in words and colour, with
// what to do. key names it apart from the language (a check's answer goes when it changes).
function headline() {
  const state = (key, level, title, advice, also = []) => ({ key, level, title, advice, also });
  if (!token() || paired === false) {
    return state("unpaired", "unknown", text("unpaired"), text("unpairedAdvice"));
  }
  if (unreachableNow()) {
    return state("unreachable", "stop", text("unreachable"), text("unreachableAdvice"),
                 loaded && lastAnswer ? [text("staleQueue", { time: clock(lastAnswer) })] : []);
  }
  if (!loaded) return state("reading", "unknown", text("reading"), text("readingAdvice"));
  const held = unfinished("held"), queued = unfinished("queued");
  const printing = unfinished("printing")[0];
  const problem = printing ? null : condition();
  if (held.length) {
    const first = held[0], why = explanation(first), also = [];
    if (why.todo) also.push(why.todo);
    if (problem && why.flow !== "retry") also.push(text(problem) + ". " + text(ADVICE[problem]));
    if (printing) also.push(text("printingAdvice", { what: named(printing) }));
    else if (queued.length && problem) also.push(text("queuedNote", { n: queued.length }));
    also.push(text("heldWhere"));
    return state("held:" + held.map(j => j.id).join(","),
                 ACT_ON.includes(problem) ? "stop" : "warn",
                 held.length === 1 ? text("heldTitle", { kind: first.kind }) :
                     text("heldMany", { n: held.length }),
                 held.length === 1 ? sentence(why.reason) : text("heldFirst") + " " + why.reason,
                 also);
  }
  if (printing) {
    return state("printing", "busy", text("printing"),
                 text("printingAdvice", { what: named(printing) }));
  }
  if (problem) {
    return state(problem, ACT_ON.includes(problem) ? "stop" : "warn", text(problem),
                 text(ADVICE[problem]),
                 queued.length ? [text("queuedNote", { n: queued.length })] : []);
  }
  if (queued.length) return state("waiting", "busy", text("waiting"), text("waitingAdvice"));
  if (!read()) return state("reading", "unknown", text("reading"), text("readingAdvice"));
  return state("ready", "ok", text("ready"), text("readyAdvice"));
}

function renderState() {
  const now = headline();
  $("state-box").dataset.level = now.level;
  $("state").textContent = now.title;
  $("advice").textContent = now.advice;
  $("also").replaceChildren(...now.also.map(line => element("li", line)));
  const known = loaded && !unreachableNow() && read();
  $("notes").replaceChildren(...(known ? NOTES.filter(c => status.conditions.includes(c)) : [])
      .map(c => element("li", text(c))));
  $("read-at").textContent = known && status.read_at ?
      text("readAt", { time: clock(status.read_at) }) : "";
  $("raw").textContent = status ? JSON.stringify(status, null, 1) : "";

  const unpaired = now.key === "unpaired";
  $("login").hidden = !unpaired;
  $("login-error").textContent = unpaired && token() ? text("tokenWrong") : "";
  $("check-bar").hidden = !loaded || unpaired || unreachableNow();
  // The agent refuses the check while a job is at the printer or waits for it.
  $("check").disabled = checking || unpaired || !loaded || unreachableNow() ||
      unfinished("printing").length > 0 || unfinished("queued").length > 0;
  // An answer about the printer as it was: it goes once the state changes, or after a while.
  if (check && (check.state !== now.key || Date.now() - check.at > CHECK_SHOWN_MS)) check = null;
  $("check-result").textContent = checking ? text("checkBusy") :
      check ? text(check.key, { state: now.title }) : "";
  $("check-error").textContent = check ? check.error : "";
  $("error").textContent = failure ? text(failure.key) : "";
  $("error-detail").textContent = failure ? failure.detail : "";
  $("live").textContent = loaded && !unpaired ? text(live ? "live" : "polling") : "";
}

// The confirmation each order asks first: [its question, the button that carries it out].
function confirmation(job, action) {
  const unknown = job.held_reason !== "not_printed" && job.held_reason !== "cannot_print";
  if (action === "printed") return ["confirmFound", "confirmFoundYes"];
  if (action === "retry") return [unknown ? "confirmAgain" : "confirmRetry", "retry"];
  if (job.state === "queued") {
    return [job.snapshot ? "confirmDiscardUnknown" : "confirmDiscardQueued", "discard"];
  }
  return [unknown ? "confirmDiscardUnknown" : "confirmDiscard", "discard"];
}
function ask(question, yes, danger) {
  // The keyboard's place comes back to the button that asked, made anew meanwhile.
  const from = document.activeElement;
  const place = from && from.dataset && from.dataset.action ?
      '#jobs button[data-job="' + from.dataset.job + '"][data-action="' + from.dataset.action +
          '"]' : null;
  return new Promise(resolve => {
    const dialog = $("confirm");
    $("confirm-text").textContent = question;
    $("confirm-yes").textContent = yes;
    $("confirm-yes").className = danger ? "danger" : "main";
    const answer = value => () => {
      dialog.close();
      const back = place && document.querySelector(place);
      if (back) back.focus();
      resolve(value);
    };
    $("confirm-yes").onclick = answer(true);
    $("confirm-no").onclick = answer(false);
    dialog.oncancel = answer(false);
    dialog.showModal();
    $("confirm-no").focus();
  });
}
function failed(e, job, action) {
  if (e instanceof Unreachable) return { key: "failedUnreachable", detail: e.message };
  if (e instanceof Refused && e.status === 409) {
    return { key: action === "discard" && job.state === "queued" ? "failedTooLate" :
                 "failedChanged", detail: e.message };
  }
  return { key: "failedOther", detail: e.message };
}
async function order(job, action) {
  const [question, yes] = confirmation(job, action);
  if (!await ask(text(question, forms(job)), text(yes), action === "discard")) return;
  try {
    keep(await call("POST", "/jobs/" + job.id + "/" + action));
    failure = null;
  } catch (e) {
    failure = e instanceof Unpaired ? null : failed(e, job, action);
    // Too late or gone: the job as it is now.
    if (e instanceof Refused) {
      try {
        keep(await call("GET", "/jobs/" + job.id));
      } catch (ignored) {
        // The next event or reading shows it.
      }
    }
  }
  render();
}

function button(job, action, label, className) {
  const b = element("button", label, { type: "button", className });
  b.dataset.action = action;
  b.dataset.job = job.id;
  b.disabled = unreachableNow();
  b.onclick = () => order(job, action);
  return b;
}
// A job whose outcome is unknown: what to look for on the roll first, then the two choices.
function rollCheck(job) {
  const box = element("div", undefined, { className: "roll-check" });
  const vars = forms(job);
  box.append(element("p", text("unknownLook", vars), { className: "step" }));
  if (job.kind === "receipt") {
    const look = element("ul");
    const snapshot = job.snapshot;
    look.append(element("li", snapshot ?
        text(snapshot.outdated ? "lookNumberOutdated" : "lookNumber",
             { number: snapshot.receipt_counter }) : text("lookRecent")));
    if (job.printed_names && job.printed_names.lines) {
      look.append(element("li", text("lookLines", { lines: job.printed_names.lines.join(", ") })));
    }
    if (job.amount !== null && job.amount !== undefined) {
      look.append(element("li", text("lookAmount", vars)));
    }
    box.append(look, element("p", text("lookCancelled")));
  } else {
    box.append(element("p", text("lookOther", vars)));
  }
  const choices = element("div", undefined, { className: "choices" });
  choices.append(button(job, "printed", text("foundAction", vars), "choice"),
                 button(job, "retry", text("againAction", vars), "choice"));
  const after = element("div", undefined, { className: "actions after" });
  after.append(button(job, "discard", text("discard"), "danger"));
  box.append(element("p", text("unknownChoose"), { className: "step" }), choices, after);
  return box;
}

function stateTag(job) {
  const key = { queued: "stateQueued", printing: "statePrinting", printed: "statePrinted",
                held: "stateHeld", discarded: "stateDiscarded" }[job.state];
  const tag = element("span", key ? text(key, { kind: job.kind }) : job.state,
                      { className: "tag" });
  tag.dataset.state = job.state;
  return tag;
}

function renderJobs() {
  // The rows are made anew: a keyboard user's place among the buttons is kept.
  const focused = document.activeElement;
  const place = focused && focused.dataset && focused.dataset.action && focused.closest("#jobs") ?
      '#jobs button[data-job="' + focused.dataset.job + '"][data-action="' +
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
    const state = element("div", undefined, { className: "state-cell" });
    state.append(stateTag(job));
    if (job.state === "queued") state.append(button(job, "discard", text("discard"), "danger"));
    const cells = [["colTime", clock(job.created)],
                   ["colKind", TEXTS.kind[language][job.kind] ? text("kind", job) : job.kind],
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
    const explained = explanation(job);
    cell.append(element("p", sentence(explained.reason), { className: "reason" }));
    if (explained.todo && explained.flow !== "unknown") cell.append(element("p", explained.todo));
    cell.append(element("p", job.message, { className: "tech" }));
    if (explained.flow === "unknown") {
      cell.append(rollCheck(job));
    } else {
      const actions = element("div", undefined, { className: "actions" });
      if (explained.flow === "retry") actions.append(button(job, "retry", text("retry"), "main"));
      actions.append(button(job, "discard", text("discard"), "danger"));
      cell.append(actions);
    }
    why.append(cell);
    rows.push(why);
  }
  $("jobs").replaceChildren(...rows);
  $("queue").hidden = !loaded || !token() || paired === false;
  $("queue").classList.toggle("stale", unreachableNow());
  $("empty").hidden = shown.length > 0;
  $("queue").querySelector("table").hidden = shown.length === 0;
  if (place && document.querySelector(place)) document.querySelector(place).focus();
}

function render() {
  document.documentElement.lang = language;
  document.title = text("title");
  for (const e of document.querySelectorAll("[data-text]")) e.textContent = text(e.dataset.text);
  renderState();
  renderJobs();
}

// A job as the agent told it: an answer that comes later but tells of an earlier moment (a
// retry's answer after the events of its printing) never replaces what is newer.
const STAGE = { queued: 0, printing: 1 };
function newer(job, known) {
  if (!known || job.updated > known.updated) return true;
  return job.updated === known.updated && (STAGE[job.state] ?? 2) >= (STAGE[known.state] ?? 2);
}
const FINISHED = ["printed", "discarded"];
function keep(job) {
  const known = jobs.get(job.id);
  if (!newer(job, known)) return;
  jobs.set(job.id, job);
  if (known && known.state === "printing" && job.state === "printed") {
    printedSince = Date.now();
    setTimeout(render, SETTLE_MS + 100);
  }
  const finished = [...jobs.values()].filter(j => FINISHED.includes(j.state))
      .sort((a, b) => b.id - a.id);
  for (const old of finished.slice(RECENT)) jobs.delete(old.id);
}

// Everything the page shows, read afresh: at the start, when the stream (re)opens, and as the
// fallback while it is closed.
async function load() {
  if (!token() || paired === false) return render();
  try {
    const [reading, ...lists] = await Promise.all([
      call("GET", "/status"), call("GET", "/jobs?limit=" + RECENT),
      call("GET", "/jobs?state=held&limit=100"), call("GET", "/jobs?state=queued&limit=100"),
      call("GET", "/jobs?state=printing&limit=10")]);
    setStatus(reading);
    const known = new Map(jobs);
    jobs.clear();
    for (const job of lists.flatMap(list => list.jobs)) {
      const before = known.get(job.id);
      keep(newer(job, before) ? job : before);
    }
    loaded = true;
  } catch (e) {
    // Said by the headline: no agent, or a token it does not take.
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
  if (kind === "status") setStatus(Object.assign({}, status, value));
  else if (kind === "job") keep(value);
  render();
}

// The event stream, opened again while it is closed; a stream that ends has the agent asked at
// once, so that an agent gone shows within moments, not at the next poll.
let stream = null;       // the open stream's AbortController
let lastHeard = 0;       // when the stream last brought anything
let asking = false;      // the watchdog's question is on its way
async function listen() {
  for (;;) {
    if (token() && paired !== false) {
      const controller = new AbortController();
      let response = null;
      try {
        response = await fetch("/events", { headers: { "Authorization": "Bearer " + token() },
                                            signal: controller.signal });
      } catch (e) {
        reachable = false;
      }
      if (response && response.status === 401) paired = false;
      if (response && response.ok) {
        stream = controller;
        live = true;
        reachable = true;
        lastHeard = Date.now();
        await load();
        try {
          const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
          let buffer = "";
          for (;;) {
            const { value, done } = await reader.read();
            if (done) break;
            lastHeard = Date.now();
            buffer += value.replace(/\r/g, "");
            let end;
            while ((end = buffer.indexOf("\n\n")) >= 0) {
              onEvent(buffer.slice(0, end));
              buffer = buffer.slice(end + 2);
            }
          }
        } catch (e) {
          // Broken, or ended by the watchdog.
        }
        stream = null;
        live = false;
        await load();
      }
    }
    render();
    await new Promise(resolve => setTimeout(resolve, POLL_MS));
  }
}
// A stream may stay open on a connection nobody holds any more (the computer went to sleep, a
// network between): while it is quiet the agent is asked, and a stream without an agent ends.
setInterval(async () => {
  if (!live || asking || Date.now() - lastHeard < QUIET_MS) return;
  asking = true;
  try {
    setStatus(await call("GET", "/status"));
    lastHeard = Date.now();
  } catch (e) {
    if (e instanceof Unreachable && stream) stream.abort();
  }
  asking = false;
  render();
}, 1000);
setInterval(() => { if (!live && token() && paired !== false) load(); }, POLL_MS);

$("check").onclick = async () => {
  checking = true;
  check = null;
  render();
  try {
    const result = await call("POST", "/printer/check", CHECK_MS);
    setStatus(result.status);
    checking = false;
    check = { key: !result.answered ? "checkSilent" : result.fed ? "checkFed" : "checkNotFed",
              error: result.error, state: headline().key, at: Date.now() };
    failure = null;
    setTimeout(render, CHECK_SHOWN_MS + 100);
  } catch (e) {
    checking = false;
    if (e instanceof Refused && (e.status === 409 || e.status === 503)) {
      check = { key: e.status === 409 ? "checkWhilePrinting" : "checkLate", error: e.message,
                state: headline().key, at: Date.now() };
    } else if (!(e instanceof Unpaired)) {
      failure = failed(e);
    }
  }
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
  paired = null;
  load();
};
render();
load();
listen();
