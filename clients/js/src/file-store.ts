// The pending jobs of a Node program, one file per job in a directory: written whole to a
// temporary file, flushed, and renamed over, so that a crash leaves either the old or the new.
import { closeSync, fsyncSync, mkdirSync, openSync, readdirSync, readFileSync, renameSync,
         rmSync, writeSync } from "node:fs";
import { join } from "node:path";
import type { PendingJob, PendingStore } from "./storage.js";

export class FileStore implements PendingStore {
  constructor(private readonly dir: string) {
    mkdirSync(dir, { recursive: true, mode: 0o700 });
  }

  // A file name from any client id: its UTF-8 bytes in hexadecimal.
  private path(clientId: string): string {
    return join(this.dir, Buffer.from(clientId, "utf8").toString("hex") + ".json");
  }

  put(job: PendingJob): void {
    const target = this.path(job.clientId);
    const temporary = `${target}.${process.pid}.tmp`;
    const fd = openSync(temporary, "w", 0o600);
    try {
      writeSync(fd, JSON.stringify(job));
      fsyncSync(fd);
    } finally {
      closeSync(fd);
    }
    renameSync(temporary, target);
    this.syncDir();
  }

  remove(clientId: string): void {
    rmSync(this.path(clientId), { force: true });
  }

  list(): PendingJob[] {
    return readdirSync(this.dir)
      .filter((name) => name.endsWith(".json"))
      .map((name) => JSON.parse(readFileSync(join(this.dir, name), "utf8")) as PendingJob)
      .sort((a, b) => a.since.localeCompare(b.since));
  }

  // The rename itself survives a power cut only once the directory is on disk.
  private syncDir(): void {
    const fd = openSync(this.dir, "r");
    try {
      fsyncSync(fd);
    } finally {
      closeSync(fd);
    }
  }
}
