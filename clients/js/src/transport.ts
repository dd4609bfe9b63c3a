// Requests to the agent: the token, a deadline for each attempt, and attempts repeated with a
// growing pause while the agent cannot be reached. Only requests that are safe to repeat come
// here: reads, and jobs whose client id makes a repeat the same job.
import { UnreachableError } from "./errors.js";

export interface TransportOptions {
  /** The agent's address, e.g. "http://127.0.0.1:8181". */
  url: string;
  /** The agent's token (`paragond --token`, or the pairing address's fragment). */
  token: string;
  /** How long one attempt may wait for its answer (10 s). */
  attemptMs?: number;
  /** How long a request keeps trying while the agent cannot be reached (30 s). */
  retryForMs?: number;
  /** The fetch to use (the global one). */
  fetch?: typeof fetch;
}

export interface Answer {
  status: number;
  body: unknown;
  headers: Headers;
}

/** The pause before the next attempt: 0.2 s doubling up to 5 s. */
export function backoff(attempt: number): number {
  return Math.min(200 * 2 ** attempt, 5000);
}

export function sleep(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(signal.reason);
    const timer = setTimeout(() => {
      signal?.removeEventListener("abort", stop);
      resolve();
    }, ms);
    const stop = () => {
      clearTimeout(timer);
      reject(signal?.reason);
    };
    signal?.addEventListener("abort", stop, { once: true });
  });
}

// Answers that say the agent is there but cannot take the request now.
const BUSY = new Set([502, 503, 504]);

export class Transport {
  readonly url: string;
  readonly token: string;
  private readonly attemptMs: number;
  private readonly retryForMs: number;
  readonly fetch: typeof fetch;

  constructor(options: TransportOptions) {
    this.url = options.url.replace(/\/+$/, "");
    this.token = options.token;
    this.attemptMs = options.attemptMs ?? 10_000;
    this.retryForMs = options.retryForMs ?? 30_000;
    this.fetch = options.fetch ?? globalThis.fetch.bind(globalThis);
  }

  headers(extra: Record<string, string> = {}): Record<string, string> {
    return { Authorization: `Bearer ${this.token}`, ...extra };
  }

  /** One request, repeated while the agent cannot be reached or is busy, until retryForMs. */
  async request(method: "GET" | "POST", path: string, body?: unknown, signal?: AbortSignal,
                busyRetried = true): Promise<Answer> {
    const giveUp = Date.now() + this.retryForMs;
    let lastProblem = "";
    for (let attempt = 0; ; attempt++) {
      signal?.throwIfAborted();
      try {
        const answer = await this.once(method, path, body, signal);
        if (!busyRetried || !BUSY.has(answer.status)) return answer;
        lastProblem = `${answer.status} ${JSON.stringify(answer.body)}`;
        const after = Number(answer.headers.get("Retry-After"));
        if (after > 0 && Date.now() + after * 1000 < giveUp) {
          await sleep(after * 1000, signal);
          continue;
        }
      } catch (e) {
        if (signal?.aborted) throw signal.reason;
        lastProblem = e instanceof Error ? e.message : String(e);
      }
      if (Date.now() + backoff(attempt) > giveUp) {
        throw new UnreachableError(`${method} ${this.url}${path}: ${lastProblem}`);
      }
      await sleep(backoff(attempt), signal);
    }
  }

  private async once(method: string, path: string, body: unknown,
                     signal?: AbortSignal): Promise<Answer> {
    // The caller's signal or the attempt's deadline, whichever comes first (by hand: not every
    // browser, nor Node before 20.3, has AbortSignal.any).
    const attempt = new AbortController();
    const deadline = setTimeout(() => attempt.abort(new Error(`no answer in ${this.attemptMs} ms`)),
                                this.attemptMs);
    const stop = () => attempt.abort(signal?.reason);
    signal?.addEventListener("abort", stop, { once: true });
    try {
      const response = await this.fetch(this.url + path, {
        method,
        headers: this.headers(body === undefined ? {} : { "Content-Type": "application/json" }),
        body: method === "POST" ? JSON.stringify(body ?? {}) : null,
        signal: attempt.signal,
      });
      return await this.answer(response);
    } finally {
      clearTimeout(deadline);
      signal?.removeEventListener("abort", stop);
    }
  }

  private async answer(response: Response): Promise<Answer> {
    const text = await response.text();
    let parsed: unknown = text;
    try {
      parsed = JSON.parse(text);
    } catch {
      // Not JSON: kept as the text, for the error's message.
    }
    return { status: response.status, body: parsed, headers: response.headers };
  }
}
