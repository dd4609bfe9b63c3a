// The package's declarations as a till's TypeScript sees them, compiled in strict mode against
// dist/ (npm run build): each job's result has its own fields, and what the agent would refuse
// to take is refused by the compiler first.
import { Agent, HeldError, MemoryStore, OutcomeUnknownError, type Order } from "../dist/index.js";
import { FileStore } from "../dist/file-store.js";

export async function till(agent: Agent): Promise<void> {
  const receipt = await agent.print({
    kind: "receipt", clientId: "sale-1",
    receipt: { lines: [{ name: "Chleb", quantity: "1", price: "4.50", vat: "A" }] } });
  const number: number | null = receipt.number;
  const change: string | null = receipt.change;
  const cash = await agent.print({ kind: "cash_in", amount: "100.00" });
  const drawer: string | null = cash.drawer;
  const report = await agent.print({ kind: "daily_report" });
  const dayTotal: string | null = report.dayTotal;
  const check = await agent.print({ kind: "printer_check" });
  const fed: boolean = check.fed;
  void [number, change, drawer, dayTotal, fed];

  // @ts-expect-error a receipt has no drawer
  void receipt.drawer;
  // @ts-expect-error VAT letters are A to G
  await agent.print({ kind: "receipt", receipt: { lines: [{ name: "X", quantity: "1", price: "1", vat: "H" }] } });
  // @ts-expect-error a cash movement needs its amount
  await agent.print({ kind: "cash_out" });
  // @ts-expect-error the printer check is not a job with an id
  await agent.print({ kind: "printer_check", clientId: "x" });

  try {
    await agent.print({ kind: "daily_report" });
  } catch (e) {
    if (e instanceof OutcomeUnknownError) {
      const counter: number | null = e.receiptCounter;
      const first: Order | undefined = e.actions[0];
      void [counter, first];
    }
    if (e instanceof HeldError && e.reason === "unknown") await agent.order(e.job.id, "printed");
  }
  for await (const event of agent.events()) {
    if (event.type === "job") void event.job.state;
    // @ts-expect-error a status event carries no job
    else void event.job;
  }
}

new Agent({ url: "http://127.0.0.1:8181", token: "t", store: new MemoryStore() });
new Agent({ url: "http://127.0.0.1:8181", token: "t", store: new FileStore("/tmp/x") });
