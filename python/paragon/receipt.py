"""What a receipt is made of, as a point-of-sale program describes it, turned into the engine's
receipt format (the command-line tool's receipt file, tools/cli/README.md), and what the engine
says of a receipt. Every rule of a receipt, its limits and the conversion of its texts are the
engine's: nothing here checks more than that a value can be given to it at all."""

from __future__ import annotations

from dataclasses import dataclass
from datetime import datetime
from decimal import Decimal
from enum import IntEnum
from typing import Any, Callable, Iterable, Literal, Mapping, Optional, Sequence, Union

from ._frozen import FrozenMapping
from .errors import invalid
from .status import amounts

# What callers may give as an amount or a quantity: never a float, whose binary fraction rounds.
Number = Union[Decimal, int, str]
Vat = Literal["A", "B", "C", "D", "E", "F", "G"]


class PaymentForm(IntEnum):
    """The printer's types of payment other than cash; the name printed is the Payment's."""

    CARD = 1
    CHEQUE = 2
    VOUCHER = 3
    OTHER = 4
    CREDIT = 5


class DiscountKind(IntEnum):
    """The printer's kinds of discount and mark-up."""

    AMOUNT_OFF = 1
    PERCENT_OFF = 2
    AMOUNT_ADDED = 3
    PERCENT_ADDED = 4


@dataclass(frozen=True)
class Discount:
    """Taken off (or added to) a line's value or the receipt's total: an amount, or a percent
    of it, by ``kind``."""

    value: Number
    kind: DiscountKind = DiscountKind.AMOUNT_OFF


@dataclass(frozen=True)
class Line:
    """One sale line: the article's name, the quantity, the unit price, the VAT letter and an
    optional discount or mark-up."""

    name: str
    quantity: Number
    price: Number
    vat: Vat
    discount: Optional[Discount] = None


@dataclass(frozen=True)
class Payment:
    """A payment other than cash: the printer's form type, its name as printed and the amount."""

    form: Union[PaymentForm, int]
    name: str
    amount: Number


@dataclass(frozen=True)
class Deposit:
    """A deposit settled with the receipt: taken for packaging sold, or with ``returned`` paid
    back for packaging brought back; ``number`` is the packaging's, ``quantity`` any text
    ("3 szt.")."""

    amount: Number
    number: Optional[str] = None
    quantity: Optional[str] = None
    returned: bool = False


@dataclass(frozen=True)
class Cashier:
    """The cashier printed at the end: a number (short id) and a name (long id), either may be
    left out."""

    number: Optional[str] = None
    name: Optional[str] = None


@dataclass(frozen=True)
class ReceiptResult:
    """A printed receipt as the printer told of it: its number (None when it could not be read
    after printing), the printer's clock when it printed, the sales total, the change in cash,
    and what it added to the day's totals by VAT letter."""

    number: Optional[int]
    printed_at: Optional[datetime]
    total: Decimal
    change: Decimal
    vat_totals: FrozenMapping[str, Decimal]

    @classmethod
    def from_json(cls, result: Mapping[str, Any]) -> ReceiptResult:
        return cls(number=result.get("receipt_number"),
                   printed_at=time_or_none(result.get("printed_at")),
                   total=Decimal(result["total"]), change=Decimal(result["change"]),
                   vat_totals=amounts(result.get("vat_totals")))


@dataclass(frozen=True)
class CheckedReceipt:
    """A receipt as it will print, from a check: the sales ``total``, what is ``due`` (with the
    deposits), the totals by VAT letter, and ``printed``, the texts as the paper shows them
    ({"lines": [...], "payments": [...], "footer": [...], ...})."""

    total: Decimal
    due: Decimal
    vat_totals: FrozenMapping[str, Decimal]
    printed: Mapping[str, Any]

    @classmethod
    def from_json(cls, result: Mapping[str, Any]) -> CheckedReceipt:
        return cls(total=Decimal(result["total"]), due=Decimal(result["due"]),
                   vat_totals=amounts(result.get("vat_totals")), printed=result["printed"])


def time_or_none(value: Any) -> Optional[datetime]:
    return datetime.fromisoformat(value) if isinstance(value, str) else None


def amount_text(value: Any, field: str) -> Any:
    """An amount as the engine takes it, a decimal string; a float is refused here, since its
    binary fraction has rounded already. Anything else goes as it is, for the engine to judge."""
    if isinstance(value, float):
        raise invalid(field, f"give a Decimal, an int or a str such as \"12.50\", not the float "
                             f"{value!r}, whose binary fraction rounds")
    if isinstance(value, Decimal):
        return format(value, "f")
    if isinstance(value, int) and not isinstance(value, bool):
        return str(value)
    return value


def _adjustment(discount: Any, field: str) -> dict[str, Any]:
    """{"discount": {"amount": ...}} and the like, for a line or the receipt."""
    if not isinstance(discount, Discount):
        raise invalid(field, f"give a Discount, not {type(discount).__name__}")
    try:
        kind = DiscountKind(discount.kind)
    except ValueError:
        raise invalid(field, f"{discount.kind!r} is no DiscountKind") from None
    key = "discount" if kind in (DiscountKind.AMOUNT_OFF, DiscountKind.PERCENT_OFF) else "markup"
    unit = "percent" if kind in (DiscountKind.PERCENT_OFF, DiscountKind.PERCENT_ADDED) else "amount"
    return {key: {unit: amount_text(discount.value, f"{field}.{unit}")}}


def _line(line: Any, field: str) -> Any:
    if not isinstance(line, Line):
        return line  # the engine's own form of a line, or something it refuses by name
    out = {"name": line.name, "quantity": amount_text(line.quantity, f"{field}.quantity"),
           "price": amount_text(line.price, f"{field}.price"), "vat": line.vat}
    if line.discount is not None:
        out.update(_adjustment(line.discount, f"{field}.discount"))
    return out


def _payment(payment: Any, field: str) -> Any:
    if not isinstance(payment, Payment):
        return payment
    form = payment.form
    return {"form": int(form) if isinstance(form, int) and not isinstance(form, bool) else form,
            "name": payment.name, "amount": amount_text(payment.amount, f"{field}.amount")}


def _deposit(deposit: Any, field: str) -> Any:
    if not isinstance(deposit, Deposit):
        return deposit
    out: dict[str, Any] = {"amount": amount_text(deposit.amount, f"{field}.amount")}
    if deposit.number is not None:
        out["number"] = deposit.number
    if deposit.quantity is not None:
        out["quantity"] = deposit.quantity
    if deposit.returned:
        out["returned"] = True
    return out


def _each(values: Any, convert: Callable[[Any, str], Any], field: str) -> Any:
    """Each item of a sequence converted, named by its place ("lines[2]"); a str, a mapping or
    anything else that is no sequence goes as it is, for the engine to refuse by name."""
    if isinstance(values, (str, bytes, Mapping)) or not isinstance(values, Iterable):
        return values
    return [convert(value, f"{field}[{i}]") for i, value in enumerate(values)]


def _as_is(value: Any, field: str) -> Any:
    return value


def receipt_json(lines: Union[Iterable[Line], Mapping[str, Any]], *,
                 payments: Sequence[Payment] = (), cash: Optional[Number] = None,
                 discount: Optional[Discount] = None, deposits: Sequence[Deposit] = (),
                 cashier: Optional[Cashier] = None, code: Optional[str] = None,
                 footer: Sequence[str] = ()) -> Any:
    """The receipt in the engine's format. A mapping is that format already (a receipt file
    read with json.load) and goes as it is; with it the other arguments must be left out."""
    if isinstance(lines, Mapping):
        if payments or cash is not None or discount is not None or deposits or cashier or \
                code is not None or footer:
            raise invalid("", "a receipt given as a mapping holds all its fields: give no "
                              "others beside it")
        return dict(lines)
    out: dict[str, Any] = {"lines": _each(lines, _line, "lines")}
    if cash is not None:
        out["cash"] = amount_text(cash, "cash")
    if payments:
        out["payments"] = _each(payments, _payment, "payments")
    if discount is not None:
        out.update(_adjustment(discount, "discount"))
    if deposits:
        out["deposits"] = _each(deposits, _deposit, "deposits")
    if isinstance(cashier, Cashier):
        out["cashier"] = {k: v for k, v in (("number", cashier.number), ("name", cashier.name))
                          if v is not None}
    elif cashier is not None:
        out["cashier"] = cashier
    if code is not None:
        out["code"] = code
    if footer:
        out["footer"] = _each(footer, _as_is, "footer")
    return out
