"""The printer on its serial port: one object, one port, every job a method."""

from __future__ import annotations

import ctypes
import os
import sys
import threading
from dataclasses import dataclass
from datetime import date, datetime
from decimal import Decimal
from types import TracebackType
from typing import Any, Iterable, Mapping, Optional, Sequence, Union

from . import _library as c
from .checks import PreparedReceipt, decimal, prepare_receipt, printer_bytes
from .errors import (InvalidArgument, NoAnswer, OutcomeUnknown, ParagonError, PortError,
                     PrinterNotReady, PrinterRefused, ProtocolError)
from .receipt import Discount, Line, Number, Payment, ReceiptResult
from .status import FiscalStatus, Status, clock_time, combine, offline

# The library's result codes the package tells apart.
OK = 0
ERR_ARGUMENT = -1
ERR_PORT_OPEN = -4
ERR_NO_ANSWER = -20
ERR_INCOMPLETE = -21
ERR_ATTEMPTS = -23
ERR_DEVICE = -25
ERR_NOT_CONFIRMED = -27
ERR_PAIR = -60
LINE_FAILURES = {-2: "no memory for the port's buffers", -3: "the traffic log cannot be created",
                 -6: "reading from the port failed: the line has gone away",
                 -7: "writing the traffic log failed", -8: "writing to the port failed",
                 -9: "the port's settings were refused", -10: "the port is not open"}
SILENCE = {ERR_NO_ANSWER, ERR_INCOMPLETE, ERR_ATTEMPTS}
ARGUMENT_FAMILIES = {0xC: "cannot be read", 0xD: "is no decimal number", 0xE: "is out of range",
                     0xF: "is too long"}
PROTOCOL_FAULTS = {-22: "the frame is to be sent again", -24: "the answer's checksum is wrong",
                   -26: "the printer sent data where none was expected",
                   -27: "the printer did not confirm the command",
                   -28: "1024 bytes arrived without the end of a frame",
                   -29: "the command is too long for one frame",
                   -41: "a number in the answer is malformed",
                   -42: "the answer has another number of fields",
                   -43: "the answer does not begin as a frame",
                   -50: "the answer lacks its leading number",
                   -51: "the answer's checksum is no hexadecimal number",
                   -52: "the answer to ENQ is no cash-register status",
                   -53: "the answer to DLE is no printer status"}
LETTERS = "ABCDEFG"
RATE_OFF = "101.00"  # a rate above 100.00 switches its letter off; 100.00 is the exempt rate


def classify(result: int) -> tuple[type[ParagonError], str]:
    """The exception class and the meaning of a library result other than the printer's own
    refusal."""
    if result in SILENCE:
        return NoAnswer, "no answer from the printer"
    if result in LINE_FAILURES:
        return PortError, LINE_FAILURES[result]
    if result in (ERR_ARGUMENT, ERR_PAIR):
        return InvalidArgument, f"the library refused the arguments ({result})"
    if result in PROTOCOL_FAULTS:
        return ProtocolError, PROTOCOL_FAULTS[result]
    # The argument families: the top four bits, the refused argument's index below. As signed
    # numbers they lie far below the library's own small codes.
    family = (result & 0xFFFFFFFF) >> 28
    if result < -0x1000000 and family in ARGUMENT_FAMILIES:
        return InvalidArgument, f"argument {result & 0x0FFFFFFF} {ARGUMENT_FAMILIES[family]}"
    return ProtocolError, f"result {result}"


@dataclass(frozen=True)
class TimeoutPolicy:
    """What to do when the printer stays silent for its limit (7 s for most commands, 100 s
    for reports): wait again up to ``extra_waits`` times per command, then give up with
    NoAnswer. The library's own question to the user is never shown."""

    extra_waits: int = 0


# The library keeps the callback's address: it lives as long as the process.
_policy = TimeoutPolicy()
_waits_left = 0


@c.TimeoutDialogFunc  # type: ignore[misc]
def _on_silence() -> int:
    global _waits_left
    if _waits_left > 0:
        _waits_left -= 1
        return 6  # wait again
    return 2  # give up


_open_printer: Optional[str] = None
_open_lock = threading.Lock()


def _port_problem(port: str) -> str:
    """Why a port cannot be opened, as far as the system tells."""
    if sys.platform == "win32":
        return "it does not exist or another program holds it"
    path = port
    if port.upper().startswith("COM") and port[3:].isdigit():
        path = f"/dev/ttyS{int(port[3:]) - 1}"
    if not os.path.exists(path):
        return f"no such device {path}"
    if not os.access(path, os.R_OK | os.W_OK):
        return "permission denied (add the user to the dialout group and log in again)"
    return "another program holds it, or it is no serial port"


class Printer:
    """A fiscal printer on a serial port.

    The library drives one port per process, so only one Printer may be open at a time; a
    second one raises PortError until the first is closed. Use it in a ``with`` block, or call
    close(). The methods may be called from several threads: they take turns.

        with Printer("/dev/ttyUSB0") as printer:
            printer.receipt([Line("Chleb", 1, Decimal("4.50"), "B")])
    """

    def __init__(self, port: str, baud: int = 9600, *,
                 log: Optional[Union[str, os.PathLike[str]]] = None,
                 timeout_policy: TimeoutPolicy = TimeoutPolicy()) -> None:
        global _open_printer, _policy
        self.port = port
        self._lock = threading.RLock()
        self._generation: Optional[str] = None
        self._error_mode_set = False
        self._closed = True
        with _open_lock:
            if _open_printer is not None:
                raise PortError(f"{port}: a printer is open on {_open_printer} already; the "
                                "library drives one port per process: close that one first")
            self._lib = c.load()
            _policy = timeout_policy
            self._lib.SetTimeoutDialogFunc(_on_silence)
            if log is not None:
                result = self._lib.Port_LoggingStart(os.fsencode(log))
                if result != OK:
                    raise PortError(f"traffic log {os.fspath(log)}: cannot be created",
                                    code=result)
            result = self._lib.Port_Open(port.encode(), baud)
            if result != OK:
                if log is not None:
                    self._lib.Port_LoggingStop()
                if result == ERR_PORT_OPEN:
                    raise PortError(f"{port} cannot be opened: {_port_problem(port)}",
                                    code=result)
                if result == ERR_ARGUMENT:
                    raise PortError(f"{port}: another program of this process has the port "
                                    "open", code=result)
                raise PortError(f"{port}: {LINE_FAILURES.get(result, result)}", code=result)
            _open_printer = port
            self._closed = False

    # ---- lifetime ------------------------------------------------------------------------

    def close(self) -> None:
        """Closes the port (and the traffic log). Closing twice does nothing."""
        global _open_printer
        with self._lock, _open_lock:
            if self._closed:
                return
            self._lib.Port_Close()
            self._closed = True
            _open_printer = None

    def __del__(self) -> None:
        # A printer dropped without close() must not keep the process's one port.
        if not getattr(self, "_closed", True):
            try:
                self.close()
            except Exception:
                pass

    def __enter__(self) -> Printer:
        return self

    def __exit__(self, kind: Optional[type[BaseException]], error: Optional[BaseException],
                 trace: Optional[TracebackType]) -> None:
        self.close()

    # ---- calling the library ---------------------------------------------------------------

    def _call(self, name: str, *arguments: Any) -> int:
        """One library call, with a fresh allowance of waits for a silent printer."""
        global _waits_left
        if self._closed:
            raise PortError(f"{self.port}: the printer is closed")
        _waits_left = _policy.extra_waits
        result: int = getattr(self._lib, name)(*arguments)
        return result

    def _error(self, result: int, what: str) -> ParagonError:
        """The exception for a failed call; reads the printer's error now, so call it before
        any further exchange."""
        if result == ERR_DEVICE:
            device = self._lib.GetDeviceError() & 0xFFFFFFFF
            command = bytes([device >> 24 & 0xFF, device >> 16 & 0xFF]).decode("latin-1")
            number = device & 0xFFFF
            text = ctypes.create_string_buffer(160)
            extra = ctypes.create_string_buffer(8)
            self._lib.DfErrorDescription(number, text, extra)
            polish = text.value.decode("cp1250")
            return PrinterRefused(f"{what}: the printer refused {command} with error {number}: "
                                  f"{polish}", command=command, error_number=number,
                                  error_text=polish, code=result)
        kind, meaning = classify(result)
        if kind is NoAnswer:
            meaning = f"no answer from the printer on {self.port}"
        return kind(f"{what}: {meaning}", code=result)

    def _check(self, result: int, what: str) -> None:
        if result != OK:
            raise self._error(result, what)

    # ---- state -----------------------------------------------------------------------------

    def _status_bytes(self) -> Optional[tuple[tuple[int, int, int, int], tuple[int, int, int]]]:
        """The ENQ and DLE bits; None when the printer does not answer."""
        cash_register = c.CashRegisterStatus()
        result = self._call("GetStatus_CashRegister", ctypes.byref(cash_register))
        if result in SILENCE:
            return None
        self._check(result, "cash-register status")
        printer = c.PrinterStatus()
        result = self._call("GetStatus_Printer", ctypes.byref(printer))
        if result in SILENCE:
            return None
        self._check(result, "printer status")
        return ((cash_register.Bit3, cash_register.Bit2, cash_register.Bit1, cash_register.Bit0),
                (printer.Bit2, printer.Bit1, printer.Bit0))

    def _fiscal_status(self) -> FiscalStatus:
        if self._generation != "older":
            record = c.StatusRecord()
            result = self._call("LBFSTRQ", ctypes.byref(record))
            if result == OK:
                self._generation = "newer"
                return _fiscal(record, "newer", 7, record.amounts[7])
            if result in SILENCE or result in LINE_FAILURES or self._generation == "newer":
                raise self._error(result, "status request")
        # The older generation answers only the older request, in a layout of k rates.
        k = c.u8()
        room = ctypes.create_string_buffer(c.OLD_STATUS_BYTES)
        self._check(self._call("O_LBFSTRQ", ctypes.byref(k), room), "status request")
        self._generation = "older"
        rates = min(max(k.value, 1), 6)
        old = c.old_status_record(rates).from_buffer(room)
        return _fiscal(old, "older", rates, old.amounts[rates + 1])

    def status(self) -> Status:
        """The printer's state: ``ready``, the ``conditions`` that say why not, and the fields
        of the status request. A printer that does not answer is reported ``offline``, not
        raised; a line that fails raises PortError."""
        with self._lock:
            bits = self._status_bytes()
            if bits is None:
                return offline()
            try:
                fiscal: Optional[FiscalStatus] = self._fiscal_status()
            except NoAnswer:
                fiscal = None
            return combine(bits[0], bits[1], fiscal)

    def _require_ready(self, what: str) -> Status:
        state = self.status()
        if "offline" in state.conditions:
            raise NoAnswer(f"{what}: no answer from the printer on {self.port}")
        if not state.ready:
            hint = ("; cancel_receipt() cancels it" if state.receipt_open else "")
            raise PrinterNotReady(f"{what}: the printer is not ready: "
                                  f"{', '.join(state.conditions)}{hint}", status=state)
        if state.error_mode is not None and state.error_mode < 2:
            self._error_mode_set = False  # switched back, by a restart or another program
        self._ensure_error_mode(what)
        return state

    def _ensure_error_mode(self, what: str) -> None:
        """In the lower error modes the printer refuses without saying why: asks it once for
        the mode in which a refusal carries its number."""
        if not self._error_mode_set:
            self._check(self._call("LBSERM", 3), what)
            self._error_mode_set = True

    # ---- clock and VAT rates ---------------------------------------------------------------

    def clock(self) -> datetime:
        """The printer's clock."""
        with self._lock:
            reading = c.ClockReading()
            self._check(self._call("LBSENDCK", ctypes.byref(reading)), "reading the clock")
            return clock_time(reading.year, reading.month, reading.day, reading.hour,
                              reading.minute, reading.second)

    def set_clock(self, when: datetime) -> None:
        """Sets the printer's clock (years 2000-2099; not while a receipt is open)."""
        if not isinstance(when, datetime) or not 2000 <= when.year <= 2099:
            raise InvalidArgument(f"clock: {when!r} is no datetime of the years 2000-2099")
        with self._lock:
            args = c.ClockArgs(when.year - 2000, when.month, when.day, when.hour, when.minute,
                               when.second, None, None)
            self._ensure_error_mode("setting the clock")
            self._check(self._call("LBSETCK", ctypes.byref(args)), "setting the clock")

    def vat_rates(self) -> dict[str, Optional[Decimal]]:
        """The VAT rates by letter, in percent; None for a letter without a rate. 100.00 is
        the exempt rate."""
        with self._lock:
            return self._fiscal_status().vat_rates

    def set_vat_rates(self, rates: Union[Sequence[Optional[Number]],
                                         Mapping[str, Optional[Number]]]) -> None:
        """Sets the rates of A, B, ... in percent, e.g. ``[Decimal("23"), Decimal("8")]`` or
        ``{"A": Decimal("23"), "B": Decimal("8")}``; None switches a letter off, letters not
        given are left undefined. Only before the day's first sale or after the daily report.
        """
        if isinstance(rates, Mapping):
            letters = sorted(rates)
            if any(letter not in LETTERS for letter in letters):
                raise InvalidArgument(f"VAT rates: letters are A to G, not {letters}")
            values = [rates.get(letter) for letter in LETTERS[:LETTERS.index(letters[-1]) + 1]] \
                if letters else []
        else:
            values = list(rates)
        if not 1 <= len(values) <= 7:
            raise InvalidArgument("VAT rates: give 1 to 7 rates, from A")
        texts = [RATE_OFF if value is None else
                 str(decimal(value, f"VAT rate {LETTERS[i]}", decimals=2, int_digits=3,
                             zero=True)) for i, value in enumerate(values)]
        for i, value in enumerate(texts):
            if Decimal(value) > 100 and values[i] is not None:
                raise InvalidArgument(f"VAT rate {LETTERS[i]}: {value} is above 100.00")
        slots = (c.AmountArg * len(texts))(*(c.amount(t) for t in texts))
        with self._lock:
            args = c.PtuArgs(len(texts), 0, 0, 0, 0, slots, None, None)
            self._ensure_error_mode("setting the VAT rates")
            self._check(self._call("LBSETPTU", ctypes.byref(args)), "setting the VAT rates")

    def set_header(self, header: str) -> None:
        """The shop's header printed above every document, lines separated by "\\n" (at most
        210 characters on the printer)."""
        lines = header.replace("\r\n", "\n").split("\n") if isinstance(header, str) else []
        data = b"\n".join(printer_bytes(line, f"header line {i + 1}")
                          for i, line in enumerate(lines))
        if not data.strip():
            raise InvalidArgument("header: is empty")
        if len(data) > 210:
            raise InvalidArgument(f"header: {len(data)} characters on the printer, at most 210")
        with self._lock:
            self._ensure_error_mode("setting the header")
            self._check(self._call("LBSETHDR", data, None, None), "setting the header")

    # ---- receipts --------------------------------------------------------------------------

    def receipt(self, lines: Iterable[Line], *, payments: Iterable[Payment] = (),
                cash: Optional[Number] = None, discount: Optional[Discount] = None,
                footer: Iterable[str] = ()) -> ReceiptResult:
        """Prints a fiscal receipt and returns its number, total and change.

        ``cash`` is what the customer handed over in cash (None: the rest is paid exactly),
        ``payments`` the other payment forms, ``discount`` a discount or markup on the whole
        receipt, ``footer`` up to three lines printed at its end. Everything is checked by the
        printer's rules before anything is sent (InvalidArgument); a printer that is not
        ready raises PrinterNotReady with nothing sent. A receipt the printer refuses half-way
        is cancelled, and the exception's ``receipt_cancelled`` says whether that succeeded.
        When the answer to the receipt's end is lost, the printer's receipt counter decides:
        printed (the result is returned), or not (NoAnswer), or OutcomeUnknown when the
        printer cannot be asked.
        """
        with self._lock:
            before = self._require_ready("receipt")
            prepared = prepare_receipt(lines, payments, cash, discount, footer,
                                       before.vat_rates)
            older = before.generation == "older"
            if older and (prepared.needs_extended_end or
                          any(line.discount_kind for line in prepared.lines)):
                raise InvalidArgument("receipt: the older printer takes no payment forms, line "
                                      "discounts or receipt discounts above 99.99")
            return self._print(prepared, before, older)

    def _print(self, receipt: PreparedReceipt, before: Status, older: bool) -> ReceiptResult:
        result = self._call("LBTRSHDR", len(receipt.lines))
        if result != OK:
            error = self._error(result, "opening the receipt")
            if isinstance(error, PrinterRefused):
                raise error  # refused: nothing was opened
            self._abandon(error)
        line_function = "O_LBTRSLN" if older else "LBTRSLN"
        for number, line in enumerate(receipt.lines, start=1):
            args = c.SaleLineArgs(number, line.discount_kind, line.name, c.amount(line.quantity),
                                  line.vat.encode(), c.amount(line.price), c.amount(line.gross),
                                  c.amount(line.discount))
            result = self._call(line_function, ctypes.byref(args))
            if result != OK:
                self._abandon(self._error(result, f"line {number}"))
        result = self._end(receipt)
        if result != OK:
            error = self._error(result, "ending the receipt")
            if isinstance(error, (PrinterRefused, InvalidArgument)):
                self._abandon(error)
            return self._settle(receipt, before, error)
        return ReceiptResult(self._receipt_number(before), receipt.due, receipt.change)

    def _end(self, receipt: PreparedReceipt) -> int:
        footer = list(receipt.footer) + [b""] * (3 - len(receipt.footer))
        if not receipt.needs_extended_end:
            # Cash alone: a payment of 0 tells the printer it was paid exactly.
            exit_args = c.ExitArgs(1, 0, len(receipt.footer), 0, receipt.discount_kind, 0, b"",
                                   footer[0], footer[1], footer[2],
                                   c.amount(str(receipt.cash)), c.amount(str(receipt.total)),
                                   c.amount(receipt.discount))
            return self._call("LBTREXIT", ctypes.byref(exit_args))
        count = len(receipt.forms)
        types = (c.u8 * max(count, 1))(*(form for form, _, _ in receipt.forms))
        names = (c.text * max(count, 1))(*(name for _, name, _ in receipt.forms))
        amounts = (c.AmountArg * max(count, 1))(*(c.amount(a) for _, _, a in receipt.forms))
        lines = (c.text * 3)(*footer)
        args = c.XEnd1Args()
        args.lineCount = len(receipt.footer)
        args.param3 = 1
        args.discountKind = receipt.discount_kind
        args.formCount = count
        args.flag11 = 1  # amount24 carries the cash handed over
        args.formTypes = types
        args.code = b""
        args.lines = lines
        args.formNames = names
        args.amount21 = c.amount(str(receipt.total))
        args.amount22 = c.amount(str(receipt.due))
        args.discount = c.amount(receipt.discount)
        args.amount24 = c.amount(str(receipt.cash))
        args.formAmounts = amounts
        return self._call("LBTRXEND1", ctypes.byref(args))

    def _cancel_confirmed(self) -> bool:
        """Cancels the open receipt; True once the printer shows none open."""
        if self._call("LBTREXITCAN", None, None) != OK:
            return False
        bits = self._status_bytes()
        return bits is not None and not bits[0][0]

    def _abandon(self, error: ParagonError) -> None:
        error.receipt_cancelled = self._cancel_confirmed()
        raise error

    def _settle(self, receipt: PreparedReceipt, before: Status,
                error: ParagonError) -> ReceiptResult:
        """The end's answer was lost or garbled: the printer's state tells what happened."""
        try:
            after = self.status()
        except ParagonError:
            after = offline()
        if "offline" in after.conditions or after.last_receipt is None:
            raise OutcomeUnknown(f"{error.message}; whether the receipt printed is unknown: "
                                 "look at the paper before printing it again", code=error.code)
        if after.receipt_open:
            self._abandon(error)
        if before.last_receipt is not None and after.last_receipt > before.last_receipt:
            return ReceiptResult(after.last_receipt, receipt.due, receipt.change)
        raise OutcomeUnknown(f"{error.message}; no receipt is open and the counter did not "
                             "move: look at the paper before printing it again",
                             code=error.code)

    def _receipt_number(self, before: Status) -> Optional[int]:
        try:
            return self._fiscal_status().last_receipt
        except ParagonError:
            return None  # printed; only its number could not be read

    def cancel_receipt(self) -> bool:
        """Cancels a receipt left open (after paper out or a lost connection). True when one
        was open and is now cancelled, False when none was open."""
        with self._lock:
            bits = self._status_bytes()
            if bits is None:
                raise NoAnswer(f"cancelling the receipt: no answer from the printer on "
                               f"{self.port}")
            was_open = bool(bits[0][0])
            self._check(self._call("LBTREXITCAN", None, None), "cancelling the receipt")
            return was_open

    # ---- reports and cash ------------------------------------------------------------------

    def _report(self, function: str, args: ctypes.Structure, what: str) -> None:
        with self._lock:
            self._require_ready(what)
            result = self._call(function, ctypes.byref(args))
            if result in SILENCE:
                raise OutcomeUnknown(f"{what}: the printer's answer was lost; whether the report "
                                     "printed is unknown: look at the paper", code=result)
            self._check(result, what)

    def daily_report(self) -> None:
        """Prints the daily (fiscal) report, which closes the day. The printer may take up to
        100 s."""
        self._report("LBDAYREP", c.DayRepArgs(), "daily report")

    def periodic_report(self, first: date, last: date) -> None:
        """Prints the periodic fiscal report for the days from ``first`` to ``last``."""
        for day in (first, last):
            if not isinstance(day, date) or not 2000 <= day.year <= 2099:
                raise InvalidArgument(f"periodic report: {day!r} is no date of 2000-2099")
        args = c.FskRepDateArgs(first.year - 2000, first.month, first.day, last.year - 2000,
                                last.month, last.day, 0, None, None)
        self._report("LBFSKREP_D", args, "periodic report")

    def cash_report(self) -> None:
        """Prints the cash report (the drawer's state)."""
        self._report("LBCSHREP", c.CashRepArgs(), "cash report")

    def cash_in(self, amount: Number) -> None:
        """Records cash paid into the drawer."""
        self._cash_move("LBINCCSH", amount, "cash in", 1)

    def cash_out(self, amount: Number) -> None:
        """Records cash taken out of the drawer (not more than it holds)."""
        self._cash_move("LBDECCSH", amount, "cash out", -1)

    def _cash_move(self, function: str, amount: Number, what: str, sign: int) -> None:
        value = decimal(amount, what, decimals=2)
        with self._lock:
            before = self._require_ready(what)
            args = c.CashMoveArgs(0, c.amount(str(value)), None, None)
            result = self._call(function, ctypes.byref(args))
            if result == OK:
                return
            error = self._error(result, what)
            if not isinstance(error, NoAnswer) or before.drawer is None:
                raise error
            # The answer was lost: the drawer's amount tells whether it was booked.
            try:
                after = self._fiscal_status().drawer
            except ParagonError:
                raise OutcomeUnknown(f"{error.message}; whether it was booked is unknown",
                                     code=result) from None
            if after == before.drawer + sign * value:
                return
            if after == before.drawer:
                raise error
            raise OutcomeUnknown(f"{error.message}; the drawer changed from {before.drawer} "
                                 f"to {after}", code=result)


def _amount(value: Optional[bytes]) -> Decimal:
    return Decimal(value.decode("ascii")) if value else Decimal(0)


def _fiscal(record: Any, generation: str, rates: int, drawer: Optional[bytes]) -> FiscalStatus:
    vat: dict[str, Optional[Decimal]] = {}
    for i in range(rates):
        value = record.vatRates[i]
        rate = Decimal(value.decode("ascii")) if value else None
        vat[LETTERS[i]] = rate if rate is not None and rate <= 100 else None  # above: off
    totals = {LETTERS[i]: _amount(record.amounts[i]) for i in range(rates)}
    serial = record.closing.decode("cp1250") if record.closing else ""
    return FiscalStatus(generation, tuple(record.status), vat, int(record.value), totals,
                        _amount(drawer), serial)

