// What can go wrong with a job, as types a till can tell apart and act on: the agent's answers
// and its held jobs mapped to one error each, with the orders that fit.
import type { EngineError, HeldReason, Job, PrinterError } from "./agent-json.js";

/** An order the operator may give about a held job (POST /jobs/{id}/...). */
export type Order = "retry" | "printed" | "discard";

export class AgentError extends Error {
  constructor(message: string, options?: { cause?: unknown }) {
    super(message, options);
    this.name = new.target.name;
  }
}

/** The agent did not answer (not running, the connection cut, no answer in time). A job whose
 * POST may have reached it stays pending: `agent.resume()` finds out. */
export class UnreachableError extends AgentError {}

/** An answer the client does not act on itself: no or a wrong token (401), an origin the agent
 * does not allow (403), no such job (404), a body over the limit (413). */
export class HttpError extends AgentError {
  constructor(readonly status: number, message: string) {
    super(`${status}: ${message}`);
  }
}

/** The client id was used before for another request; nothing was queued. */
export class ConflictError extends AgentError {
  constructor(readonly clientId: string, readonly job: Job | null, message: string) {
    super(message);
  }
}

/** The job will not print as it is: the agent refused it before queueing (`job` null), or the
 * printer refused it. `field` is the request's field at fault, `reason` the printer's own words
 * where it refused. Printing it again fails the same way: fix the sale, discard the job. */
export class RefusedError extends AgentError {
  readonly actions: Order[];
  constructor(
    message: string,
    readonly field: string | null,
    readonly reason: string,
    readonly printerError: PrinterError | null,
    readonly job: Job | null,
  ) {
    super(message);
    this.actions = job ? ["discard"] : [];
  }
}

/** The job waits for the operator: `reason` is why, `actions` the orders that fit. */
export class HeldError extends AgentError {
  readonly reason: HeldReason;
  readonly actions: Order[];
  constructor(readonly job: Job, actions: Order[]) {
    super(job.message || "the job is held");
    this.reason = job.held_reason ?? "";
    this.actions = actions;
  }
}

/** Not printed because of the printer's state (paper out, a cover open): put it right, then
 * retry; or discard. */
export class NotReadyError extends HeldError {
  readonly conditions: string[];
  constructor(job: Job) {
    super(job, ["retry", "discard"]);
    this.conditions = job.error?.conditions ?? [];
  }
}

/** Whether it printed is not known: look at the paper roll for a receipt numbered after
 * `receiptCounter` with `printedNames`, then `printed`, `retry` or `discard`. */
export class OutcomeUnknownError extends HeldError {
  readonly receiptCounter: number | null;
  readonly outdated: boolean;
  constructor(job: Job) {
    super(job, ["printed", "retry", "discard"]);
    this.receiptCounter = job.snapshot?.receipt_counter ?? null;
    this.outdated = job.snapshot?.outdated ?? false;
  }
}

/** The job was discarded (at the agent's page, or by `agent.discard`): it never prints. */
export class DiscardedError extends AgentError {
  constructor(readonly job: Job) {
    super(`job ${job.id} was discarded`);
  }
}

function refusal(job: Job, error: EngineError): RefusedError {
  return new RefusedError(
    error.message,
    error.field ?? null,
    error.printer_error?.text ?? error.message,
    error.printer_error ?? null,
    job,
  );
}

/** The error a job that stopped short of printing stands for. */
export function errorOfJob(job: Job): AgentError {
  if (job.state === "discarded") return new DiscardedError(job);
  const error = job.error;
  switch (job.held_reason) {
    case "unknown":
      return new OutcomeUnknownError(job);
    case "cannot_print":
      return error ? refusal(job, error) : new HeldError(job, ["discard"]);
    case "not_printed":
      if (error?.kind === "refused" || error?.kind === "invalid") return refusal(job, error);
      if (error?.kind === "paper_out" || error?.kind === "not_ready") return new NotReadyError(job);
      return new HeldError(job, ["retry", "discard"]);
    default:
      return new HeldError(job, ["printed", "retry", "discard"]);
  }
}
