"""A whole day at a shop through the package, counted on the virtual printer's paper roll; and
the older printer's receipt."""

from __future__ import annotations

import json
import re
from datetime import date, datetime, timedelta
from decimal import Decimal

import pytest
from conftest import SOURCE, VirtualPrinter

from paragon import (Cashier, Deposit, Discount, DiscountKind, InvalidArgument, Line, Payment,
                     PaymentForm, Printer)

D = Decimal


def receipt_number(document: str) -> int:
    found = re.search(r"nr (\d{4})", document)
    assert found, document
    return int(found.group(1))


def test_a_shop_day(vprinter, printer: Printer) -> None:
    morning = printer.status()
    assert morning.ready and morning.conditions == ()
    assert morning.fiscal is not None and morning.fiscal.generation == "newer"
    assert morning.cash_register is not None and not morning.cash_register.receipt_open
    assert hash(morning) == hash(printer.status())  # frozen, and equal when nothing changed

    opening = datetime(2031, 2, 3, 8, 30, 0)
    printer.set_clock(opening)
    assert timedelta(0) <= printer.clock() - opening < timedelta(minutes=1)

    # None switches C off; the printer keeps a rate above 100 % for it, read back as None.
    printer.set_vat_rates([D("23"), D("8"), None, D("0")])
    assert printer.vat_rates() == {"A": D("23.00"), "B": D("8.00"), "C": None,
                                   "D": D("0.00"), "E": None, "F": None, "G": None}
    with pytest.raises(InvalidArgument, match=r"the printer has no rate for C") as refused:
        printer.receipt([Line("Żurek", 1, D("12.00"), "C")])
    assert refused.value.field == "lines[0].vat"

    printer.set_header("Sklep „Pod Lipą”\nul. Długa 1")
    opened = printer.cash_in(D("100.00"))
    assert (opened.amount, opened.drawer) == (D("100.00"), D("100.00"))

    first = printer.receipt([Line("Chleb żytni", 1, D("4.50"), "B"),
                             Line("Śledź w oleju", 2, D("3.20"), "A")], cash=D("20"))
    assert (first.total, first.change) == (D("10.90"), D("9.10"))
    assert first.vat_totals == {"A": D("6.40"), "B": D("4.50")}
    assert first.printed_at is not None and first.printed_at - opening < timedelta(minutes=1)

    second = printer.receipt(
        [Line("Masło ekstra", D("0.25"), D("29.90"), "B",
              Discount(D("10"), DiscountKind.PERCENT_OFF)),
         Line("Kid’s cola – 0,5 l", 3, D("2.99"), "A")],
        payments=[Payment(PaymentForm.CARD, "Karta płatnicza", D("10.00"))],
        footer=["Dziękujemy!"])
    # 0.25 x 29.90 = 7.475 -> 7.48, less 10 % (0.75) = 6.73; 3 x 2.99 = 8.97; 5.70 in cash
    assert (second.total, second.change) == (D("15.70"), D("0.00"))
    assert second.vat_totals == {"A": D("8.97"), "B": D("6.73")}

    third = printer.receipt([Line("Żurek", 1, D("12.00"), "D")], discount=Discount(D("2.00")),
                            cash=D("50"))
    assert (third.total, third.change) == (D("10.00"), D("40.00"))

    # Everything the end carries. Woda 5.97 less 15 % (0.90) is 5.07, Chleb 4.49 and 0.30 is
    # 4.79; 9.86 less 1.00 is 8.86, booked as A 4.56 and B 4.30; with the deposits 9.96 is
    # due, and 10.04 comes back from 20.00.
    fourth = printer.receipt(
        [Line("Woda", 3, D("1.99"), "A", Discount(D("15"), DiscountKind.PERCENT_OFF)),
         Line("Chleb", 1, D("4.49"), "B", Discount(D("0.30"), DiscountKind.AMOUNT_ADDED))],
        discount=Discount(D("1.00")), cash=D("20.00"),
        deposits=[Deposit(D("1.50"), number="B1", quantity="3 szt."),
                  Deposit(D("0.40"), number="S2", returned=True)],
        cashier=Cashier("7", "Anna Żak"), code="K1", footer=["Zapraszamy ponownie"])
    assert (fourth.total, fourth.change) == (D("8.86"), D("10.04"))
    assert fourth.vat_totals == {"A": D("4.56"), "B": D("4.30")}

    # The command-line tool's receipt file, as it is.
    with open(SOURCE / "examples" / "receipt.json", encoding="utf-8") as f:
        fifth = printer.receipt(json.load(f))
    # 4.50 + 6.40 + 0.25 x 29.90 (7.475 -> 7.48); change from 20.00
    assert (fifth.total, fifth.change) == (D("18.38"), D("1.62"))

    taken = printer.cash_out(D("30.50"))
    # 100 in; in cash 10.90, 5.70, 10.00, 9.96, 18.38; 30.50 out
    assert taken.drawer == D("124.44")
    evening = printer.status()
    assert evening.fiscal is not None and evening.fiscal.drawer == D("124.44")
    assert evening.fiscal.day_totals["A"] == D("6.40") + D("8.97") + D("4.56") + D("6.40")
    assert evening.fiscal.last_receipt == fifth.number

    assert printer.cash_report().drawer == D("124.44")
    closing = printer.daily_report()
    assert closing.day_total == D("10.90") + D("15.70") + D("10.00") + D("8.86") + D("18.38")
    assert closing.day_totals["D"] == D("10.00")
    printer.periodic_report(date(2031, 2, 1), date(2031, 2, 28))
    assert printer.status().ready

    receipts = vprinter.receipts()
    assert [receipt_number(r) for r in receipts] == [
        r.number for r in (first, second, third, fourth, fifth)]
    assert vprinter.cancelled() == []
    assert 'Sklep "Pod Lipą"' in receipts[0] and "ul. Długa 1" in receipts[0]
    assert "Chleb żytni" in receipts[0] and "Śledź w oleju" in receipts[0]
    # Typographic characters as plain ones, Polish letters as they are.
    assert "Kid's cola - 0,5 l" in receipts[1] and "Karta płatnicza" in receipts[1]
    assert "Dziękujemy!" in receipts[1]
    assert "Rabat" in receipts[2]
    for printed in ("B1", "3 szt.", "S2", "Anna Żak", "K1", "Zapraszamy ponownie", "10.04"):
        assert printed in receipts[3], printed
    assert "Ser gouda" in receipts[4]
    report = [d for d in vprinter.documents() if "RAPORT FISKALNY DOBOWY" in d]
    assert len(report) == 1
    assert re.search(r"Paragony +5\n", report[0]) and re.search(r"anulowane +0\n", report[0])
    periodic = [d for d in vprinter.documents() if "RAPORT FISKALNY OKRESOWY" in d]
    assert len(periodic) == 1 and re.search(r"Paragony +5\n", periodic[0])


def test_the_older_printer() -> None:
    with VirtualPrinter("--generation", "old") as device:
        with Printer(device.port) as printer:
            state = printer.status()
            assert state.ready and state.fiscal is not None
            assert state.fiscal.generation == "older"
            assert printer.vat_rates() == {"A": D("22.00"), "B": D("7.00"), "C": D("0.00")}
            result = printer.receipt([Line("Bułka", 4, D("0.60"), "B")], cash=D("5"))
            assert (result.total, result.change) == (D("2.40"), D("2.60"))
            with pytest.raises(InvalidArgument, match="older generation") as refused:
                printer.receipt([Line("Bułka", 1, D("0.60"), "B")],
                                payments=[Payment(PaymentForm.CARD, "Karta", D("0.60"))])
            assert refused.value.field == "payments"
        receipts = device.receipts()
        assert len(receipts) == 1 and "Bułka" in receipts[0]
        assert result.number is not None and f"nr {result.number:04d}" in receipts[0]
