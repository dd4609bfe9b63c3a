/*
 * paragon-pos: the receipt engine. One small C interface, JSON (UTF-8) in and out, so that every
 * language prints, checks and settles receipts by the same code: what a receipt may be, every
 * limit, the printer's state, the kinds of job, printing with a refusal cancelled and confirmed,
 * a lost answer settled from the printer's totals, and what the printer tells of a document.
 *
 * Every function that returns text returns a reply allocated by the engine, never NULL, to be
 * given back to paragon_pos_free:
 *
 *   {"ok": true, "result": ...}
 *   {"ok": false, "error": {"kind": "refused", "message": "...", "outcome": "not_printed", ...}}
 *
 * The error's fields:
 *   kind          invalid      the input breaks a rule; nothing was sent ("field" names it)
 *                 not_ready    the printer's state forbids the job; nothing was sent
 *                 paper_out    the paper has run out (before the job, or during it)
 *                 refused      the printer refused a command ("printer_error" says why)
 *                 no_answer    the printer did not answer in time
 *                 port         the port cannot be opened, or the line failed
 *                 protocol     a damaged or unexpected answer
 *                 interrupted  paragon_pos_interrupt stopped the job before its end was sent
 *                 busy         a call on the handle is running (the handle is not shared)
 *   message       one line for a person, in English, with the printer's Polish text where it
 *                 refused
 *   field         the path of the field at fault ("lines[3].price"), where there is one
 *   outcome       not_printed  nothing of the job stayed at the printer (a receipt opened was
 *                              cancelled and the printer confirmed it)
 *                 printed      the job was carried out (its result is in "result")
 *                 unknown      whether it was carried out cannot be told: look at the paper
 *   printer_error {"command": "$l", "number": 18, "text": "..."}: the printer's refusal
 *   conditions    the printer's conditions read after the failure, where they could be read
 *   receipt_open  a receipt may still be open at the printer (paragon_pos_recover cancels it)
 *   settle_later  the outcome is unknown only because the printer could not be asked: recover
 *                 with the job and its snapshot once it answers
 *   code          the driver's result code, where one caused the failure
 *
 * The job (paragon_pos_check, paragon_pos_run) is an object with its "kind":
 *
 *   {"kind": "receipt", "receipt": {...}}   the receipt format of docs/receipt-format.md
 *   {"kind": "cash_in", "amount": "100.00"}, {"kind": "cash_out", "amount": "20.00"}
 *   {"kind": "daily_report"}, {"kind": "cash_report"}
 *   {"kind": "periodic_report", "from": "2024-05-01", "to": "2024-05-31"}
 *   {"kind": "printer_check"}               reads the printer's state and clock, prints nothing
 *   {"kind": "set_clock", "time": "2024-05-31T14:05:00"}
 *   {"kind": "set_vat_rates", "vat_rates": {"A": "23.00", "B": "8.00", "C": null}}
 *   {"kind": "set_header", "header": "Sklep\nul. Polna 1"}
 *
 * The driver reads PARAGON_FAST_REPLIES when it is loaded (before this library): set it to 1 in
 * the environment before loading, and a reply is taken as soon as its closing bytes are in,
 * rather than after the driver's default pause (about a second less per receipt).
 *
 * Threading: one handle per port, and the driver drives one port per process, so a process
 * opens one handle at a time. Calls on a handle are serialised by the caller (a second call
 * while one runs gets the error "busy"); paragon_pos_interrupt is the exception: it may be
 * called from any thread or a signal handler. paragon_pos_check without a handle,
 * paragon_pos_version and paragon_pos_free may be called from any thread at any time. The time-out
 * policy (how long to wait for a silent printer) is process-wide, as the driver's dialog is.
 */
#ifndef PARAGON_POS_H
#define PARAGON_POS_H

#if defined(_WIN32)
#if defined(PARAGON_POS_BUILD)
#define PARAGON_POS_API __declspec(dllexport)
#else
#define PARAGON_POS_API __declspec(dllimport)
#endif
#else
#define PARAGON_POS_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct paragon_pos paragon_pos;

/* {"engine": "0.1.0", "driver": "0.1.0", "kinds": [{"kind": "receipt", ...}, ...]}: the
   versions, and the table of job kinds with what each takes and returns. */
PARAGON_POS_API char* paragon_pos_version(void);

/* Opens the port. options: {"port": "/dev/ttyUSB0" or "COM3", "baud": 9600, "log": "file of
   the traffic", "wait_seconds": 0 (more waiting for a silent printer past its limit),
   "probe": true (a printer that does not answer a status query at once is an error here)}.
   Returns the handle, or NULL with *error set to a reply (free it) when error is not NULL. */
PARAGON_POS_API paragon_pos* paragon_pos_open(const char* options, char** error);

/* Closes the port; a receipt left open stays open at the printer. NULL is ignored. */
PARAGON_POS_API void paragon_pos_close(paragon_pos* pos);

/* The printer's state: {"ready": true, "conditions": [...], "cash_register": {...},
   "printer": {...}, "fiscal": {...}}; a printer that does not answer is {"ready": false,
   "conditions": ["offline"]}. */
PARAGON_POS_API char* paragon_pos_status(paragon_pos* pos);

/* Checks a job without printing it. pos NULL: against every rule that does not depend on the
   printer; a handle: also against the printer's VAT rates and generation, read now. The result
   is the job as it will print: {"kind": ..., "total": "12.34", "due": ..., "printed": {...}}. */
PARAGON_POS_API char* paragon_pos_check(paragon_pos* pos, const char* job);

/* Called once a receipt's snapshot is read and before its first frame is sent, so that a
   caller with a journal can keep it: {"receipt_counter": 7, "totals": {"A": "4.50", ...}}.
   A nonzero return stops the job with nothing sent (error kind "interrupted"). */
typedef int (*paragon_pos_snapshot_fn)(void* context, const char* snapshot);

/* Runs a job: checks it completely, requires the printer ready, prints it, and says what the
   printer told of it. A receipt's result: {"receipt_number": 8, "printed_at":
   "2024-05-23T14:30:01", "total": "12.34", "change": "7.66", "vat_totals": {"A": "10.00"}},
   with "settled" (what was lost, how it was settled) when the answer to the receipt was lost
   and the printer's totals showed it booked; receipt_number and printed_at are null when the
   printer printed it but did not answer the reading after it. snapshot may be NULL. */
PARAGON_POS_API char* paragon_pos_run(paragon_pos* pos, const char* job,
                                      paragon_pos_snapshot_fn snapshot, void* context);

/* After a failure left the printer in doubt. request {}: cancels a receipt left open, result
   {"cancelled": true, "status": {...}}. request {"job": {...}, "snapshot": {...}}: tells from
   the snapshot taken before that receipt whether it printed; result {"outcome": "printed" |
   "not_printed" | "unknown", "why": "...", "result": {...} where printed}. */
PARAGON_POS_API char* paragon_pos_recover(paragon_pos* pos, const char* request);

/* Asks the running job to stop: a receipt whose end is not yet sent is cancelled and the
   cancel confirmed (error kind "interrupted", outcome "not_printed"); one whose end was sent
   is finished. Async-signal-safe; it also stops any wait for a silent printer. A request made
   between calls stops the next call before it sends anything; every call ends with the request
   cleared. */
PARAGON_POS_API void paragon_pos_interrupt(paragon_pos* pos);

/* Frees a reply. NULL is ignored. */
PARAGON_POS_API void paragon_pos_free(char* reply);

#ifdef __cplusplus
}
#endif

#endif /* PARAGON_POS_H */
