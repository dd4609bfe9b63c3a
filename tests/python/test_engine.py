"""The package over the engine: the rules and the texts come from it, with or without a
printer; the traffic through it is logged; the library is found where the README says."""

from __future__ import annotations

import logging
import os
import re
import subprocess
import sys
from decimal import Decimal

import pytest
from conftest import SOURCE

import paragon
from paragon import (Deposit, Discount, DiscountKind, InvalidArgument, Line, Payment,
                     PaymentForm, Printer, check_receipt, printed_text)

D = Decimal


@pytest.mark.parametrize("text, printed", [
    ("Zażółć gęślą jaźń ZAŻÓŁĆ", "Zażółć gęślą jaźń ZAŻÓŁĆ"),
    ("Kid’s „cola” «XL» – 0,5 l…", "Kid's \"cola\" \"XL\" - 0,5 l..."),
    ("Müller Straße Ze\u0328by", "Muller Strasse Zęby"),
    ("Kro\u00adnika\u200b", "Kronika"),
])
def test_texts_as_the_engine_prints_them(text: str, printed: str) -> None:
    assert printed_text(text) == printed


@pytest.mark.parametrize("receipt, field", [
    ({"lines": [Line("Kawa ☕", 1, 1, "A")]}, "lines[0].name"),
    ({"lines": [Line("…" * 14, 1, 1, "A")]}, "lines[0].name"),  # 42 characters as printed
    ({"lines": [Line("X", D("3"), D("999999.99"), "A")]}, "lines[0]"),
    ({"lines": [Line("X", 1, D("4.505"), "A")]}, "lines[0].price"),
    ({"lines": [Line("X", 1, 1, "A")], "payments": [Payment(PaymentForm.CARD, "K", 2)]},
     "payments"),
    ({"lines": [Line("X", 1, 1, "A")], "deposits": [Deposit(2, returned=True)]}, "deposits"),
    ({"lines": [Line("X", 1, 1, "A")], "discount": Discount(1, DiscountKind.AMOUNT_OFF)},
     "discount"),
    ({"lines": [Line("X", 1, 1, "A")], "footer": "Dziękujemy"}, "footer"),
])
def test_the_engine_refuses_what_breaks_a_rule_without_a_printer(receipt, field) -> None:
    lines = receipt.pop("lines")
    with pytest.raises(InvalidArgument) as raised:
        check_receipt(lines, **receipt)
    assert raised.value.field == field, raised.value


def test_a_check_says_how_the_receipt_will_print() -> None:
    checked = check_receipt([Line("Masło", D("0.25"), D("29.90"), "B"),
                             Line("Woda – 1 l", 2, "1.99", "A")],
                            deposits=[Deposit(D("0.50"), number="B1")], footer=["Dzięki…"])
    assert (checked.total, checked.due) == (D("11.46"), D("11.96"))
    assert checked.vat_totals == {"A": D("3.98"), "B": D("7.48")}
    assert checked.printed["lines"] == ["Masło", "Woda - 1 l"]
    assert checked.printed["footer"] == ["Dzięki..."]


def test_a_check_against_the_printer_uses_its_rates(vprinter, printer: Printer) -> None:
    assert printer.check([Line("Chleb", 1, "4.50", "C")]).total == D("4.50")
    with pytest.raises(InvalidArgument, match="no rate for D"):
        printer.check([Line("Chleb", 1, "4.50", "D")])
    assert vprinter.paper() == ""


def test_a_receipt_as_a_mapping_takes_no_other_fields() -> None:
    with pytest.raises(InvalidArgument, match="give no others"):
        check_receipt({"lines": []}, cash=D("1"))


def test_the_traffic_with_the_engine_is_logged(vprinter, printer: Printer, caplog) -> None:
    with caplog.at_level(logging.DEBUG, logger="paragon"):
        printer.receipt([Line("Chleb", 1, D("4.50"), "A")], cash=D("5"))
    said = [r.getMessage() for r in caplog.records if r.name == "paragon"]
    assert any(m.startswith("run: ") and '"cash": "5"' in m and '"price": "4.50"' in m
               for m in said), said
    assert any(m.startswith('run reply: {"ok":true') and '"change":"0.50"' in m for m in said)


def test_the_version_and_the_library() -> None:
    assert re.fullmatch(r"\d+\.\d+\.\d+", paragon.library_version())
    assert os.path.samefile(paragon.library_path(), os.environ["PARAGON_POS_LIBRARY"])


PROGRAM = """
import sys
import paragon
try:
    paragon.Printer("/dev/null")
except paragon.LibraryNotFound as error:
    print(error)
else:
    print("loaded")
"""


def test_a_library_that_cannot_be_loaded_is_named() -> None:
    environment = dict(os.environ, PARAGON_POS_LIBRARY="/nonexistent/libparagon-pos.so",
                       PYTHONPATH=str(SOURCE / "python"))
    run = subprocess.run([sys.executable, "-c", PROGRAM], env=environment, capture_output=True,
                         text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    assert "/nonexistent/libparagon-pos.so" in run.stdout
    assert "PARAGON_POS_LIBRARY" in run.stdout
