// The real agent on the virtual printer, each in a process group of its own, for the client's
// tests; receipts are counted on the printer's paper roll, never taken from the agent's word.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import net from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const DEADLINE = 120_000;  // generous: CI runs other builds' tests beside these
const AGENT = process.env.PARAGOND;
const VPRINTER = process.env.PARAGON_VPRINTER;
if (!AGENT || !VPRINTER) throw new Error("PARAGOND and PARAGON_VPRINTER name the built programs");

/** Polls condition() until it gives something true; fails after the deadline. */
export async function waitFor(what, condition, deadline = DEADLINE) {
  const end = Date.now() + deadline;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error("gave up waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function exited(child) {
  return child.exitCode !== null || child.signalCode !== null;
}

/** Ends a program started detached together with its helpers and waits for it. */
export async function endGroup(child, signal = "SIGTERM") {
  if (!exited(child)) {
    const gone = new Promise((resolve) => child.once("exit", resolve));
    try {
      process.kill(-child.pid, signal);
    } catch {}
    let timer;
    await Promise.race([gone, new Promise((resolve) => { timer = setTimeout(resolve, DEADLINE); })]);
    clearTimeout(timer);
  }
  try {
    process.kill(-child.pid, "SIGKILL");
  } catch {}
  if (!exited(child)) await new Promise((resolve) => child.once("exit", resolve));
  await waitFor("the process group to end", () => {
    try {
      process.kill(-child.pid, 0);
      return false;
    } catch {
      return true;
    }
  });
}

/** One line of a stream, or the deadline's failure. */
function lineOf(stream, what) {
  return new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error(what + ": no line in time")), DEADLINE);
    const take = (chunk) => {
      text += chunk;
      if (text.includes("\n")) {
        clearTimeout(timer);
        stream.off("data", take);
        resolve(text.split("\n")[0]);
      }
    };
    stream.setEncoding("utf8");
    stream.on("data", take);
    stream.once("end", () => reject(new Error(what + ": ended before a line")));
  });
}

export class VirtualPrinter {
  constructor(...options) {
    this.dir = mkdtempSync(join(tmpdir(), "paragon-js-printer-"));
    this.port = join(this.dir, "printer");
    this.paperFile = join(this.dir, "paper.txt");
    this.child = spawn(VPRINTER, ["--link", this.port, "--paper", this.paperFile, ...options],
                       { detached: true, stdio: ["pipe", "ignore", "pipe"] });
    this.said = [];
    this.child.stderr.setEncoding("utf8");
    let partial = "";
    this.child.stderr.on("data", (chunk) => {
      const lines = (partial + chunk).split("\n");
      partial = lines.pop();
      this.said.push(...lines);
    });
  }

  async started() {
    await waitFor("the virtual printer", () => existsSync(this.port) || exited(this.child));
    if (exited(this.child)) throw new Error("the virtual printer did not start");
    return this;
  }

  /** A fault switch typed on its console; resolves once the printer has taken it. */
  async console(line) {
    const before = this.said.length;
    this.child.stdin.write(line + "\n");
    const answer = await waitFor(line, () => this.said[before]);
    if (answer !== "done: " + line) throw new Error(`the printer refused ${line}: ${answer}`);
  }

  paper() {
    return existsSync(this.paperFile) ? readFileSync(this.paperFile, "utf8") : "";
  }

  /** The fiscal receipts printed and not cancelled, as their lines' names. */
  receipts() {
    return this.paper().split("~".repeat(40) + "\n")
      .filter((d) => d.includes("PARAGON FISKALNY") && !d.includes("PARAGON ANULOWANY"))
      .map((d) => d.split("PARAGON FISKALNY\n")[1].split("-".repeat(40) + "\n")[1]
        .split("\n").filter((l) => l && !l.startsWith("  ")));
  }

  async close() {
    await endGroup(this.child);
    rmSync(this.dir, { recursive: true, force: true });
  }
}

export class RunningAgent {
  /** paragond on the printer, its journal and token in stateDir, on httpPort (0: any). */
  static async start(printer, stateDir, httpPort = 0, ...options) {
    const child = spawn(AGENT, ["--port", printer.port, "--http-port", String(httpPort),
                                "--state-dir", stateDir, "--status-interval-ms", "200", ...options],
                        { detached: true, stdio: ["ignore", "pipe", "ignore"] });
    try {
      const line = await lineOf(child.stdout, "paragond");
      const port = Number(line.slice(line.lastIndexOf(":") + 1));
      const token = readFileSync(join(stateDir, "token"), "utf8").trim();
      return new RunningAgent(child, port, token);
    } catch (e) {
      await endGroup(child, "SIGKILL");
      throw e;
    }
  }

  constructor(child, port, token) {
    this.child = child;
    this.port = port;
    this.token = token;
    this.url = `http://127.0.0.1:${port}`;
  }

  kill() {
    return endGroup(this.child, "SIGKILL");
  }

  async stop() {
    await endGroup(this.child, "SIGTERM");
    return this.child.exitCode;
  }
}

/** A virtual printer and an agent on it in a directory of their own, ended by close(). */
export async function agentOnPrinter(...printerOptions) {
  const printer = await new VirtualPrinter(...printerOptions).started();
  const dir = mkdtempSync(join(tmpdir(), "paragon-js-state-"));
  let agent;
  try {
    agent = await RunningAgent.start(printer, dir);
  } catch (e) {
    await printer.close();
    throw e;
  }
  const setup = {
    printer, agent, dir,
    /** A new agent on the same journal and HTTP port, after the last one ended. */
    async restart() {
      setup.agent = await RunningAgent.start(printer, dir, setup.agent.port);
      return setup.agent;
    },
    async close() {
      const status = await setup.agent.stop();
      await printer.close();
      rmSync(dir, { recursive: true, force: true });
      if (status !== 0) throw new Error("paragond ended with " + status);
    },
  };
  return setup;
}

/** A TCP relay between the client and the agent that a test can make fail: cut every
 * connection, refuse new ones, or lose the answer to one request. */
export class Relay {
  constructor(targetPort) {
    this.targetPort = targetPort;
    this.sockets = new Set();
    this.accepted = 0;
    this.refusing = false;
    // { request: the start of its first line, then: what happens before the answer is lost }
    this.loseAnswer = null;
    this.server = net.createServer((client) => this.relay(client));
  }

  listen() {
    return new Promise((resolve) => this.server.listen(0, "127.0.0.1", () => {
      this.url = `http://127.0.0.1:${this.server.address().port}`;
      resolve(this);
    }));
  }

  relay(client) {
    if (this.refusing) return client.destroy();
    this.accepted++;
    const agent = net.connect(this.targetPort, "127.0.0.1");
    this.sockets.add(client).add(agent);
    let request = "";
    let losing = false;
    client.on("data", (data) => {
      const text = data.toString("latin1");
      if (/^[A-Z]+ \//.test(text)) request = text.split("\r\n")[0];
      agent.write(data);
    });
    agent.on("data", async (data) => {
      if (losing) return;
      const lose = this.loseAnswer;
      if (lose && request.startsWith(lose.request)) {
        this.loseAnswer = null;
        losing = true;
        await lose.then();
        client.destroy();
        agent.destroy();
        return;
      }
      client.write(data);
    });
    for (const [one, other] of [[client, agent], [agent, client]]) {
      one.on("close", () => {
        this.sockets.delete(one);
        other.destroy();
      });
      one.on("error", () => {});
    }
  }

  cutAll() {
    for (const socket of this.sockets) socket.destroy();
  }

  close() {
    this.cutAll();
    return new Promise((resolve) => this.server.close(resolve));
  }
}

/** A Web Storage over a Map, as a browser's localStorage behaves for one origin. */
export class MapStorage {
  constructor() {
    this.map = new Map();
  }
  get length() {
    return this.map.size;
  }
  key(i) {
    return [...this.map.keys()][i] ?? null;
  }
  getItem(key) {
    return this.map.has(key) ? this.map.get(key) : null;
  }
  setItem(key, value) {
    this.map.set(key, String(value));
  }
  removeItem(key) {
    this.map.delete(key);
  }
  clear() {
    this.map.clear();
  }
}

export function receipt(...names) {
  return { lines: names.map((name) => ({ name, quantity: "1", price: "1.00", vat: "A" })) };
}
