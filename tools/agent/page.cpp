/*
 * Holds the agent's status page as one string, which the server sends for "/". In the browser its
 * script takes the token from the address's fragment or the login form, keeps it in the tab's
 * session storage and sends it with each call. On loading and then every second, refresh reads
 * /status and /jobs and builds the table anew; the buttons post an order or a test receipt and
 * then refresh at once. An error goes to the line under the login form, and the next refresh tries
 * again.
 */
#include "page.h"

namespace paragon::agent {

// The raw string ends at the first )PAGE", so the page must not contain that sequence. Style and
// script have to stay inline, because the server's Content-Security-Policy for "/" lets nothing be
// loaded from elsewhere. The script takes the token out of the address bar once it is stored. Job
// data goes in through textContent, so a message holding markup shows as plain text. call() parses
// an answer as JSON before looking at its status, so errors must be JSON too. Each click on the
// test button makes a new client id and thus a new job.
const char* const kStatusPage = R"PAGE(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>paragond</title>
<style>
body { font-family: sans-serif; margin: 1.5em; }
table { border-collapse: collapse; }
td, th { border: 1px solid #ccc; padding: 0.2em 0.6em; text-align: left; }
#error { color: #b00; }
</style>
</head>
<body>
<h1>paragond</h1>
<form id="login" hidden>
  <label>Token (<code>paragond --token</code>): <input id="token" type="password" size="66"></label>
  <button type="submit">Use</button>
</form>
<p id="error"></p>
<h2>Printer</h2>
<p>State: <span id="state">not read yet</span> (read <span id="age">-</span> ms ago)</p>
<pre id="printer"></pre>
<button id="test">Print a test receipt (0.01, VAT A)</button>
<h2>Queue</h2>
<table>
<thead><tr><th>id</th><th>client id</th><th>kind</th><th>state</th><th>message</th><th></th></tr></thead>
<tbody id="jobs"></tbody>
</table>
<script>
"use strict";
const fragment = new URLSearchParams(location.hash.slice(1));
if (fragment.get("token")) {
  sessionStorage.setItem("paragond-token", fragment.get("token"));
  history.replaceState(null, "", location.pathname);
}
function token() { return sessionStorage.getItem("paragond-token") || ""; }
function show(text) { document.getElementById("error").textContent = text; }
async function call(method, path, body) {
  const init = { method, headers: { "Authorization": "Bearer " + token() } };
  if (body !== undefined) {
    init.headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(body);
  }
  const response = await fetch(path, init);
  if (response.status === 401) {
    document.getElementById("login").hidden = false;
    throw new Error("the token is missing or wrong");
  }
  const data = await response.json();
  if (!response.ok) throw new Error(data.error || response.statusText);
  return data;
}
function cell(row, text) { const td = row.insertCell(); td.textContent = text; return td; }
async function refresh() {
  try {
    const status = await call("GET", "/status");
    document.getElementById("state").textContent =
        status.printing ? "printing" : status.ready ? "ready" :
        "not ready: " + status.conditions.join(", ") + (status.ok ? "" : " (" + status.error + ")");
    document.getElementById("age").textContent = status.age_ms === null ? "-" : status.age_ms;
    document.getElementById("printer").textContent = JSON.stringify(status.printer, null, 1);
    const jobs = (await call("GET", "/jobs?limit=50")).jobs;
    const body = document.getElementById("jobs");
    body.replaceChildren();
    for (const job of jobs) {
      const row = body.insertRow();
      row.dataset.state = job.state;
      row.dataset.clientId = job.client_id;
      const told = job.result && job.result.receipt_number !== undefined ?
          "receipt " + job.result.receipt_number + ", total " + job.result.total : "";
      let message = job.message || told;
      if (job.state === "held" && job.snapshot) {
        message += " (on the paper roll: a receipt numbered after " + job.snapshot.receipt_counter +
            " with these lines: " + (job.printed_names || { lines: [] }).lines.join(", ") +
            "; found uncancelled: printed, else print again)";
      }
      for (const text of [job.id, job.client_id, job.kind, job.state, message]) cell(row, text);
      const actions = cell(row, "");
      if (job.state === "held") {
        for (const [order, label] of [["retry", "print again"], ["printed", "printed"],
                                      ["discard", "discard"]]) {
          const button = document.createElement("button");
          button.textContent = label;
          button.onclick = () => call("POST", "/jobs/" + job.id + "/" + order).then(refresh, e => show(e.message));
          actions.appendChild(button);
        }
      }
    }
    show("");
  } catch (e) {
    show(e.message);
  }
}
document.getElementById("login").onsubmit = event => {
  event.preventDefault();
  sessionStorage.setItem("paragond-token", document.getElementById("token").value.trim());
  document.getElementById("login").hidden = true;
  refresh();
};
document.getElementById("test").onclick = () => {
  const receipt = { lines: [{ name: "Test", quantity: "1", price: "0.01", vat: "A" }] };
  const clientId = "page-test-" + Date.now() + "-" + Math.floor(Math.random() * 1e9);
  call("POST", "/receipts", { client_id: clientId, receipt }).then(refresh, e => show(e.message));
};
if (!token()) document.getElementById("login").hidden = false;
refresh();
setInterval(refresh, 1000);
</script>
</body>
</html>
)PAGE";

}  // namespace paragon::agent
