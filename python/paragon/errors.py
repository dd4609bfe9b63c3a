"""The exceptions of the package: one family, made from the engine's error replies.

The engine (include/paragon/pos.h) reports every failure with its kind, what became of the job
(the outcome), the field at fault, the printer's own refusal and the conditions it was left in.
Each kind has its exception class here; whatever the kind, an outcome of "unknown" raises
OutcomeUnknown, since that is what the person at the till must act on: look at the paper.
"""

from __future__ import annotations

from typing import Any, Mapping, NamedTuple, Optional


class PrinterError(NamedTuple):
    """The printer's refusal: the command it refused ("$l"), its error number and its own
    Polish text."""

    command: str
    number: int
    text: str


class ParagonError(Exception):
    """Anything the engine, the printer or the line refused; ``str()`` is one line for a person.

    ``kind``: the engine's error kind ("refused", "paper_out", ...); ``field``: the input's
    field at fault ("lines[3].price"); ``outcome``: "not_printed", "printed" or "unknown";
    ``printer_error``: the printer's refusal; ``conditions``: the printer's conditions read after
    the failure; ``receipt_open``: a receipt may still be open at the printer (``recover()``
    cancels it); ``settle_later``: the outcome is unknown only because the printer could not be
    asked; ``code``: the driver's result code behind the failure."""

    def __init__(self, message: str, *, kind: str = "", field: Optional[str] = None,
                 outcome: Optional[str] = None, printer_error: Optional[PrinterError] = None,
                 conditions: Optional[tuple[str, ...]] = None, receipt_open: bool = False,
                 settle_later: bool = False, code: Optional[int] = None) -> None:
        super().__init__(message)
        self.message = message
        self.kind = kind
        self.field = field
        self.outcome = outcome
        self.printer_error = printer_error
        self.conditions = conditions
        self.receipt_open = receipt_open
        self.settle_later = settle_later
        self.code = code

    def __str__(self) -> str:
        return self.message


class LibraryNotFound(ParagonError):
    """libparagon-pos could not be found or loaded."""


class InvalidArgument(ParagonError, ValueError):
    """The input breaks a rule of the receipt or of the job; nothing was sent. ``field`` names
    the place."""


class PrinterNotReady(ParagonError):
    """The printer's state forbids the job (a receipt left open, a fault, ...); nothing was
    sent. ``conditions`` says why."""


class PaperOut(PrinterNotReady):
    """The paper has run out, before the job or during it: put in a new roll."""


class PrinterRefused(ParagonError):
    """The printer refused a command; ``printer_error`` holds its number and its own text."""


class NoAnswer(ParagonError):
    """The printer did not answer in time (switched off, cable out, wrong port or speed)."""


class PortError(ParagonError):
    """The port cannot be opened (the message says why), or the line failed."""


class ProtocolError(ParagonError):
    """A damaged or unexpected answer."""


class OutcomeUnknown(ParagonError):
    """Whether the job was carried out cannot be told: look at the paper before doing it
    again. ``kind`` says what went wrong."""


class Interrupted(ParagonError):
    """The job was stopped before its end was sent (a receipt so stopped is cancelled)."""


_BY_KIND: dict[str, type[ParagonError]] = {
    "invalid": InvalidArgument,
    "not_ready": PrinterNotReady,
    "paper_out": PaperOut,
    "refused": PrinterRefused,
    "no_answer": NoAnswer,
    "port": PortError,
    "protocol": ProtocolError,
    "interrupted": Interrupted,
}


def from_reply(error: Mapping[str, Any]) -> ParagonError:
    """The exception for the engine's {"kind": ..., "message": ..., ...}."""
    kind = str(error.get("kind", ""))
    outcome = error.get("outcome")
    cls = _BY_KIND.get(kind, ParagonError)
    if outcome == "unknown":
        cls = OutcomeUnknown
    refusal = error.get("printer_error")
    conditions = error.get("conditions")
    return cls(str(error.get("message", kind)), kind=kind, field=error.get("field"),
               outcome=outcome,
               printer_error=None if refusal is None else PrinterError(
                   str(refusal["command"]), int(refusal["number"]), str(refusal["text"])),
               conditions=None if conditions is None else tuple(conditions),
               receipt_open=bool(error.get("receipt_open", False)),
               settle_later=bool(error.get("settle_later", False)), code=error.get("code"))


def invalid(field: str, what: str) -> InvalidArgument:
    """An argument that cannot even be given to the engine (a float, an object of another
    type), named as the engine names its fields."""
    return InvalidArgument(f"{field}: {what}" if field else what, kind="invalid",
                           field=field or None, outcome="not_printed")
