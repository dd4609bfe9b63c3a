// Where a job is kept from before its first POST until the client has seen it settle, so that a
// page reloaded (or a process started again) sends the same request under the same client id:
// the agent takes the repeat as the same job, and nothing prints twice.
import type { JobKind } from "./agent-json.js";

export interface PendingJob {
  clientId: string;
  kind: JobKind;
  /** The request's body as it is POSTed, client id included. */
  body: Record<string, unknown>;
  /** When it was first kept (ISO 8601). */
  since: string;
}

/** Kept durably and at once: `put` returns only once the job would survive a reload. One entry
 * per client id, so that two tabs or processes on one store do not overwrite each other's. */
export interface PendingStore {
  put(job: PendingJob): void;
  remove(clientId: string): void;
  list(): PendingJob[];
}

/** For a process that need not survive itself (tests, a one-off script). */
export class MemoryStore implements PendingStore {
  private readonly jobs = new Map<string, PendingJob>();
  put(job: PendingJob): void {
    this.jobs.set(job.clientId, structuredClone(job));
  }
  remove(clientId: string): void {
    this.jobs.delete(clientId);
  }
  list(): PendingJob[] {
    return [...this.jobs.values()].map((job) => structuredClone(job));
  }
}

/** The browser's localStorage (or any Web Storage), one key per job under a prefix that names
 * the agent, so that two printers' jobs stay apart. */
export class WebStore implements PendingStore {
  private readonly prefix: string;
  constructor(scope: string, private readonly storage: Storage = globalThis.localStorage) {
    this.prefix = `paragon-agent ${scope} `;
  }
  put(job: PendingJob): void {
    this.storage.setItem(this.prefix + job.clientId, JSON.stringify(job));
  }
  remove(clientId: string): void {
    this.storage.removeItem(this.prefix + clientId);
  }
  list(): PendingJob[] {
    const jobs: PendingJob[] = [];
    for (let i = 0; i < this.storage.length; i++) {
      const key = this.storage.key(i);
      const text = key?.startsWith(this.prefix) ? this.storage.getItem(key) : null;
      if (text) jobs.push(JSON.parse(text) as PendingJob);
    }
    return jobs.sort((a, b) => a.since.localeCompare(b.since));
  }
}

/** A client id no other till or tab makes: random, from the platform's cryptographic source
 * (available where `crypto.randomUUID` is not: pages served over plain HTTP). */
export function newClientId(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return "web-" + Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}
