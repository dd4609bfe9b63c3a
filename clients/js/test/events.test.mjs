// The event stream through the client: cut and resumed without an event missed or given twice,
// and the printer's state followed.
import assert from "node:assert/strict";
import { test } from "node:test";

import { Agent, MemoryStore } from "../dist/index.js";
import { Relay, agentOnPrinter, receipt, waitFor } from "./fixture.mjs";

test("the stream cut twice resumes where it was: every event once, in order", async () => {
  const setup = await agentOnPrinter();
  const relay = await new Relay(setup.agent.port).listen();
  const stop = new AbortController();
  try {
    const agent = new Agent({ url: relay.url, token: setup.agent.token, store: new MemoryStore() });
    const direct = new Agent({ url: setup.agent.url, token: setup.agent.token,
                               store: new MemoryStore() });
    const seen = [];
    const following = (async () => {
      for await (const event of agent.events({ signal: stop.signal })) seen.push(event);
    })();
    const printedIds = () => seen.filter((e) => e.type === "job" && e.job.state === "printed")
      .map((e) => e.job.client_id);
    await waitFor("the stream to open", () => relay.sockets.size > 0);
    for (const round of [1, 2, 3]) {
      const names = [`R${round}a`, `R${round}b`];
      // Printed beside the stream, so that its events come whether it is open or not.
      await Promise.all(names.map((name) =>
        direct.print({ kind: "receipt", receipt: receipt(name), clientId: name })));
      if (round < 3) relay.cutAll();
    }
    await waitFor("every job's printed event", () => printedIds().length === 6);
    stop.abort();
    await following;

    const sequence = seen.map((e) => e.id.split("-"));
    assert.equal(relay.accepted, 3, "the stream was opened again after each cut");
    assert.equal(new Set(sequence.map(([run]) => run)).size, 1, "one run of the agent");
    const numbers = sequence.map(([, n]) => Number(n));
    assert.deepEqual(numbers, numbers.map((_, i) => numbers[0] + i), "no event missed or repeated");
    assert.deepEqual(printedIds().sort(), ["R1a", "R1b", "R2a", "R2b", "R3a", "R3b"]);
    assert.equal(setup.printer.receipts().length, 6);
  } finally {
    stop.abort();
    await relay.close();
    await setup.close();
  }
});

test("onStatus gives the printer's state at once and each change", async () => {
  const setup = await agentOnPrinter();
  let stopListening = () => {};
  try {
    const agent = new Agent({ url: setup.agent.url, token: setup.agent.token,
                              store: new MemoryStore() });
    await waitFor("a first reading", async () => (await agent.status()).read_at);
    const states = [];
    stopListening = agent.onStatus((status) => states.push(status));
    await waitFor("the state at once", () => states.length > 0);
    assert.equal(states[0].ready, true);
    await setup.printer.console("paperout 0");
    await waitFor("paper out", () => states.some((s) => s.conditions.includes("paper_out")));
    await setup.printer.console("refill");
    await waitFor("ready again", () => states.at(-1).ready);
    assert.equal((await agent.health()).ready, true);
  } finally {
    stopListening();
    await setup.close();
  }
});
