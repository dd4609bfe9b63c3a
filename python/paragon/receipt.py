"""What a receipt is made of, as a point-of-sale program describes it."""

from __future__ import annotations

from dataclasses import dataclass
from decimal import Decimal
from typing import Optional, Union

# What callers may give as an amount: never a float, whose binary fraction rounds.
Number = Union[Decimal, int, str]


@dataclass(frozen=True)
class Discount:
    """Taken off (or, with ``markup``, added to) a line's value or the receipt's total: an
    amount, or with ``percent`` a percentage of the value (rounded half up to the grosz)."""

    value: Number
    percent: bool = False
    markup: bool = False

    @property
    def kind(self) -> int:
        """The printer's discount kind: 1 amount off, 2 percent off, 3 amount added,
        4 percent added."""
        return (3 if self.markup else 1) + (1 if self.percent else 0)


@dataclass(frozen=True)
class Line:
    """One sale line: the article's name (at most 40 characters as printed), the quantity (up
    to three decimals), the unit price (up to two), the VAT letter (A-G, one the printer has a
    rate for) and an optional discount or markup. The line's value is quantity x price,
    rounded half up to the grosz."""

    name: str
    quantity: Number
    price: Number
    vat: str
    discount: Optional[Discount] = None


@dataclass(frozen=True)
class Payment:
    """A payment other than cash: the printer's payment form type (1-5), its name as printed
    (at most 16 characters) and the amount. Change is given only out of cash, so payments may
    not exceed what is due."""

    form: int
    name: str
    amount: Number


@dataclass(frozen=True)
class ReceiptResult:
    """A printed receipt: the printer's receipt number (None in the rare case that it could
    not be read after printing), what was due and the change in cash."""

    number: Optional[int]
    total: Decimal
    change: Decimal
