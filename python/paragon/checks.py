"""What the printer accepts, checked before anything is sent: texts and amounts.

Texts from Python (str) become the bytes the printer prints, and the limits count those bytes.

The printer's code page (Mazovia) holds printable ASCII and the 18 Polish letters; any other
byte prints as some other letter. So a text is brought into that set first, by this table (the
same as the command-line tool's and the print agent's):

    kept as they are    printable ASCII (0x20-0x7E) and ą ć ę ł ń ó ś ź ż Ą Ć Ę Ł Ń Ó Ś Ź Ż
    spaces              no-break, en, em, thin, narrow and other Unicode spaces -> ' '
    dropped             soft hyphen, zero-width space and joiners, byte-order mark
    dashes              hyphen, non-breaking hyphen, figure/en/em dash, minus sign -> '-'
    quotes              ‘ ’ ‚ ‛ ′ ‹ › -> "'";  “ ” „ ‟ ″ « » -> '"'
    others              … -> "...", • -> '*', · -> '.', × -> 'x', € -> "EUR"
    Latin letters       with other diacritics to their base letters (ü -> u, é -> e, Ø -> O,
                        ř -> r); ß -> ss, æ -> ae, œ -> oe, þ -> th, ĳ -> ij; a combining mark
                        makes a Polish letter with its base where it can (e + U+0328 -> ę),
                        else it is dropped
    refused             control characters (NUL included) and every other character

Limits (a name's 40 bytes, a payment form's 16) count the bytes after this conversion:
"…" takes three.
"""

from __future__ import annotations

from dataclasses import dataclass
from decimal import ROUND_HALF_UP, Decimal, InvalidOperation
from typing import Iterable, Mapping, Optional

from .errors import InvalidArgument
from .receipt import Discount, Line, Number, Payment

# The Polish letters in the printer's code page.
POLISH = {
    "ą": 0x86, "ć": 0x8D, "ę": 0x91, "ł": 0x92, "ń": 0xA4, "ó": 0xA2, "ś": 0x9E, "ż": 0xA7,
    "ź": 0xA6, "Ą": 0x8F, "Ć": 0x95, "Ę": 0x90, "Ł": 0x9C, "Ń": 0xA5, "Ó": 0xA3, "Ś": 0x98,
    "Ż": 0xA1, "Ź": 0xA0,
}

# Typographic characters and the letters that do not become a single base letter; "" drops.
REPLACEMENTS = {
    **{chr(c): " " for c in (0x00A0, 0x1680, *range(0x2000, 0x200B), 0x202F, 0x205F, 0x3000)},
    **{chr(c): "" for c in (0x00AD, 0x200B, 0x200C, 0x200D, 0x2060, 0xFEFF)},
    **{chr(c): "-" for c in (*range(0x2010, 0x2016), 0x2212)},
    **{c: "'" for c in "\u2018\u2019\u201a\u201b\u2032\u2039\u203a"},
    **{c: '"' for c in "\u201c\u201d\u201e\u201f\u2033\u00ab\u00bb"},
    "\u2026": "...", "\u2022": "*", "\u00b7": ".", "\u00d7": "x", "\u20ac": "EUR",
    "Æ": "AE", "æ": "ae", "Þ": "TH", "þ": "th", "ß": "ss", "\u1e9e": "SS", "Ĳ": "IJ",
    "ĳ": "ij", "ŉ": "'n", "Œ": "OE", "œ": "oe", "Ș": "S", "ș": "s", "Ț": "T", "ț": "t",
}

# Base letters by code point from U+00C0 and from U+0100; '?' marks a character that is
# Polish, among the replacements, or no letter (× ÷).
LATIN_1 = "AAAAAA?CEEEEIIIIDNO?OOO?OUUUUY??aaaaaa?ceeeeiiiidno?ooo?ouuuuy?y"
LATIN_A = ("AaAa????CcCcCcDdDdEeEeEe??EeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlL"
           "l????NnNn?NnOoOoOo??RrRrRr??SsSsSsTtTtTtUuUuUuUuUuUuWwYyY????Zzs")
assert len(LATIN_1) == 0x40 and len(LATIN_A) == 0x80

# A combining mark after a base letter that makes a Polish letter with it.
COMPOSITIONS = {
    ("a", "\u0328"): "ą", ("e", "\u0328"): "ę", ("A", "\u0328"): "Ą", ("E", "\u0328"): "Ę",
    ("c", "\u0301"): "ć", ("n", "\u0301"): "ń", ("o", "\u0301"): "ó", ("s", "\u0301"): "ś",
    ("z", "\u0301"): "ź", ("C", "\u0301"): "Ć", ("N", "\u0301"): "Ń", ("O", "\u0301"): "Ó",
    ("S", "\u0301"): "Ś", ("Z", "\u0301"): "Ź", ("z", "\u0307"): "ż", ("Z", "\u0307"): "Ż",
}


def _plain(character: str) -> Optional[str]:
    """The ASCII a character becomes; None when it is refused."""
    if character in REPLACEMENTS:
        return REPLACEMENTS[character]
    code = ord(character)
    for first, table in ((0xC0, LATIN_1), (0x100, LATIN_A)):
        if first <= code < first + len(table) and table[code - first] != "?":
            return table[code - first]
    return None


def _describe(character: str) -> str:
    code = f"U+{ord(character):04X}"
    if ord(character) < 0x20 or 0x7F <= ord(character) <= 0x9F:
        return "the control character " + code
    return f"the character '{character}' ({code})"


def printed_text(text: str, where: str = "text") -> str:
    """The text as the printer will print it; InvalidArgument names ``where`` and the first
    character it cannot print."""
    if not isinstance(text, str):
        raise InvalidArgument(f"{where}: must be a str, not {type(text).__name__}")
    out: list[str] = []
    previous = ""  # the last character given, while it stands as it came
    for character in text:
        if " " <= character <= "~" or character in POLISH:
            out.append(character)
            previous = character if character not in POLISH else ""
            continue
        if "\u0300" <= character < "\u0370":  # a combining mark: part of the letter before it
            letter = COMPOSITIONS.get((previous, character))
            if letter is not None:
                out[-1] = letter
            previous = ""
            continue
        plain = _plain(character)
        if plain is None:
            raise InvalidArgument(f"{where}: {_describe(character)} cannot be printed")
        out.append(plain)
        previous = ""  # a mark after a replaced letter is dropped: ü + U+0301 stays u
    return "".join(out)


def printer_bytes(text: str, where: str = "text", limit: int | None = None) -> bytes:
    """The bytes the printer receives for ``text``; InvalidArgument when a character cannot
    be printed or the bytes exceed ``limit``."""
    printed = printed_text(text, where)
    data = bytes(POLISH[c] if c in POLISH else ord(c) for c in printed)
    if limit is not None and len(data) > limit:
        raise InvalidArgument(
            f"{where}: {len(data)} characters on the printer, at most {limit}: {printed!r}")
    return data


def decimal(value: Number, where: str, *, decimals: int, int_digits: int = 8,
            zero: bool = False) -> Decimal:
    """``value`` as an exact Decimal of at most ``decimals`` decimals and ``int_digits`` digits
    before the point, above 0 (or also 0 with ``zero``)."""
    if isinstance(value, bool) or not isinstance(value, (Decimal, int, str)):
        raise InvalidArgument(f"{where}: give a Decimal, an int or a str such as \"12.50\", "
                              f"not {type(value).__name__}")
    try:
        number = Decimal(value.strip() if isinstance(value, str) else value)
    except InvalidOperation:
        raise InvalidArgument(f"{where}: {value!r} is no decimal number such as 12.50") from None
    if not number.is_finite():
        raise InvalidArgument(f"{where}: {value!r} is no decimal number such as 12.50")
    limit = Decimal(10) ** int_digits
    if number < 0 or (number == 0 and not zero) or number >= limit:
        lowest = "0" if zero else "above 0"
        raise InvalidArgument(f"{where}: {value} must be {lowest} and below {limit}")
    step = Decimal(1).scaleb(-decimals)
    if number != number.quantize(step, rounding=ROUND_HALF_UP):
        raise InvalidArgument(f"{where}: {value} has more than {decimals} decimals")
    return number.quantize(step)


def round_grosz(value: Decimal) -> Decimal:
    """Half up to the grosz, as the printer rounds a line's value."""
    return value.quantize(Decimal("0.01"), rounding=ROUND_HALF_UP)


def vat_letter(value: str, where: str) -> str:
    if not isinstance(value, str) or len(value) != 1 or not "A" <= value.upper() <= "G":
        raise InvalidArgument(f"{where}: {value!r} is no VAT letter A to G")
    return value.upper()


# The printer's limits, in printed bytes and digits:
#
#   sale lines      1 to 80 (what the receipt's header can announce)
#   name            1 to 40 bytes
#   quantity        above 0, at most 99999.999
#   price           above 0, at most 999999.99 (six digits before the point)
#   line value      quantity x price, rounded half up: above 0, at most 999999.99
#   VAT letter      A-G, and defined at the printer (a rate of at most 100.00)
#   total, cash     at most 99999999.99 (eight digits)
#   payment forms   at most 8; form 1-5, name at most 16 bytes, amount at most 99999999.99
#   footer          at most 3 lines of 40 bytes
NAME_BYTES = 40
FORM_NAME_BYTES = 16
FOOTER_BYTES = 40
FOOTER_LINES = 3
MAX_LINES = 80
MAX_FORMS = 8
MAX_LINE_VALUE = Decimal("999999.99")
MAX_SHORT_END_DISCOUNT = Decimal("99.99")  # the cash-only end takes 2 + 2 digits


def amount_text(value: Decimal) -> str:
    """A decimal as the printer reads it: no exponent, no needless zeros after the point."""
    return format(value.normalize(), "f")


@dataclass(frozen=True)
class PreparedLine:
    name: bytes
    quantity: str
    vat: str
    price: str
    gross: str
    discount_kind: int
    discount: str
    value: Decimal  # after the line's discount


@dataclass(frozen=True)
class PreparedReceipt:
    """A receipt checked and converted, ready to send: every text in printer bytes, every
    amount as text, and what the printer will compute from them."""

    lines: tuple[PreparedLine, ...]
    total: Decimal  # the sum of the lines' values
    discount_kind: int
    discount: str
    due: Decimal  # the total after the receipt's discount
    forms: tuple[tuple[int, bytes, str], ...]
    cash: Decimal  # handed over in cash
    change: Decimal
    footer: tuple[bytes, ...]

    @property
    def needs_extended_end(self) -> bool:
        """Payment forms, or a receipt discount beyond what the cash-only end takes."""
        return bool(self.forms) or (self.discount_kind != 0 and
                                    Decimal(self.discount) > MAX_SHORT_END_DISCOUNT)


def adjustment(discount: Optional[Discount], value: Decimal, where: str) -> tuple[int, str,
                                                                                   Decimal]:
    """The discount's kind, its amount as sent, and the change it makes to ``value``."""
    if discount is None:
        return 0, "0", Decimal(0)
    if not isinstance(discount, Discount):
        raise InvalidArgument(f"{where}: give a Discount, not {type(discount).__name__}")
    if discount.percent:
        amount = decimal(discount.value, where, decimals=2, int_digits=3)
        delta = round_grosz(value * amount / 100)
    else:
        amount = decimal(discount.value, where, decimals=2)
        delta = amount
    if not discount.markup:
        delta = -delta
    if value + delta < 0:
        raise InvalidArgument(f"{where}: takes off more than the value {value}")
    return discount.kind, amount_text(amount), delta


def prepare_line(line: Line, where: str, rates: Mapping[str, Optional[Decimal]]) -> PreparedLine:
    if not isinstance(line, Line):
        raise InvalidArgument(f"{where}: give a Line, not {type(line).__name__}")
    name = printer_bytes(line.name, where + ".name", NAME_BYTES)
    if not name:
        raise InvalidArgument(f"{where}.name: is empty")
    quantity = decimal(line.quantity, where + ".quantity", decimals=3, int_digits=5)
    price = decimal(line.price, where + ".price", decimals=2, int_digits=6)
    letter = vat_letter(line.vat, where + ".vat")
    if rates and rates.get(letter) is None:
        defined = ", ".join(k for k, v in rates.items() if v is not None) or "none"
        raise InvalidArgument(f"{where}.vat: the printer has no rate for {letter} "
                              f"(defined: {defined})")
    gross = round_grosz(quantity * price)
    if gross > MAX_LINE_VALUE:
        raise InvalidArgument(f"{where}: the value {gross} is above {MAX_LINE_VALUE}")
    if gross == 0:
        raise InvalidArgument(f"{where}: quantity x price rounds to 0.00")
    kind, amount, delta = adjustment(line.discount, gross, where + ".discount")
    return PreparedLine(name, amount_text(quantity), letter, str(price), str(gross), kind,
                        amount, gross + delta)


def prepare_receipt(lines: Iterable[Line], payments: Iterable[Payment], cash: Optional[Number],
                    discount: Optional[Discount], footer: Iterable[str],
                    rates: Mapping[str, Optional[Decimal]]) -> PreparedReceipt:
    """Checks a whole receipt by the printer's rules; ``rates`` are the printer's VAT rates by
    letter (None: not defined; empty: not known, not checked)."""
    for label, items in (("lines", lines), ("payments", payments), ("footer", footer)):
        if isinstance(items, (str, bytes)):
            raise InvalidArgument(f"{label}: give a list, not a {type(items).__name__}")
    sale_lines, payments, footer = list(lines), list(payments), list(footer)
    if not 1 <= len(sale_lines) <= MAX_LINES:
        raise InvalidArgument(f"lines: give 1 to {MAX_LINES} lines")
    prepared = tuple(prepare_line(line, f"lines[{i}]", rates)
                     for i, line in enumerate(sale_lines))
    total = sum((line.value for line in prepared), Decimal(0))
    kind, amount, delta = adjustment(discount, total, "discount")
    due = total + delta
    if due >= Decimal(10) ** 8:
        raise InvalidArgument(f"the total {due} is above 99999999.99")
    if len(payments) > MAX_FORMS:
        raise InvalidArgument(f"payments: at most {MAX_FORMS}")
    forms = []
    for i, payment in enumerate(payments):
        where = f"payments[{i}]"
        if not isinstance(payment, Payment):
            raise InvalidArgument(f"{where}: give a Payment, not {type(payment).__name__}")
        if isinstance(payment.form, bool) or payment.form not in range(1, 6):
            raise InvalidArgument(f"{where}.form: {payment.form!r} is no form type 1 to 5")
        name = printer_bytes(payment.name, where + ".name", FORM_NAME_BYTES)
        value = decimal(payment.amount, where + ".amount", decimals=2)
        forms.append((payment.form, name, value))
    other = sum((value for _, _, value in forms), Decimal(0))
    if other > due:
        raise InvalidArgument(f"payments: {other} is more than the total {due}; change comes "
                              "only out of cash")
    if cash is None:
        handed = due - other
    else:
        handed = decimal(cash, "cash", decimals=2, zero=True)
        if handed + other < due:
            raise InvalidArgument(f"cash: {handed} and the payments fall short of {due}")
    if len(footer) > FOOTER_LINES:
        raise InvalidArgument(f"footer: give at most {FOOTER_LINES} lines")
    footer_bytes = tuple(printer_bytes(text, f"footer[{i}]", FOOTER_BYTES)
                         for i, text in enumerate(footer))
    return PreparedReceipt(prepared, total, kind, amount, due,
                           tuple((f, n, str(v)) for f, n, v in forms), handed,
                           handed + other - due, footer_bytes)
