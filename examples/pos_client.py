#!/usr/bin/env python3
"""A point-of-sale client in Python: prints one receipt with the paragon package.

    python3 examples/pos_client.py --port /tmp/printer [--library build/linux/lib/libparagon-pos.so]

Run the virtual printer first (tools/vprinter/README.md) to see the receipt on its paper roll.
Install the package with `pip install ./python`; run from the source tree, the example finds it
there. Texts are str and amounts Decimal: the receipt engine under the package converts them for
the printer and checks them by its rules before anything is sent.
"""

import argparse
import os
import sys
from decimal import Decimal
from pathlib import Path


def import_paragon():
    try:
        import paragon
    except ImportError:  # not installed: the package beside this example in the source tree
        sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "python"))
        import paragon
    return paragon


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", required=True, help="serial port or the virtual printer's path")
    parser.add_argument("--library",
                        help="path of the receipt engine libparagon-pos (default: found as "
                             "installed)")
    args = parser.parse_args()
    if args.library:
        os.environ["PARAGON_POS_LIBRARY"] = args.library
    paragon = import_paragon()
    from paragon import Line, Payment, PaymentForm, Printer

    articles = [Line("Chleb żytni", 1, Decimal("4.50"), "B"),
                Line("Śledź w oleju", 2, Decimal("3.20"), "A")]
    try:
        with Printer(args.port) as printer:
            result = printer.receipt(articles, cash=Decimal("20.00"),
                                     payments=[Payment(PaymentForm.CARD, "Karta", Decimal("0.90"))])
    except paragon.ParagonError as error:
        # The printer's own words, in one line: the program goes on serving the customer.
        print(f"pos_client: {error}", file=sys.stderr)
        return 1
    print(f"receipt {result.number} printed: total {result.total}, change {result.change}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
