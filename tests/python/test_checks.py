"""The printer's rules, applied before anything is sent: the text conversion and the limits."""

from __future__ import annotations

import re
from decimal import Decimal

import pytest

from paragon import Discount, InvalidArgument, Line, Payment, printed_text, printer_bytes
from paragon.checks import prepare_receipt

D = Decimal
RATES = {"A": D("23"), "B": D("8"), "C": None}


@pytest.mark.parametrize("text, printed", [
    ("Zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ", "Zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ"),
    ("Mleko\u00a01\u202fl\u3000x", "Mleko 1 l x"),          # no-break and other spaces
    ("Kro\u00adnika\u200b\ufeff", "Kronika"),               # invisible characters dropped
    ("Kid’s „cola” «XL» ‹x›", "Kid's \"cola\" \"XL\" 'x'"),
    ("a–b—c‐d−e", "a-b-c-d-e"),
    ("Ciąg dalszy…", "Ciąg dalszy..."),
    ("2×3 • 5·6 5€", "2x3 * 5.6 5EUR"),
    ("Müller Crème brûlée Ångström Dvořák Ŋa ſ", "Muller Creme brulee Angstrom Dvorak Na s"),
    ("Straße Æbleskiver Øl œuvre Đak þorn ĳs", "Strasse AEbleskiver Ol oeuvre Dak thorn ijs"),
    ("Ze\u0328by z\u0307ur S\u0301wit", "Zęby żur Świt"),     # marks that make Polish letters
    ("u\u0308 ü\u0301 ł\u0328", "u u ł"),                    # other marks are dropped
])
def test_texts_as_printed(text: str, printed: str) -> None:
    assert printed_text(text) == printed


@pytest.mark.parametrize("text, refused", [
    ("Kawa ☕", "the character '☕' (U+2615)"), ("Хлеб", "the character 'Х' (U+0425)"),
    ("a\tb", "the control character U+0009"), ("nul\0", "the control character U+0000"),
    ("\x85", "the control character U+0085"), ("½ ceny", "the character '½' (U+00BD)"),
    ("ﬁlet", "the character 'ﬁ' (U+FB01)"), ("ạ", "the character 'ạ' (U+1EA1)"),
    ("5°", "the character '°' (U+00B0)"),
])
def test_texts_outside_the_code_page_are_refused(text: str, refused: str) -> None:
    with pytest.raises(InvalidArgument, match=f"^name: {re.escape(refused)} cannot be printed$"):
        printed_text(text, "name")


def test_polish_letters_go_in_the_printers_bytes() -> None:
    assert printer_bytes("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ") == bytes.fromhex(
        "868d9192a4a29ea6a7 20 8f95909ca5a398a0a1")
    assert printer_bytes("Łódź") == b"\x9c\xa2d\xa6"


def receipt(lines=None, payments=(), cash=None, discount=None, footer=()):
    return prepare_receipt([Line("Chleb", 1, D("4.50"), "A")] if lines is None else lines,
                           payments, cash, discount, footer, RATES)


def test_limits_count_the_printed_bytes_at_their_edges() -> None:
    assert receipt([Line("x" * 40, 1, 1, "A")]).lines[0].name == b"x" * 40
    assert receipt([Line("ż" * 40, 1, 1, "A")]).lines[0].name == b"\xa7" * 40
    receipt([Line("…" * 13 + "x", 1, 1, "A")])  # 40 bytes
    receipt(payments=[Payment(2, "k" * 16, 1)])
    receipt(footer=["f" * 40] * 3)
    receipt([Line("X", D("99999.999"), D("0.01"), "A")])
    receipt([Line("X", 1, D("999999.99"), "A")])
    receipt([Line("X", 1, 1, "A")] * 80)
    receipt(Line("X", 1, 1, "A") for _ in range(2))  # any iterable of lines


@pytest.mark.parametrize("build, where", [
    (lambda: receipt([Line("x" * 41, 1, 1, "A")]), r"lines\[0\]\.name: 41 characters"),
    (lambda: receipt([Line("…" * 14, 1, 1, "A")]), r"lines\[0\]\.name: 42 characters"),
    (lambda: receipt([Line("", 1, 1, "A")]), r"lines\[0\]\.name: is empty"),
    (lambda: receipt([Line("\u00ad", 1, 1, "A")]), r"lines\[0\]\.name: is empty"),
    (lambda: receipt(payments=[Payment(2, "k" * 17, 1)]), r"payments\[0\]\.name: 17"),
    (lambda: receipt(payments=[Payment(6, "K", 1)]), r"payments\[0\]\.form"),
    (lambda: receipt(payments=[Payment(2, "K", 1)] * 9), "payments: at most 8"),
    (lambda: receipt(footer=["f" * 41]), r"footer\[0\]: 41"),
    (lambda: receipt(footer=["f"] * 4), "footer: give at most 3"),
    (lambda: receipt(footer="Dziękujemy"), "footer: give a list, not a str"),
    (lambda: receipt([Line("X", D("100000"), 1, "A")]), r"lines\[0\]\.quantity"),
    (lambda: receipt([Line("X", D("0.0001"), 1, "A")]), r"lines\[0\]\.quantity"),
    (lambda: receipt([Line("X", 1, D("1000000"), "A")]), r"lines\[0\]\.price"),
    (lambda: receipt([Line("X", 1, D("4.505"), "A")]), r"price: 4.505 has more than 2"),
    (lambda: receipt([Line("X", 1, 4.5, "A")]), r"price: give a Decimal.*not float"),
    (lambda: receipt([Line("X", 1, "4,50", "A")]), r"price: '4,50' is no decimal"),
    (lambda: receipt([Line("X", 1, 0, "A")]), r"price: 0 must be above 0"),
    (lambda: receipt([Line("X", D("3"), D("999999.99"), "A")]), r"lines\[0\]: the value"),
    (lambda: receipt([Line("X", 1, 1, "H")]), r"lines\[0\]\.vat: 'H' is no VAT letter"),
    (lambda: receipt([Line("X", 1, 1, "C")]), r"lines\[0\]\.vat: the printer has no rate"),
    (lambda: receipt([Line("X", 1, 1, "A", Discount(2))]), r"discount: takes off more"),
    (lambda: receipt([Line("X", 1, 1, "A")] * 81), "lines: give 1 to 80"),
    (lambda: receipt([]), "lines: give 1 to 80"),
    (lambda: receipt(cash=D("4.49")), "cash: 4.49 and the payments fall short"),
    (lambda: receipt(payments=[Payment(2, "K", D("4.51"))]), "payments: 4.51 is more"),
    (lambda: receipt(discount=Discount(D("1000"), percent=True, markup=True)),
     "discount: 1000 must be above 0 and below 1000"),
])
def test_what_the_printer_would_refuse_is_refused_first(build, where: str) -> None:
    with pytest.raises(InvalidArgument, match=where):
        build()


def test_amounts_change_and_discounts_as_the_printer_computes_them() -> None:
    prepared = receipt([Line("A", D("0.333"), D("1.50"), "A"),                 # 0.4995 -> 0.50
                        Line("B", 2, D("10.00"), "B", Discount(D("12.5"), percent=True)),
                        Line("C", 1, D("3.00"), "A", Discount(D("0.50"), markup=True))],
                       payments=[Payment(2, "Karta", D("10"))], cash=D("20"),
                       discount=Discount(D("1.00")))
    assert [line.value for line in prepared.lines] == [D("0.50"), D("17.50"), D("3.50")]
    assert [line.discount_kind for line in prepared.lines] == [0, 2, 3]
    assert (prepared.total, prepared.due) == (D("21.50"), D("20.50"))
    assert (prepared.cash, prepared.change) == (D("20.00"), D("9.50"))
    assert prepared.forms == ((2, b"Karta", "10.00"),)
