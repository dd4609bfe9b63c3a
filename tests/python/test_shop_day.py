"""A whole day at a shop through the package, counted on the virtual printer's paper roll; and
the older printer's receipt."""

from __future__ import annotations

import re
from datetime import date, datetime, timedelta
from decimal import Decimal

import pytest
from conftest import VirtualPrinter

from paragon import Discount, InvalidArgument, Line, Payment, Printer

D = Decimal


def receipt_number(document: str) -> int:
    found = re.search(r"nr (\d{4})", document)
    assert found, document
    return int(found.group(1))


def test_a_shop_day(vprinter, printer: Printer) -> None:
    morning = printer.status()
    assert morning.ready and morning.conditions == ()
    assert morning.generation == "newer" and morning.receipt_open is False

    opening = datetime(2031, 2, 3, 8, 30, 0)
    printer.set_clock(opening)
    assert timedelta(0) <= printer.clock() - opening < timedelta(minutes=1)

    printer.set_vat_rates([D("23"), D("8"), D("5"), D("0")])
    assert printer.vat_rates() == {"A": D("23.00"), "B": D("8.00"), "C": D("5.00"),
                                   "D": D("0.00"), "E": None, "F": None, "G": None}

    printer.set_header("Sklep „Pod Lipą”\nul. Długa 1")
    printer.cash_in(D("100.00"))

    first = printer.receipt([Line("Chleb żytni", 1, D("4.50"), "B"),
                             Line("Śledź w oleju", 2, D("3.20"), "A")], cash=D("20"))
    assert (first.total, first.change) == (D("10.90"), D("9.10"))

    second = printer.receipt(
        [Line("Masło ekstra", D("0.25"), D("29.90"), "B", Discount(D("10"), percent=True)),
         Line("Kid’s cola – 0,5 l", 3, D("2.99"), "A")],
        payments=[Payment(2, "Karta płatnicza", D("10.00"))], footer=["Dziękujemy!"])
    # 0.25 x 29.90 = 7.475 -> 7.48, less 10 % (0.75) = 6.73; 3 x 2.99 = 8.97
    assert (second.total, second.change) == (D("15.70"), D("0.00"))

    third = printer.receipt([Line("Żurek", 1, D("12.00"), "C")],
                            discount=Discount(D("2.00")), cash=D("50"))
    assert (third.total, third.change) == (D("10.00"), D("40.00"))

    printer.cash_out(D("30.50"))
    evening = printer.status()
    # 100 in, 10.90 and 5.70 and 10.00 in cash, 30.50 out
    assert evening.drawer == D("96.10")
    assert evening.day_totals["A"] == D("15.37") and evening.day_totals["C"] == D("10.00")
    assert evening.last_receipt == third.number

    printer.cash_report()
    printer.daily_report()
    printer.periodic_report(date(2031, 2, 1), date(2031, 2, 28))
    assert printer.status().ready

    receipts = vprinter.receipts()
    assert [receipt_number(r) for r in receipts] == [first.number, second.number, third.number]
    assert vprinter.cancelled() == []
    assert 'Sklep "Pod Lipą"' in receipts[0] and "ul. Długa 1" in receipts[0]
    assert "Chleb żytni" in receipts[0] and "Śledź w oleju" in receipts[0]
    assert "Reszta" in receipts[0] and "9.10" in receipts[0]
    # Typographic characters as plain ones, Polish letters as they are.
    assert "Kid's cola - 0,5 l" in receipts[1] and "Karta płatnicza" in receipts[1]
    assert "Dziękujemy!" in receipts[1]
    assert "Rabat" in receipts[2]
    report = [d for d in vprinter.documents() if "RAPORT FISKALNY DOBOWY" in d]
    assert len(report) == 1
    assert re.search(r"Paragony +3\n", report[0]) and re.search(r"anulowane +0\n", report[0])
    assert re.search(r"Wpłaty do kasy +100.00", report[0])
    assert re.search(r"Wypłaty z kasy +30.50", report[0])
    cash = [d for d in vprinter.documents() if "RAPORT KASOWY" in d]
    assert len(cash) == 1 and re.search(r"Gotówka w kasie +96.10", cash[0])
    periodic = [d for d in vprinter.documents() if "RAPORT FISKALNY OKRESOWY" in d]
    assert len(periodic) == 1 and re.search(r"Paragony +3\n", periodic[0])


def test_the_older_printer() -> None:
    device = VirtualPrinter("--generation", "old")
    try:
        with Printer(device.port) as printer:
            state = printer.status()
            assert state.ready and state.generation == "older"
            assert printer.vat_rates() == {"A": D("22.00"), "B": D("7.00"), "C": D("0.00")}
            result = printer.receipt([Line("Bułka", 4, D("0.60"), "B")], cash=D("5"))
            assert (result.total, result.change) == (D("2.40"), D("2.60"))
            with pytest.raises(InvalidArgument, match="older printer takes no payment forms"):
                printer.receipt([Line("Bułka", 1, D("0.60"), "B")],
                                payments=[Payment(2, "Karta", D("0.60"))])
        receipts = device.receipts()
        assert len(receipts) == 1 and "Bułka" in receipts[0]
        assert f"nr {result.number:04d}" in receipts[0]
    finally:
        device.close()
