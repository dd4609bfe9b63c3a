// Printing through the client against the real agent and the virtual printer: each job once on
// the paper roll, whatever is lost on the way, and each failure as the error a till acts on.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, test } from "node:test";

import { Agent, ConflictError, HttpError, MemoryStore, NotReadyError, OutcomeUnknownError, RefusedError,
         UnreachableError, WebStore } from "../dist/index.js";
import { FileStore } from "../dist/file-store.js";
import { MapStorage, Relay, agentOnPrinter, receipt, waitFor } from "./fixture.mjs";

async function withAgent(printerOptions, body) {
  const setup = await agentOnPrinter(...printerOptions);
  try {
    await body(setup);
  } finally {
    await setup.close();
  }
}

function client(url, setup, store = new MemoryStore(), options = {}) {
  return new Agent({ url, token: setup.agent.token, store, ...options });
}

describe("printing", () => {
  test("each kind of job prints once and gives what the printer told of it", () =>
    withAgent(["--clock", "2031-02-03 04:05:06"], async (setup) => {
      const store = new MemoryStore();
      const agent = client(setup.agent.url, setup, store);
      const sale = { lines: [{ name: "Masło", quantity: "2", price: "7.25", vat: "A" },
                             { name: "Bułka", quantity: "3", price: "0.70", vat: "B" }],
                     cash: "20.00" };
      const printed = await agent.print({ kind: "receipt", receipt: sale, clientId: "sale-1" });
      const number = Number(setup.printer.paper().match(/^#(\d+)/gm).at(-1).slice(1));
      assert.deepEqual(
        { number: printed.number, total: printed.total, change: printed.change,
          vatTotals: printed.vatTotals, clientId: printed.job.client_id },
        { number, total: "16.60", change: "3.40", vatTotals: { A: "14.50", B: "2.10" },
          clientId: "sale-1" });
      assert.match(printed.printedAt, /^2031-02-03T04:\d\d:\d\d$/);
      assert.deepEqual(setup.printer.receipts(), [["Masło", "Bułka"]]);

      const cash = await agent.print({ kind: "cash_in", amount: "100.00" });
      assert.deepEqual([cash.amount, cash.drawer], ["100.00", "116.60"]);
      const out = await agent.print({ kind: "cash_out", amount: "30.00" });
      assert.deepEqual([out.amount, out.drawer], ["30.00", "86.60"]);
      const report = await agent.print({ kind: "daily_report" });
      assert.equal(report.dayTotal, "16.60");
      assert.equal(report.dayTotals.A, "14.50");
      const check = await agent.print({ kind: "printer_check" });
      assert.deepEqual([check.answered, check.fed, check.status.ready], [true, true, true]);
      assert.equal(setup.printer.receipts().length, 1, "the check printed no receipt");
      assert.deepEqual(store.list(), [], "nothing is left to resume");
    }));

  test("an agent made from the pairing page's address answers with its token", () =>
    withAgent([], async (setup) => {
      const page = readFileSync(join(setup.dir, "printer.page.html"), "utf8");
      const address = page.match(/url=([^"]+)"/)[1];
      const agent = Agent.fromPairing(address, { store: new MemoryStore() });
      assert.equal(agent.url, setup.agent.url);
      await agent.status();  // refused without the right token:
      const stranger = new Agent({ url: agent.url, token: "0".repeat(64), store: new MemoryStore() });
      await assert.rejects(stranger.status(), (e) => e instanceof HttpError && e.status === 401);
      assert.throws(() => Agent.fromPairing(setup.agent.url + "/"), TypeError);
    }));

  // How the answer to the POST is lost, between the agent's commit and the client.
  const lost = [
    ["the connection cut after the agent answered", async () => {}],
    ["the agent killed before its answer left", async (setup) => {
      await setup.agent.kill();
      await setup.restart();
    }],
  ];
  for (const [name, loseIt] of lost) {
    test(`a POST whose answer is lost is sent again and prints once: ${name}`, () =>
      withAgent([], async (setup) => {
        const relay = await new Relay(setup.agent.port).listen();
        let committed = null;
        relay.loseAnswer = { request: "POST /receipts", then: async () => {
          committed = true;
          await loseIt(setup);
        } };
        try {
          const agent = client(relay.url, setup);
          const printed = await agent.print({ kind: "receipt", receipt: receipt("Chleb") });
          assert.equal(committed, true, "the first answer was lost");
          assert.equal(printed.job.id, 1, "the repeat named the job already queued");
          assert.deepEqual(setup.printer.receipts(), [["Chleb"]]);
        } finally {
          await relay.close();
        }
      }));
  }
});

describe("a page reloaded", () => {
  // Stores that outlive the page: the browser's, and a Node program's directory.
  const stores = [
    ["web storage", () => { const s = new MapStorage(); return [() => new WebStore("till", s), () => {}]; }],
    ["files", () => {
      const dir = mkdtempSync(join(tmpdir(), "paragon-js-store-"));
      return [() => new FileStore(dir), () => rmSync(dir, { recursive: true, force: true })];
    }],
  ];
  for (const [name, makeStore] of stores) {
    test(`mid-print, the new page resumes the job and sees it printed once (${name})`, () =>
      withAgent(["--pace", "--think-ms", "20"], async (setup) => {
        const [open, cleanUp] = makeStore();
        try {
          const page = new AbortController();
          const first = client(setup.agent.url, setup, open());
          const lines = Array.from({ length: 20 }, (_, i) => `Towar ${i}`);
          const printing = first.print({ kind: "receipt", receipt: receipt(...lines) },
                                       { signal: page.signal });
          await waitFor("the job at the printer", async () =>
            (await first.status()).printing);
          page.abort();  // the reload: the first page's promise is gone with it
          await assert.rejects(printing);

          const second = client(setup.agent.url, setup, open());
          const [resumed, ...more] = second.resume();
          assert.deepEqual(more, []);
          const printed = await resumed.done;
          assert.equal(printed.job.id, 1);
          assert.ok(printed.number > 0);
          assert.deepEqual(setup.printer.receipts(), [lines]);
          assert.deepEqual(open().list(), []);
        } finally {
          cleanUp();
        }
      }));
  }

  test("before the agent took the job, the new page sends it and it prints once", () =>
    withAgent([], async (setup) => {
      const relay = await new Relay(setup.agent.port).listen();
      relay.refusing = true;
      const store = new MemoryStore();
      try {
        const first = client(relay.url, setup, store, { retryForMs: 500 });
        await assert.rejects(first.print({ kind: "receipt", receipt: receipt("Ser") }),
                             UnreachableError);
        assert.equal(store.list().length, 1, "kept before the first POST");
        relay.refusing = false;
        const [resumed] = client(relay.url, setup, store).resume();
        assert.deepEqual((await resumed.done).job.request.receipt, receipt("Ser"));
        assert.deepEqual(setup.printer.receipts(), [["Ser"]]);
      } finally {
        await relay.close();
      }
    }));
});

describe("typed errors", () => {
  test("a receipt the agent refuses names the field; nothing is queued or kept", () =>
    withAgent([], async (setup) => {
      const store = new MemoryStore();
      const bad = { lines: [{ name: "Woda", quantity: "1", price: "1.005", vat: "A" }] };
      const error = await client(setup.agent.url, setup, store)
        .print({ kind: "receipt", receipt: bad }).catch((e) => e);
      assert.ok(error instanceof RefusedError, String(error));
      assert.deepEqual([error.field, error.job, error.actions], ["lines[0].price", null, []]);
      assert.deepEqual(store.list(), []);
    }));

  test("the printer's refusal comes in its own words and offers no reprint", () =>
    withAgent(["--fault", "fail $l 18"], async (setup) => {
      const error = await client(setup.agent.url, setup)
        .print({ kind: "receipt", receipt: receipt("Mleko") }).catch((e) => e);
      assert.ok(error instanceof RefusedError, String(error));
      assert.equal(error.printerError.number, 18);
      assert.match(error.reason, /stawki PTU/);
      assert.deepEqual(error.actions, ["discard"]);
      assert.deepEqual(setup.printer.receipts(), []);
    }));

  test("paper out gives the conditions; the retry after the refill prints it once", () =>
    withAgent(["--fault", "paperout 0"], async (setup) => {
      const agent = client(setup.agent.url, setup);
      const error = await agent.print({ kind: "receipt", receipt: receipt("Jaja") })
        .catch((e) => e);
      assert.ok(error instanceof NotReadyError, String(error));
      assert.ok(error.conditions.includes("paper_out"), error.conditions.join());
      assert.deepEqual(error.actions, ["retry", "discard"]);
      await setup.printer.console("refill");
      await waitFor("the paper back", async () => (await agent.status()).ready);
      await agent.order(error.job.id, "retry");
      const [resumed] = agent.resume();
      assert.equal((await resumed.done).job.id, error.job.id);
      assert.deepEqual(setup.printer.receipts(), [["Jaja"]]);
    }));

  test("an unknown outcome offers the paper roll's orders and stays to resume", () =>
    // A report's lost answer: the printer's numbers cannot tell whether it was made.
    withAgent(["--fault", "noanswer #r"], async (setup) => {
      const store = new MemoryStore();
      const agent = client(setup.agent.url, setup, store);
      const error = await agent.print({ kind: "daily_report" }).catch((e) => e);
      assert.ok(error instanceof OutcomeUnknownError, String(error));
      assert.deepEqual(error.actions, ["printed", "retry", "discard"]);
      assert.equal(store.list().length, 1, "not settled: kept");
      await agent.order(error.job.id, "printed");
      const [resumed] = agent.resume();
      assert.equal((await resumed.done).job.state, "printed");
      assert.deepEqual(store.list(), []);
    }));

  test("the same id for another request is a conflict naming the job that has it", () =>
    withAgent([], async (setup) => {
      const agent = client(setup.agent.url, setup);
      const first = await agent.print({ kind: "receipt", receipt: receipt("A1"), clientId: "s-7" });
      const error = await agent.print({ kind: "receipt", receipt: receipt("B2"), clientId: "s-7" })
        .catch((e) => e);
      assert.ok(error instanceof ConflictError, String(error));
      assert.equal(error.job.id, first.job.id);
      assert.deepEqual(setup.printer.receipts(), [["A1"]]);
    }));
});
