// GET /events as an async iterator: Server-Sent Events read from fetch's body stream (so that
// the token travels in a header), followed again after a drop with Last-Event-ID, after a pause
// that grows while the agent stays away.
import type { Job, StatusEvent } from "./agent-json.js";
import { HttpError } from "./errors.js";
import { backoff, sleep, type Transport } from "./transport.js";

export type AgentEvent =
  | { type: "job"; id: string; job: Job }
  | { type: "status"; id: string; status: StatusEvent };

export interface EventOptions {
  /** The id of the last event seen (kept across a reload): the events after it come first, or
   * the current state where the agent no longer has them. Without it, the events from now on. */
  lastEventId?: string;
  /** Ends the iteration. */
  signal?: AbortSignal;
  /** A stream quiet for this long is taken as dead and opened again (the agent says `: idle`
   * every 15 s; 25 s). */
  quietMs?: number;
}

interface Frame {
  event: string;
  data: string;
  id: string | null;
}

/** Splits the stream's text into events; `feed` returns the whole events seen so far. */
export class FrameParser {
  private buffer = "";
  private event = "";
  private data: string[] = [];
  private id: string | null = null;

  feed(text: string): Frame[] {
    this.buffer += text;
    const frames: Frame[] = [];
    let end: number;
    while ((end = this.buffer.search(/\r\n|\r|\n/)) >= 0) {
      const line = this.buffer.slice(0, end);
      const breakLength = this.buffer.startsWith("\r\n", end) ? 2 : 1;
      // A lone "\r" at the very end may be the first half of "\r\n": wait for more.
      if (breakLength === 1 && this.buffer[end] === "\r" && end === this.buffer.length - 1) break;
      this.buffer = this.buffer.slice(end + breakLength);
      if (line === "") {
        if (this.data.length) {
          frames.push({ event: this.event || "message", data: this.data.join("\n"), id: this.id });
        }
        this.event = "";
        this.data = [];
        this.id = null;
        continue;
      }
      if (line.startsWith(":")) continue;  // a comment: ": idle"
      const colon = line.indexOf(":");
      const field = colon < 0 ? line : line.slice(0, colon);
      const value = colon < 0 ? "" : line.slice(colon + 1).replace(/^ /, "");
      if (field === "event") this.event = value;
      else if (field === "data") this.data.push(value);
      else if (field === "id") this.id = value;
    }
    return frames;
  }
}

function typed(frame: Frame, id: string): AgentEvent | null {
  if (frame.event === "job") return { type: "job", id, job: JSON.parse(frame.data) as Job };
  if (frame.event === "status") {
    return { type: "status", id, status: JSON.parse(frame.data) as StatusEvent };
  }
  return null;  // a kind this client does not know yet
}

export async function* followEvents(transport: Transport,
                                    options: EventOptions = {}): AsyncGenerator<AgentEvent> {
  const { signal } = options;
  const quietMs = options.quietMs ?? 25_000;
  let resumeFrom = options.lastEventId;
  let failures = 0;
  // The frames given under the latest id, to know one sent again.
  const given = new Set<string>();
  let givenId: string | null = null;
  while (!signal?.aborted) {
    const connection = new AbortController();
    const stop = () => connection.abort();
    signal?.addEventListener("abort", stop, { once: true });
    let quiet: ReturnType<typeof setTimeout> | undefined;
    const heard = () => {
      clearTimeout(quiet);
      quiet = setTimeout(stop, quietMs);
    };
    try {
      heard();
      const headers = transport.headers({ Accept: "text/event-stream" });
      if (resumeFrom !== undefined) headers["Last-Event-ID"] = resumeFrom;
      const response = await transport.fetch(transport.url + "/events",
                                             { headers, signal: connection.signal });
      if (response.status === 401 || response.status === 403) {
        throw new HttpError(response.status, await response.text());
      }
      if (response.status !== 200 || !response.body) {
        const after = Number(response.headers.get("Retry-After"));
        await response.body?.cancel();
        if (after > 0) await sleep(after * 1000, signal);
        throw new Error(`GET /events: ${response.status}`);
      }
      failures = 0;
      // Resumed from an id the agent no longer keeps (or one of an earlier run), the stream
      // opens with the current state, every frame of it under one id: were it cut during that
      // replay, resuming from that id would skip the rest of it. So the id to resume from
      // moves only once a frame under another id shows the replay over; a frame seen again
      // after such a resumption is not given twice.
      const asked = resumeFrom;
      let firstId: string | null = null;
      const parser = new FrameParser();
      // Read by a reader: not every browser iterates a stream with for await.
      const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
      for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
        heard();
        for (const frame of parser.feed(chunk.value)) {
          if (frame.id === null) continue;
          firstId ??= frame.id;
          if (asked === undefined || frame.id !== firstId) resumeFrom = frame.id;
          const key = `${frame.id}\n${frame.event}\n${frame.data}`;
          if (given.has(key)) continue;
          if (frame.id !== givenId) {
            given.clear();
            givenId = frame.id;
          }
          given.add(key);
          const event = typed(frame, frame.id);
          if (event) yield event;
        }
      }
    } catch (e) {
      if (e instanceof HttpError) throw e;
      if (signal?.aborted) return;
    } finally {
      clearTimeout(quiet);
      signal?.removeEventListener("abort", stop);
      connection.abort();
    }
    try {
      await sleep(backoff(failures++), signal);
    } catch {
      return;
    }
  }
}
