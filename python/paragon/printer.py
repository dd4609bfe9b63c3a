"""The printer on its serial port: one engine handle, every job a method.

Each method builds the engine's job (include/paragon/pos.h) and turns its reply into Python
objects; what a job may be and how it is printed and settled is the engine's.

Ctrl-C: every engine call runs in a worker thread while the calling thread waits for it. A
KeyboardInterrupt during the wait asks the engine to stop (paragon_pos_interrupt): a receipt
whose end is not yet sent is cancelled and the cancel confirmed, one whose end was sent is
finished. Once the call has ended, the KeyboardInterrupt goes on, the port free for the next job.
"""

from __future__ import annotations

import logging
import math
import os
import sys
import threading
from dataclasses import dataclass
from datetime import date, datetime
from decimal import Decimal
from types import TracebackType
from typing import Any, Callable, Iterable, Mapping, Optional, Sequence, Union

from . import _library
from ._frozen import FrozenMapping
from .errors import NoAnswer, ParagonError, PortError, invalid
from .receipt import (Cashier, CheckedReceipt, Deposit, Discount, Line, Number, Payment,
                      ReceiptResult, amount_text, receipt_json, time_or_none)
from .status import Status, amounts, decimal_or_none

log = logging.getLogger("paragon")

# How often a waiting thread looks up on Windows, where a wait without a time-out cannot be
# interrupted by Ctrl-C; elsewhere the wait is interrupted as the signal comes.
_POLL = 0.2 if sys.platform == "win32" else None

Receipt = Union[Iterable[Line], Mapping[str, Any]]


@dataclass(frozen=True)
class DocumentResult:
    """A report or a cash movement as the printer told of it: the printer's clock when it
    printed, and where the job has them the drawer afterwards, the amount moved, and the day's
    totals by letter (the daily report)."""

    printed_at: Optional[datetime]
    drawer: Optional[Decimal] = None
    amount: Optional[Decimal] = None
    day_totals: FrozenMapping[str, Decimal] = FrozenMapping()
    day_total: Optional[Decimal] = None

    @classmethod
    def from_json(cls, result: Mapping[str, Any]) -> DocumentResult:
        return cls(printed_at=time_or_none(result.get("printed_at")),
                   drawer=decimal_or_none(result.get("drawer")),
                   amount=decimal_or_none(result.get("amount")),
                   day_totals=amounts(result.get("day_totals")),
                   day_total=decimal_or_none(result.get("day_total")))


@dataclass(frozen=True)
class Recovery:
    """What recover() did: whether it cancelled a receipt left open, and the state after."""

    cancelled: bool
    status: Status


def _wait(done: threading.Event) -> None:
    while not done.wait(_POLL):
        pass


def _interruptible(library: _library.Library, handle: int, call: Callable[[], Any]) -> Any:
    """Runs one engine call in a worker thread; Ctrl-C stops it as the engine can (above)."""
    outcome: list[tuple[bool, Any]] = []
    done = threading.Event()

    def work() -> None:
        try:
            outcome.append((True, call()))
        except BaseException as error:  # handed to the waiting thread
            outcome.append((False, error))
        finally:
            done.set()

    threading.Thread(target=work, name="paragon-call", daemon=True).start()
    try:
        _wait(done)
    except KeyboardInterrupt as interrupt:
        if not done.is_set():
            library.interrupt(handle)
        while True:  # the call ends soon; a second Ctrl-C does not leave it running
            try:
                _wait(done)
                break
            except KeyboardInterrupt:
                continue
        # A stop request that came after the call's end would stop the next call: a call that
        # sends nothing clears it.
        try:
            library.check(handle, {"kind": "printer_check"})
        except ParagonError:
            pass
        finished, value = outcome[0]
        if finished:
            # Too late to stop: a receipt's end had been sent, or the call was done.
            log.warning("interrupted, but the call had done its work: %s", value)
            raise
        raise interrupt from value
    finished, value = outcome[0]
    if isinstance(value, ParagonError):
        raise value.with_traceback(None)  # the engine's word: the worker's frames add nothing
    if not finished:
        raise value
    return value


def _day(value: Any, field: str) -> str:
    if not isinstance(value, date) or isinstance(value, datetime):
        raise invalid(field, f"give a datetime.date, not {type(value).__name__}")
    return value.isoformat()


class Printer:
    """A fiscal printer on a serial port.

    The driver under the engine drives one port per process, so one Printer may be open at a
    time; a second one raises PortError until the first is closed. Use it in a ``with`` block,
    or call close(). The methods may be called from several threads: they take turns.

        with Printer("/dev/ttyUSB0") as printer:
            printer.receipt([Line("Chleb", 1, Decimal("4.50"), "B")])

    ``log`` writes every byte on the line to that file; ``timeout`` is how many seconds more to
    wait for a printer silent past its limit (none by default); ``probe`` False opens the port
    without asking whether a printer answers on it.
    """

    def __init__(self, port: str, baud: int = 9600, *,
                 log: Optional[Union[str, os.PathLike[str]]] = None,
                 timeout: Optional[float] = None, probe: bool = True) -> None:
        self.port = port
        self._lock = threading.Lock()
        self._handle: Optional[int] = None
        self._library = _library.load()
        options: dict[str, Any] = {"port": port, "baud": baud}
        if log is not None:
            options["log"] = os.fspath(log)
        if timeout is not None:
            if isinstance(timeout, bool) or not isinstance(timeout, (int, float)):
                raise invalid("timeout", f"give seconds, not {type(timeout).__name__}")
            options["wait_seconds"] = math.ceil(timeout)
        if not probe:
            options["probe"] = False
        self._handle = self._library.open(options)

    # ---- lifetime ------------------------------------------------------------------------

    def close(self) -> None:
        """Closes the port (and the traffic log); a receipt left open stays open at the
        printer. Closing twice does nothing."""
        with self._lock:
            if self._handle is not None:
                self._library.close(self._handle)
                self._handle = None

    def __del__(self) -> None:
        # A printer dropped without close() must not keep the process's one port.
        if getattr(self, "_handle", None) is not None:
            self.close()

    def __enter__(self) -> Printer:
        return self

    def __exit__(self, kind: Optional[type[BaseException]], error: Optional[BaseException],
                 trace: Optional[TracebackType]) -> None:
        self.close()

    def _call(self, call: Callable[[_library.Library, int], Any]) -> Any:
        with self._lock:
            if self._handle is None:
                raise PortError(f"{self.port}: the printer is closed", kind="port")
            library, handle = self._library, self._handle
            return _interruptible(library, handle, lambda: call(library, handle))

    def _run(self, job: Mapping[str, Any]) -> Any:
        return self._call(lambda library, handle: library.run(handle, job))

    # ---- state ---------------------------------------------------------------------------

    def status(self) -> Status:
        """The printer's state. A printer that does not answer is reported offline, not
        raised; a line that fails raises PortError."""
        return Status.from_json(self._call(lambda library, handle: library.status(handle)))

    def _printer_check(self) -> Any:
        return self._run({"kind": "printer_check"})

    def clock(self) -> datetime:
        """The printer's clock."""
        when = time_or_none(self._printer_check().get("printed_at"))
        if when is None:
            raise NoAnswer(f"{self.port}: the printer did not tell its clock", kind="no_answer")
        return when

    def set_clock(self, when: datetime) -> None:
        """Sets the printer's clock to ``when`` (a time with a zone is taken in local time)."""
        if not isinstance(when, datetime):
            raise invalid("time", f"give a datetime, not {type(when).__name__}")
        if when.tzinfo is not None:
            when = when.astimezone().replace(tzinfo=None)
        self._run({"kind": "set_clock", "time": when.strftime("%Y-%m-%dT%H:%M:%S")})

    def vat_rates(self) -> dict[str, Optional[Decimal]]:
        """The VAT rates by letter, in percent; None for a letter without a rate."""
        state = Status.from_json(self._printer_check()["status"])
        assert state.fiscal is not None  # the printer check raises when it cannot read them
        return dict(state.fiscal.vat_rates)

    def set_vat_rates(self, rates: Union[Sequence[Optional[Number]],
                                         Mapping[str, Optional[Number]]]) -> None:
        """Sets the rates in percent, as a list from A (``[Decimal("23"), Decimal("8")]``) or
        by letter (``{"A": Decimal("23"), "C": None}``); None switches a letter off."""
        if isinstance(rates, Mapping):
            given = list(rates.items())
        elif isinstance(rates, (str, bytes)):
            raise invalid("vat_rates", "give a list from A or a mapping by letter")
        else:
            given = [(chr(ord("A") + i), rate) for i, rate in enumerate(rates)]
        self._run({"kind": "set_vat_rates",
                   "vat_rates": {letter: None if rate is None
                                 else amount_text(rate, f"vat_rates.{letter}")
                                 for letter, rate in given}})

    def set_header(self, text: str) -> None:
        """The shop's header above every document, lines separated by "\\n"."""
        self._run({"kind": "set_header", "header": text})

    # ---- receipts ------------------------------------------------------------------------

    def receipt(self, lines: Receipt, *, payments: Sequence[Payment] = (),
                cash: Optional[Number] = None, discount: Optional[Discount] = None,
                deposits: Sequence[Deposit] = (), cashier: Optional[Cashier] = None,
                code: Optional[str] = None, footer: Sequence[str] = ()) -> ReceiptResult:
        """Prints a receipt: the sale lines and the end's fields, or one mapping in the
        receipt file's format (tools/cli/README.md). Checked completely before anything is
        sent; a receipt the printer refuses half-way is cancelled."""
        job = {"kind": "receipt",
               "receipt": receipt_json(lines, payments=payments, cash=cash, discount=discount,
                                       deposits=deposits, cashier=cashier, code=code,
                                       footer=footer)}
        return ReceiptResult.from_json(self._run(job))

    def check(self, lines: Receipt, *, payments: Sequence[Payment] = (),
              cash: Optional[Number] = None, discount: Optional[Discount] = None,
              deposits: Sequence[Deposit] = (), cashier: Optional[Cashier] = None,
              code: Optional[str] = None, footer: Sequence[str] = ()) -> CheckedReceipt:
        """Checks a receipt against every rule and this printer's rates and generation, and
        says how it would print, without printing it."""
        job = {"kind": "receipt",
               "receipt": receipt_json(lines, payments=payments, cash=cash, discount=discount,
                                       deposits=deposits, cashier=cashier, code=code,
                                       footer=footer)}
        return CheckedReceipt.from_json(
            self._call(lambda library, handle: library.check(handle, job)))

    def recover(self) -> Recovery:
        """Cancels a receipt left open (after paper out or a lost connection)."""
        result = self._call(lambda library, handle: library.recover(handle, {}))
        return Recovery(bool(result["cancelled"]), Status.from_json(result["status"]))

    def cancel_receipt(self) -> bool:
        """Cancels a receipt left open; True when one was open."""
        return self.recover().cancelled

    # ---- reports and cash ----------------------------------------------------------------

    def daily_report(self) -> DocumentResult:
        """Prints the daily (fiscal) report, which closes the day."""
        return DocumentResult.from_json(self._run({"kind": "daily_report"}))

    def periodic_report(self, first: date, last: date) -> DocumentResult:
        """Prints the periodic fiscal report for the days from ``first`` to ``last``."""
        return DocumentResult.from_json(self._run({"kind": "periodic_report",
                                                   "from": _day(first, "from"),
                                                   "to": _day(last, "to")}))

    def cash_report(self) -> DocumentResult:
        """Prints the cash report (the drawer's state)."""
        return DocumentResult.from_json(self._run({"kind": "cash_report"}))

    def cash_in(self, amount: Number) -> DocumentResult:
        """Records cash paid into the drawer."""
        return DocumentResult.from_json(
            self._run({"kind": "cash_in", "amount": amount_text(amount, "amount")}))

    def cash_out(self, amount: Number) -> DocumentResult:
        """Records cash taken out of the drawer."""
        return DocumentResult.from_json(
            self._run({"kind": "cash_out", "amount": amount_text(amount, "amount")}))


def check_receipt(lines: Receipt, *, payments: Sequence[Payment] = (),
                  cash: Optional[Number] = None, discount: Optional[Discount] = None,
                  deposits: Sequence[Deposit] = (), cashier: Optional[Cashier] = None,
                  code: Optional[str] = None, footer: Sequence[str] = ()) -> CheckedReceipt:
    """Checks a receipt against every rule that does not depend on a printer, without one."""
    job = {"kind": "receipt",
           "receipt": receipt_json(lines, payments=payments, cash=cash, discount=discount,
                                   deposits=deposits, cashier=cashier, code=code, footer=footer)}
    return CheckedReceipt.from_json(_library.load().check(None, job))


def printed_text(text: str) -> str:
    """What a text becomes on the paper, as the name of a sale line (so at most 40 characters
    as printed); a text the printer cannot print raises InvalidArgument."""
    checked = check_receipt([Line(text, 1, 1, "A")])
    printed: str = checked.printed["lines"][0]
    return printed


def library_version() -> str:
    """The receipt engine's version."""
    return str(_library.load().version()["engine"])


def library_path() -> str:
    """The file the receipt engine was loaded from."""
    return _library.load().path
