"""The exceptions of the package: one family, by what went wrong.

Every failure reaches the caller as a ParagonError, never as a bare result code. Where a receipt
was opened before the failure, ``receipt_cancelled`` says whether it was cancelled (True), may
still be open (False), or whether nothing was opened at all (None).
"""

from __future__ import annotations

from typing import Optional


class ParagonError(Exception):
    """Anything the printer, the line or the library refused."""

    def __init__(self, message: str, *, code: Optional[int] = None,
                 receipt_cancelled: Optional[bool] = None) -> None:
        super().__init__(message)
        self.message = message
        self.code = code  # the library's result code, where one was returned
        self.receipt_cancelled = receipt_cancelled

    def __str__(self) -> str:
        if self.receipt_cancelled is None:
            return self.message
        if self.receipt_cancelled:
            return self.message + "; the receipt was cancelled"
        return (self.message + "; the receipt could not be cancelled and may still be open:"
                " call cancel_receipt() once the printer is back")


class LibraryNotFound(ParagonError):
    """libparagon could not be found or loaded."""


class PortError(ParagonError):
    """The serial port cannot be opened, or the line failed."""


class NoAnswer(ParagonError):
    """The printer did not answer in time (switched off, cable out, wrong port)."""


class PrinterRefused(ParagonError):
    """The printer refused a command; ``command``, ``error_number`` and ``error_text`` (the
    printer's own Polish text) say which and why."""

    def __init__(self, message: str, *, command: str, error_number: int, error_text: str,
                 code: Optional[int] = None, receipt_cancelled: Optional[bool] = None) -> None:
        super().__init__(message, code=code, receipt_cancelled=receipt_cancelled)
        self.command = command
        self.error_number = error_number
        self.error_text = error_text


class ProtocolError(ParagonError):
    """The printer's answer was damaged or of the wrong kind."""


class OutcomeUnknown(ParagonError):
    """The printer may or may not have carried the command out: its answer was lost and its
    state did not tell. Check the paper before doing it again."""


class PrinterNotReady(ParagonError):
    """The printer's state forbids the job (paper out, a receipt left open, a fault); nothing
    was sent. ``status`` holds the state that was read."""

    def __init__(self, message: str, *, status: object) -> None:
        super().__init__(message)
        self.status = status


class InvalidArgument(ParagonError, ValueError):
    """An argument the printer would refuse, found before anything was sent (a text outside
    the printer's code page, an amount with too many digits, a name too long)."""
