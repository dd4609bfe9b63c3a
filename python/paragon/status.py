"""The printer's state: whether it is ready, and the named conditions that say why not.

It comes from three sources: the cash-register status byte (ENQ), the printer status byte
(DLE) and the fiscal status request. The conditions, in the order they are listed, each with
the bit it comes from (the same model as the command-line tool's and the print agent's):

| condition | comes from | stops `ready` |
|---|---|---|
| `offline` | no answer to ENQ, DLE or the status request | yes |
| `paper_out` | DLE bit 1 | yes |
| `blocking_fault` | status request, byte 3 | yes |
| `receipt_open` | ENQ bit 3, status request byte 2 | yes |
| `printer_bit0`, `printer_bit2` | DLE bits 0 and 2: a meaning not known | yes |
| `cash_register_bit0` | ENQ bit 0: a meaning not known | yes |
| `daily_report_due` | status request, byte 4 | no |
| `not_fiscal` | status request, byte 1 is 0 | no |
| `operator_logged_in` | ENQ bit 1, status request byte 7 | no |
| `last_command_refused` | ENQ bit 2 is 0 | no |
"""

from __future__ import annotations

from dataclasses import dataclass, field, replace
from datetime import datetime
from decimal import Decimal
from typing import Optional

# Conditions that leave the printer ready.
INFORMATIONAL = frozenset({"daily_report_due", "not_fiscal", "operator_logged_in",
                           "last_command_refused"})


@dataclass(frozen=True)
class Status:
    """The printer's state as read at one moment. Fields the printer did not give (it is
    offline) are None."""

    ready: bool
    conditions: tuple[str, ...]
    receipt_open: Optional[bool] = None
    operator_logged_in: Optional[bool] = None
    last_command_accepted: Optional[bool] = None
    paper_out: Optional[bool] = None
    fiscal_mode: Optional[bool] = None
    blocking_fault: Optional[bool] = None
    daily_report_due: Optional[bool] = None
    error_mode: Optional[int] = None
    last_error: Optional[int] = None
    receipt_lines: Optional[int] = None
    generation: Optional[str] = None  # "newer" or "older"
    vat_rates: dict[str, Optional[Decimal]] = field(default_factory=dict)
    day_totals: dict[str, Decimal] = field(default_factory=dict)
    last_receipt: Optional[int] = None
    drawer: Optional[Decimal] = None
    serial_number: Optional[str] = None


@dataclass(frozen=True)
class FiscalStatus:
    """The fiscal status request's answer."""

    generation: str
    bytes: tuple[int, ...]  # the eight status bytes
    vat_rates: dict[str, Optional[Decimal]]
    last_receipt: int
    day_totals: dict[str, Decimal]
    drawer: Decimal
    serial_number: str


def offline() -> Status:
    return Status(ready=False, conditions=("offline",))


def combine(enq: tuple[int, int, int, int], dle: tuple[int, int, int],
            fiscal: Optional[FiscalStatus]) -> Status:
    """The state from the ENQ bits (3, 2, 1, 0), the DLE bits (2, 1, 0) and the fiscal status
    (None: it did not answer)."""
    bit3, bit2, bit1, bit0 = enq
    dle2, dle1, dle0 = dle
    status_bytes = fiscal.bytes if fiscal else (0,) * 8
    receipt_open = bool(bit3 or status_bytes[1])
    operator = bool(bit1 or status_bytes[6])
    present = [
        ("offline", fiscal is None),
        ("paper_out", bool(dle1)),
        ("blocking_fault", bool(status_bytes[2])),
        ("receipt_open", receipt_open),
        ("printer_bit0", bool(dle0)),
        ("printer_bit2", bool(dle2)),
        ("cash_register_bit0", bool(bit0)),
        ("daily_report_due", bool(status_bytes[3])),
        ("not_fiscal", fiscal is not None and not status_bytes[0]),
        ("operator_logged_in", operator),
        ("last_command_refused", not bit2),
    ]
    conditions = [name for name, holds in present if holds]
    ready = all(c in INFORMATIONAL for c in conditions)
    state = Status(ready=ready, conditions=tuple(conditions), receipt_open=receipt_open,
                   operator_logged_in=operator, last_command_accepted=bool(bit2),
                   paper_out=bool(dle1))
    if fiscal is None:
        return state
    return replace(state, fiscal_mode=bool(status_bytes[0]),
                   blocking_fault=bool(status_bytes[2]), daily_report_due=bool(status_bytes[3]),
                   error_mode=status_bytes[4], last_error=status_bytes[5],
                   receipt_lines=status_bytes[7], generation=fiscal.generation,
                   vat_rates=fiscal.vat_rates, day_totals=fiscal.day_totals,
                   last_receipt=fiscal.last_receipt, drawer=fiscal.drawer,
                   serial_number=fiscal.serial_number)


def clock_time(year: int, month: int, day: int, hour: int, minute: int, second: int) -> datetime:
    """The printer's two-digit year is of this century."""
    return datetime(2000 + year, month, day, hour, minute, second)
