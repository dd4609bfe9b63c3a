"""paragon: Polish fiscal receipt printers from Python.

    from decimal import Decimal
    from paragon import Line, Printer

    with Printer("/dev/ttyUSB0") as printer:
        result = printer.receipt([Line("Chleb żytni", 1, Decimal("4.50"), "B")],
                                 cash=Decimal("10"))
        print(result.number, result.total, result.change)

A thin layer over the installed libparagon (found by PARAGON_LIBRARY, then the system's library
search, then a build tree next to this package); the standard library is all it needs.
"""

from .checks import printed_text, printer_bytes
from .errors import (InvalidArgument, LibraryNotFound, NoAnswer, OutcomeUnknown, ParagonError,
                     PortError, PrinterNotReady, PrinterRefused, ProtocolError)
from .printer import Printer, TimeoutPolicy
from .receipt import Discount, Line, Payment, ReceiptResult
from .status import Status

__version__ = "0.1.0"

__all__ = [
    "Discount", "InvalidArgument", "LibraryNotFound", "Line", "NoAnswer", "OutcomeUnknown",
    "ParagonError", "Payment", "PortError", "Printer", "PrinterNotReady", "PrinterRefused",
    "ProtocolError", "ReceiptResult", "Status", "TimeoutPolicy", "printed_text",
    "printer_bytes",
]
