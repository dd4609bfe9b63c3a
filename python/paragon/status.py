"""The printer's state as the engine reads and judges it (paragon_pos_status): whether it is
ready, the named conditions that say why not, and the three sources it was read from. The
conditions, their order and which of them keep the printer from being ready are the engine's
(tools/receipt/README.md, "The printer-state model"); this module only turns its JSON into
objects."""

from __future__ import annotations

from dataclasses import dataclass
from decimal import Decimal
from typing import Any, Mapping, Optional

from ._frozen import FrozenMapping


def decimal_or_none(value: Any) -> Optional[Decimal]:
    """An amount the engine gave as a decimal string; None for null or an empty text."""
    return Decimal(value) if isinstance(value, str) and value else None


def amounts(values: Optional[Mapping[str, Any]]) -> FrozenMapping[str, Decimal]:
    return FrozenMapping((k, Decimal(v)) for k, v in (values or {}).items())


@dataclass(frozen=True)
class CashRegisterStatus:
    """The cash-register status byte (ENQ)."""

    receipt_open: bool
    last_command_accepted: bool
    operator_logged_in: bool
    bit0: bool


@dataclass(frozen=True)
class PrinterStatus:
    """The printer status byte (DLE)."""

    paper_out: bool
    bit2: bool
    bit0: bool


@dataclass(frozen=True)
class FiscalStatus:
    """The fiscal status request: its eight status bytes, the VAT rates by letter in percent
    (None: no rate), the day's totals by letter, the last receipt's number, the drawer and the
    serial number."""

    generation: str  # "newer" or "older"
    fiscal_mode: bool
    receipt_open: bool
    blocking_fault: bool
    daily_report_due: bool
    error_mode: int
    last_error: int
    operator_logged_in: bool
    receipt_lines: int
    vat_rates: FrozenMapping[str, Optional[Decimal]]
    day_totals: FrozenMapping[str, Decimal]
    last_receipt: int
    drawer: Optional[Decimal]
    serial_number: str


@dataclass(frozen=True)
class Status:
    """The printer's state at one moment: ``ready``, the ``conditions`` present (names, in the
    engine's order), and what each source said. A printer that does not answer is
    ``Status(ready=False, conditions=("offline",))`` with the sources None."""

    ready: bool
    conditions: tuple[str, ...]
    cash_register: Optional[CashRegisterStatus] = None
    printer: Optional[PrinterStatus] = None
    fiscal: Optional[FiscalStatus] = None

    @classmethod
    def from_json(cls, state: Mapping[str, Any]) -> Status:
        """From the engine's status object."""
        cash_register = state.get("cash_register")
        printer = state.get("printer")
        fiscal = state.get("fiscal")
        return cls(
            ready=bool(state["ready"]), conditions=tuple(state["conditions"]),
            cash_register=None if cash_register is None else CashRegisterStatus(
                receipt_open=cash_register["receipt_open"],
                last_command_accepted=cash_register["last_command_accepted"],
                operator_logged_in=cash_register["operator_logged_in"],
                bit0=cash_register["bit0"]),
            printer=None if printer is None else PrinterStatus(
                paper_out=printer["paper_out"], bit2=printer["bit2"], bit0=printer["bit0"]),
            fiscal=None if fiscal is None else FiscalStatus(
                generation=fiscal["generation"], fiscal_mode=fiscal["fiscal_mode"],
                receipt_open=fiscal["receipt_open"], blocking_fault=fiscal["blocking_fault"],
                daily_report_due=fiscal["daily_report_due"], error_mode=fiscal["error_mode"],
                last_error=fiscal["last_error"], operator_logged_in=fiscal["operator_logged_in"],
                receipt_lines=fiscal["receipt_lines"],
                vat_rates=FrozenMapping((k, decimal_or_none(v))
                                        for k, v in fiscal["vat_rates"].items()),
                day_totals=amounts(fiscal["day_totals"]), last_receipt=fiscal["last_receipt"],
                drawer=decimal_or_none(fiscal["drawer"]),
                serial_number=fiscal["serial_number"]))
