// The example till page in a real headless browser (Debian's chromium), driven through its
// DevTools protocol on a pipe, prints a receipt through the package against the real agent.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { serve } from "../examples/serve.mjs";
import { DEADLINE, RunningAgent, VirtualPrinter, endGroup, waitFor } from "./fixture.mjs";

/** chromium --headless with --remote-debugging-pipe: commands in on fd 3, answers out on fd 4,
 * each message JSON ended by a NUL byte. */
class Browser {
  constructor(binary) {
    this.profile = mkdtempSync(join(tmpdir(), "paragon-js-browser-"));
    this.child = spawn(binary, ["--headless=new", "--no-sandbox", "--disable-gpu",
                                "--no-first-run", "--disable-dev-shm-usage",
                                "--remote-debugging-pipe", `--user-data-dir=${this.profile}`,
                                "about:blank"],
                       { detached: true, stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] });
    this.next = 0;
    this.waiting = new Map();
    let buffer = "";
    this.child.stdio[4].setEncoding("utf8");
    this.child.stdio[4].on("data", (chunk) => {
      const messages = (buffer + chunk).split("\0");
      buffer = messages.pop();
      for (const text of messages) {
        const message = JSON.parse(text);
        this.waiting.get(message.id)?.(message);
      }
    });
  }

  call(method, params = {}, sessionId = undefined) {
    const id = ++this.next;
    const answer = new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(method + ": no answer")), DEADLINE);
      this.waiting.set(id, (message) => {
        clearTimeout(timer);
        this.waiting.delete(id);
        if (message.error) reject(new Error(`${method}: ${JSON.stringify(message.error)}`));
        else resolve(message.result);
      });
    });
    this.child.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + "\0");
    return answer;
  }

  async open(url) {
    const { targetId } = await this.call("Target.createTarget", { url });
    const { sessionId } = await this.call("Target.attachToTarget", { targetId, flatten: true });
    return async (expression) => {
      const { result, exceptionDetails } = await this.call(
        "Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true }, sessionId);
      if (exceptionDetails) throw new Error(JSON.stringify(exceptionDetails));
      return result.value;
    };
  }

  async close() {
    await endGroup(this.child);
    rmSync(this.profile, { recursive: true, force: true });
  }
}

const chromium = ["chromium", "chromium-browser"].find((name) =>
  spawnSync("sh", ["-c", `command -v ${name}`]).status === 0);

test("the example till page prints a receipt once", { skip: !chromium && "no chromium on this machine" },
  async () => {
    const server = await serve();
    const origin = `http://127.0.0.1:${server.address().port}`;
    const printer = await new VirtualPrinter().started();
    const state = mkdtempSync(join(tmpdir(), "paragon-js-state-"));
    let agent, browser;
    try {
      agent = await RunningAgent.start(printer, state, 0, "--allow-origin", origin);
      browser = new Browser(chromium);
      const page = await browser.open(
        `${origin}/examples/till.html#agent=${agent.url}&token=${agent.token}`);
      const text = (id) => page(`document.getElementById(${JSON.stringify(id)})?.textContent ?? ""`);
      const shown = async () => `the page shows "${await text("printer")}", "${await text("outcome")}"`;
      await waitFor("the printer ready on the page", async () => (await text("printer")) === "gotowa")
        .catch(async (e) => { throw new Error(`${e.message}; ${await shown()}`); });
      assert.equal(await page("location.hash"), "", "the token left the address");
      await page(`document.getElementById("print").click()`);
      const outcome = await waitFor("the receipt's number", async () => {
        const words = await text("outcome");
        return /^Paragon nr \d+/.test(words) && words;
      });
      assert.match(outcome, /razem 7\.70 zł$/);
      assert.deepEqual(printer.receipts(), [["Chleb", "Mleko"]]);
    } finally {
      await browser?.close();
      if (agent) await agent.stop();
      await printer.close();
      rmSync(state, { recursive: true, force: true });
      server.close();
    }
  });
