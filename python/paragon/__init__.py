"""paragon: Polish fiscal receipt printers from Python.

    from decimal import Decimal
    from paragon import Line, Printer

    with Printer("/dev/ttyUSB0") as printer:
        result = printer.receipt([Line("Chleb żytni", 1, Decimal("4.50"), "B")],
                                 cash=Decimal("10"))
        print(result.number, result.total, result.change)

A thin layer over the receipt engine libparagon-pos (found by PARAGON_POS_LIBRARY, then the
system's library search, then a build tree next to this package), which checks, prints and
settles every receipt as the command-line tool and the print agent do; the standard library is
all it needs.
"""

from .errors import (InvalidArgument, Interrupted, LibraryNotFound, NoAnswer, OutcomeUnknown,
                     PaperOut, ParagonError, PortError, PrinterError, PrinterNotReady,
                     PrinterRefused, ProtocolError)
from .printer import (DocumentResult, Printer, Recovery, check_receipt, library_path,
                      library_version, printed_text)
from .receipt import (Cashier, CheckedReceipt, Deposit, Discount, DiscountKind, Line, Number,
                      Payment, PaymentForm, ReceiptResult, Vat)
from .status import CashRegisterStatus, FiscalStatus, PrinterStatus, Status

__version__ = "0.1.0"

__all__ = [
    "CashRegisterStatus", "Cashier", "CheckedReceipt", "Deposit", "Discount", "DiscountKind",
    "DocumentResult", "FiscalStatus", "InvalidArgument", "Interrupted", "LibraryNotFound",
    "Line", "NoAnswer", "Number", "OutcomeUnknown", "PaperOut", "ParagonError", "Payment",
    "PaymentForm", "PortError", "Printer", "PrinterError", "PrinterNotReady", "PrinterRefused",
    "PrinterStatus", "ProtocolError", "ReceiptResult", "Recovery", "Status", "Vat",
    "check_receipt", "library_path", "library_version", "printed_text",
]
