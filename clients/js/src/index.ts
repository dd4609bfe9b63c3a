export * from "./agent.js";
export * from "./errors.js";
export type { AgentEvent, EventOptions } from "./events.js";
export { MemoryStore, WebStore, newClientId } from "./storage.js";
export type { PendingJob, PendingStore } from "./storage.js";
export type { TransportOptions } from "./transport.js";
export type * from "./agent-json.js";
