#!/usr/bin/env python3
"""A point-of-sale client in Python: prints one receipt through libparagon with ctypes.

    python3 examples/pos_client.py --port /tmp/printer [--library build/linux/lib/libparagon.so]

Run the virtual printer first (tools/vprinter/README.md) to see the receipt on its paper roll.
Texts go to the printer in its own code page: Polish letters are converted from CP1250 with
DfWin2Maz, amounts travel as decimal texts ("4.50").
"""

import argparse
import ctypes
import os
import sys
from decimal import Decimal

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_LIBRARY = os.path.join(HERE, "..", "build", "linux", "lib", "libparagon.so")


class AmountArg(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("converter", ctypes.c_void_p), ("source", ctypes.c_char_p)]


class SaleLineArgs(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("lineNo", ctypes.c_uint8), ("discountKind", ctypes.c_uint8),
                ("name", ctypes.c_char_p), ("quantity", AmountArg), ("vatLetter", ctypes.c_char),
                ("price", AmountArg), ("gross", AmountArg), ("discount", AmountArg)]


class ExitShortArgs(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("accept", ctypes.c_uint8), ("param2", ctypes.c_uint8), ("code", ctypes.c_char_p),
                ("payment", AmountArg), ("total", AmountArg)]


PARAGON_ERR_DEVICE = -25

# (name, quantity, VAT letter, price, gross)
ARTICLES = [("Chleb żytni", "1", b"B", "4.50", "4.50"),
            ("Śledź w oleju", "2", b"A", "3.20", "6.40")]


def amount(text):
    return AmountArg(None, text.encode())


class Printer:
    def __init__(self, library):
        self.lib = ctypes.CDLL(library)
        self.lib.Port_Open.argtypes = [ctypes.c_char_p, ctypes.c_int32]
        self.lib.DfWin2Maz.argtypes = [ctypes.c_char_p]
        self.lib.DfWin2Maz.restype = ctypes.c_char_p
        self.lib.DfErrorDescription.argtypes = [ctypes.c_int32, ctypes.c_char_p, ctypes.c_char_p]
        self.lib.LBTREXITCAN.argtypes = [ctypes.c_char_p, ctypes.c_char_p]

    def check(self, result, what):
        if result == 0:
            return
        message = f"{what}: result {result}"
        if result == PARAGON_ERR_DEVICE:
            number = self.lib.GetDeviceError() & 0xFFFF
            text = ctypes.create_string_buffer(160)
            extra = ctypes.create_string_buffer(8)
            self.lib.DfErrorDescription(number, text, extra)
            message += f", printer error {number}: {text.value.decode('cp1250')}"
        raise RuntimeError(message)

    def printer_text(self, text):
        buffer = ctypes.create_string_buffer(text.encode("cp1250"))
        self.lib.DfWin2Maz(buffer)  # in place
        return buffer.value

    def receipt(self, articles):
        self.check(self.lib.LBTRSHDR(len(articles)), "receipt header")
        total = Decimal("0.00")
        for number, (name, quantity, letter, price, gross) in enumerate(articles, start=1):
            line = SaleLineArgs(lineNo=number, name=self.printer_text(name),
                                quantity=amount(quantity), vatLetter=letter,
                                price=amount(price), gross=amount(gross))
            self.check(self.lib.LBTRSLN(ctypes.byref(line)), f"line {number}")
            total += Decimal(gross)
        end = ExitShortArgs(accept=1, code=b"", payment=amount("20.00"),
                            total=amount(f"{total:.2f}"))
        self.check(self.lib.LBTREXIT_A(ctypes.byref(end)), "receipt end")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", required=True, help="serial port or the virtual printer's path")
    parser.add_argument("--library", default=DEFAULT_LIBRARY, help="path of libparagon.so")
    args = parser.parse_args()
    printer = Printer(args.library)
    printer.check(printer.lib.Port_Open(args.port.encode(), 9600), "opening " + args.port)
    try:
        printer.receipt(ARTICLES)
    except RuntimeError as error:
        printer.lib.LBTREXITCAN(None, None)  # leave no receipt open behind
        print(error, file=sys.stderr)
        return 1
    finally:
        printer.lib.Port_Close()
    print("receipt printed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
