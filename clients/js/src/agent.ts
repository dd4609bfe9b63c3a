// The agent as a till sees it: print a job and get its result or a typed error, with the job
// kept in the store from before its first POST until its outcome is seen, so that a lost answer,
// a reload or a restart never prints it twice.
import type { CashResult, DailyReportResult, Health, Job, JobKind, PrinterCheck, Receipt,
              ReceiptResult, Status, StatusEvent, VatTotals } from "./agent-json.js";
import { ConflictError, DiscardedError, HttpError, type Order, RefusedError,
         errorOfJob } from "./errors.js";
import { type AgentEvent, type EventOptions, followEvents } from "./events.js";
import { type PendingJob, type PendingStore, WebStore, newClientId } from "./storage.js";
import { type Answer, Transport, type TransportOptions, sleep } from "./transport.js";

/** A job to print. `clientId` is the caller's own id for it (the sale's number in its
 * database); without it the client makes one. */
export type PrintJob =
  | { kind: "receipt"; receipt: Receipt; clientId?: string }
  | { kind: "cash_in" | "cash_out"; amount: string; clientId?: string }
  | { kind: "daily_report"; clientId?: string }
  | { kind: "printer_check"; clientId?: never };

/** A receipt printed. A receipt the agent settled as printed after a lost answer from the printer
 * has no reading of its number and time: those are null (look at the paper roll). */
export interface ReceiptPrinted {
  kind: "receipt";
  job: Job;
  number: number | null;
  printedAt: string | null;
  total: string | null;
  change: string | null;
  vatTotals: VatTotals | null;
}
export interface DailyReportPrinted {
  kind: "daily_report";
  job: Job;
  printedAt: string | null;
  dayTotals: VatTotals | null;
  dayTotal: string | null;
  drawer: string | null;
}
export interface CashPrinted {
  kind: "cash_in" | "cash_out";
  job: Job;
  printedAt: string | null;
  amount: string | null;
  drawer: string | null;
}
/** The printer check: whether the printer answered and fed paper; it prints no document. */
export interface PrinterChecked extends PrinterCheck {
  kind: "printer_check";
}
export type Printed = ReceiptPrinted | DailyReportPrinted | CashPrinted | PrinterChecked;
export type PrintedOf<J extends PrintJob> =
  J extends { kind: "receipt" } ? ReceiptPrinted
  : J extends { kind: "daily_report" } ? DailyReportPrinted
  : J extends { kind: "printer_check" } ? PrinterChecked
  : CashPrinted;

export interface AgentOptions extends TransportOptions {
  /** Where jobs are kept until their outcome is seen: by default the browser's localStorage;
   * in Node, a FileStore (paragon-agent/node). */
  store?: PendingStore;
  /** The first pause between two readings of a job that is not done yet (0.2 s; it grows to
   * 1 s). */
  pollMs?: number;
}

export interface Resumed {
  pending: PendingJob;
  /** Its result, or its error, as `print` would give them. */
  done: Promise<Printed>;
}

const PATHS: Record<JobKind, string> = {
  receipt: "/receipts",
  daily_report: "/reports/daily",
  cash_in: "/cash/in",
  cash_out: "/cash/out",
};

function printedOf(job: Job): Printed {
  const result = job.result;
  switch (job.kind) {
    case "receipt": {
      const r = result as ReceiptResult | null;
      return { kind: "receipt", job, number: r?.receipt_number ?? null,
               printedAt: r?.printed_at ?? null, total: r?.total ?? null,
               change: r?.change ?? null, vatTotals: r?.vat_totals ?? null };
    }
    case "daily_report": {
      const r = result as DailyReportResult | null;
      return { kind: "daily_report", job, printedAt: r?.printed_at ?? null,
               dayTotals: r?.day_totals ?? null, dayTotal: r?.day_total ?? null,
               drawer: r?.drawer ?? null };
    }
    case "cash_in":
    case "cash_out": {
      const r = result as CashResult | null;
      return { kind: job.kind, job, printedAt: r?.printed_at ?? null, amount: r?.amount ?? null,
               drawer: r?.drawer ?? null };
    }
  }
}

function message(answer: Answer): string {
  const body = answer.body as { error?: unknown };
  return typeof body?.error === "string" ? body.error : String(answer.body);
}

export class Agent {
  private readonly transport: Transport;
  private readonly store: PendingStore;
  private readonly pollMs: number;

  constructor(options: AgentOptions) {
    this.transport = new Transport(options);
    const store = options.store ??
      (globalThis.localStorage ? new WebStore(this.transport.url) : undefined);
    if (!store) {
      throw new TypeError("no localStorage here: pass a store (FileStore from paragon-agent/node)");
    }
    this.store = store;
    this.pollMs = options.pollMs ?? 200;
  }

  /** From the address the agent's pairing page opens (`http://127.0.0.1:8181/#token=...`). */
  static fromPairing(address: string, options: Omit<AgentOptions, "url" | "token"> = {}): Agent {
    const url = new URL(address);
    const token = new URLSearchParams(url.hash.slice(1)).get("token");
    if (!token) throw new TypeError("the address carries no #token=");
    return new Agent({ ...options, url: url.origin, token });
  }

  get url(): string {
    return this.transport.url;
  }

  async status(signal?: AbortSignal): Promise<Status> {
    return this.expect(await this.transport.request("GET", "/status", undefined, signal), 200) as Status;
  }

  /** Whether the printer is ready, and why not (200 or 503 from the agent, both answers). */
  async health(signal?: AbortSignal): Promise<Health> {
    const answer = await this.transport.request("GET", "/health", undefined, signal, false);
    if (answer.status !== 200 && answer.status !== 503) throw new HttpError(answer.status, message(answer));
    return answer.body as Health;
  }

  async job(id: number, signal?: AbortSignal): Promise<Job> {
    return this.expect(await this.transport.request("GET", `/jobs/${id}`, undefined, signal), 200) as Job;
  }

  /** Prints the job once and gives what the printer told of it; rejects with RefusedError,
   * NotReadyError, HeldError, OutcomeUnknownError, DiscardedError, ConflictError or
   * UnreachableError. Until it is seen printed, discarded or refused, the job stays in the
   * store: `resume()` follows it after a reload, under the same client id. */
  async print<J extends PrintJob>(job: J, options: { signal?: AbortSignal } = {}): Promise<PrintedOf<J>> {
    if (job.kind === "printer_check") return (await this.checkPrinter(options.signal)) as PrintedOf<J>;
    const clientId = job.clientId ?? newClientId();
    const body: Record<string, unknown> = { client_id: clientId };
    if (job.kind === "receipt") body.receipt = job.receipt;
    if (job.kind === "cash_in" || job.kind === "cash_out") body.amount = job.amount;
    const pending: PendingJob = { clientId, kind: job.kind, body, since: new Date().toISOString() };
    this.store.put(pending);  // before the request leaves: a reload from here on sends it again
    return (await this.follow(pending, options.signal)) as PrintedOf<J>;
  }

  /** The jobs kept from before, not seen settled. */
  pending(): PendingJob[] {
    return this.store.list();
  }

  /** Follows every job kept from before (a page reloaded, a program started again): each is
   * sent again under its client id, which the agent takes as the same job, then followed to its
   * end. */
  resume(signal?: AbortSignal): Resumed[] {
    return this.store.list().map((pending) => {
      const done = this.follow(pending, signal);
      done.catch(() => {});  // the caller may look only at some of them
      return { pending, done };
    });
  }

  /** An order about a held job: `retry` prints it afresh, `printed` records it found on the
   * paper roll, `discard` drops it. Follow the job afterwards with `resume()`. */
  async order(jobId: number, order: Order, signal?: AbortSignal): Promise<Job> {
    const answer = await this.transport.request("POST", `/jobs/${jobId}/${order}`, {}, signal);
    return this.expect(answer, 200) as Job;
  }

  /** The agent's events from now on (or after `lastEventId`), followed again after a drop. */
  events(options: EventOptions = {}): AsyncGenerator<AgentEvent> {
    return followEvents(this.transport, options);
  }

  /** Calls `listener` with the printer's state at once and at every change; returns the call
   * that stops it. */
  onStatus(listener: (status: StatusEvent) => void): () => void {
    const stop = new AbortController();
    void (async () => {
      // An id from no run of the agent: the stream opens with the current state.
      const events = this.events({ lastEventId: "current", signal: stop.signal });
      for await (const event of events) {
        if (event.type === "status") listener(event.status);
      }
    })().catch(() => {});
    return () => stop.abort();
  }

  private async checkPrinter(signal?: AbortSignal): Promise<PrinterChecked> {
    const answer = await this.transport.request("POST", "/printer/check", {}, signal);
    return { kind: "printer_check", ...(this.expect(answer, 200) as PrinterCheck) };
  }

  private async follow(pending: PendingJob, signal?: AbortSignal): Promise<Printed> {
    const answer = await this.transport.request("POST", PATHS[pending.kind], pending.body, signal);
    if (answer.status >= 400 && answer.status < 500) {
      this.store.remove(pending.clientId);  // the agent did not take it: nothing is queued
      const body = answer.body as { error?: string; field?: string; job?: Job };
      if (answer.status === 409) {
        throw new ConflictError(pending.clientId, body.job ?? null, message(answer));
      }
      if (answer.status === 400) {
        throw new RefusedError(message(answer), body.field ?? null, message(answer), null, null);
      }
    }
    let job = this.expect(answer, 200, 201) as Job;
    for (let wait = this.pollMs; job.state === "queued" || job.state === "printing";
         wait = Math.min(wait * 2, 1000)) {
      await sleep(wait, signal);
      job = await this.job(job.id, signal);
    }
    if (job.state === "held") throw errorOfJob(job);  // kept: it waits for a decision
    this.store.remove(pending.clientId);
    if (job.state === "discarded") throw new DiscardedError(job);
    return printedOf(job);
  }

  private expect(answer: Answer, ...statuses: number[]): unknown {
    if (!statuses.includes(answer.status)) throw new HttpError(answer.status, message(answer));
    return answer.body;
  }
}
