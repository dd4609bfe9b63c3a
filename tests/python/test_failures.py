"""Each exception from its real cause on the line, and what the printer and its paper roll are
left with."""

from __future__ import annotations

import threading
import time
from decimal import Decimal
from typing import Any

import pytest
from conftest import DEADLINE, VirtualPrinter, written

from paragon import (Discount, DiscountKind, InvalidArgument, Line, NoAnswer, OutcomeUnknown,
                     PaperOut, PortError, Printer, PrinterNotReady, PrinterRefused)

BREAD = [Line("Chleb", 1, Decimal("4.50"), "A"), Line("Sól", 2, Decimal("1.20"), "B")]


def test_a_missing_port_says_so_and_leaves_no_printer_open(vprinter) -> None:
    with pytest.raises(PortError, match="/nonexistent/port.*no such device") as raised:
        Printer("/nonexistent/port")
    assert raised.value.kind == "port"
    with Printer(vprinter.port) as printer:  # the failed one holds nothing
        assert printer.status().ready


def test_one_printer_per_process(vprinter) -> None:
    with Printer(vprinter.port) as first:
        with pytest.raises(PortError, match="open in this process already"):
            Printer(vprinter.port)
        assert first.status().ready
    with Printer(vprinter.port) as again:
        assert again.status().ready
    with pytest.raises(PortError, match="closed"):
        again.status()
    Printer(vprinter.port)  # dropped without close(): it must not keep the port
    with Printer(vprinter.port) as last:
        assert last.status().ready


def test_a_silent_printer_is_offline_and_refuses_the_receipt_unsent(vprinter, printer) -> None:
    vprinter.console("silence 2")
    state = printer.status()
    assert (state.ready, state.conditions, state.fiscal) == (False, ("offline",), None)
    with pytest.raises(NoAnswer) as raised:
        printer.receipt(BREAD)
    assert (raised.value.kind, raised.value.outcome) == ("no_answer", "not_printed")
    assert printer.status().ready
    assert vprinter.paper() == ""


def test_the_timeout_waits_for_a_slow_printer(vprinter) -> None:
    vprinter.console("delay 1 8000")  # past the 7 s the driver waits for a first byte
    with Printer(vprinter.port, timeout=5) as printer:
        assert printer.clock().year == 2031


def test_a_refused_line_cancels_the_receipt(vprinter, printer) -> None:
    vprinter.console("fail $l 17")
    with pytest.raises(PrinterRefused, match="the receipt was cancelled") as raised:
        printer.receipt(BREAD)
    error = raised.value
    assert error.printer_error == ("$l", 17, "Błędne oznaczenie ilości")
    assert (error.kind, error.outcome, error.receipt_open) == ("refused", "not_printed", False)
    assert len(vprinter.cancelled()) == 1 and vprinter.receipts() == []
    vprinter.console("unfail $l")
    printer.receipt(BREAD)
    assert len(vprinter.receipts()) == 1


def test_a_receipt_that_cannot_be_cancelled_is_recovered(vprinter, printer) -> None:
    vprinter.console("fail $e 9")  # the end and the cancel alike
    with pytest.raises(PrinterRefused, match="error 9: Błąd operacji I/O") as raised:
        printer.receipt(BREAD)
    assert raised.value.receipt_open and raised.value.outcome == "not_printed"
    state = printer.status()
    assert not state.ready and "receipt_open" in state.conditions
    with pytest.raises(PrinterNotReady, match="receipt_open") as refused:
        printer.receipt(BREAD)
    assert refused.value.kind == "not_ready" and refused.value.receipt_open
    vprinter.console("unfail $e")
    recovered = printer.recover()
    assert recovered.cancelled and recovered.status.ready
    assert printer.cancel_receipt() is False
    assert len(vprinter.cancelled()) == 1 and vprinter.receipts() == []


def test_paper_out_stops_the_job_before_it_opens(vprinter, printer) -> None:
    vprinter.console("paperout 0")
    state = printer.status()
    assert state.printer is not None and state.printer.paper_out
    assert not state.ready and "paper_out" in state.conditions
    for job in (lambda: printer.receipt(BREAD), lambda: printer.cash_in(Decimal("10"))):
        with pytest.raises(PaperOut, match="put in a new roll") as raised:
            job()
        assert isinstance(raised.value, PrinterNotReady)
        assert raised.value.conditions is not None and "paper_out" in raised.value.conditions
    assert vprinter.paper() == ""
    vprinter.console("refill")
    printer.receipt(BREAD)
    assert len(vprinter.receipts()) == 1 and vprinter.cancelled() == []


def test_paper_out_after_the_third_line_names_the_paper(vprinter) -> None:
    # The paper runs out after the third sale line: the other lines still go in, the end and its
    # cancel are refused, and the receipt stays open.
    vprinter.console("paperout 3 $l")
    with Printer(vprinter.port, log=vprinter.log) as printer:
        with pytest.raises(PaperOut) as raised:
            printer.receipt([Line(f"Towar {i}", 1, "1.00", "A") for i in range(8)])
        error: Any = raised.value
        assert error.outcome == "not_printed" and "put in a new roll" in str(error)
        assert b"$e" in written(vprinter.log)  # the end was sent, and refused
        assert vprinter.receipts() == []
        vprinter.console("refill")
        # The receipt the printer could not cancel without paper is cancelled first.
        printer.receipt(BREAD)
    assert len(vprinter.receipts()) == 1 and "Chleb" in vprinter.receipts()[0]


def test_a_lost_answer_to_the_end_is_settled_by_the_counter(vprinter, printer) -> None:
    vprinter.console("noanswer $e")  # carried out, its answer lost
    result = printer.receipt(BREAD)
    assert result.total == Decimal("6.90")
    receipts = vprinter.receipts()
    assert len(receipts) == 1 and result.number is not None
    assert f"nr {result.number:04d}" in receipts[0]


def test_an_end_whose_outcome_cannot_be_read_is_unknown(vprinter) -> None:
    with Printer(vprinter.port, log=vprinter.log) as printer:
        vprinter.console("noanswer $e")  # carried out; then the printer goes while it is awaited
        done: list[BaseException] = []

        def sell() -> None:
            try:
                printer.receipt(BREAD)
            except BaseException as error:
                done.append(error)

        seller = threading.Thread(target=sell)
        seller.start()
        # Printed, its answer never sent: the printer goes before the engine can ask it.
        deadline = time.monotonic() + DEADLINE
        while not vprinter.receipts():
            assert time.monotonic() < deadline, "the receipt did not print"
            time.sleep(0.01)
        vprinter.kill()
        seller.join()
        assert len(done) == 1 and isinstance(done[0], OutcomeUnknown), done
        error: Any = done[0]
        assert error.outcome == "unknown" and error.settle_later
        assert len(vprinter.receipts()) == 1  # it did print: the paper tells


@pytest.mark.parametrize("error_mode", ["0", "3"])
def test_a_printer_refusal_outside_a_receipt(error_mode) -> None:
    # In error mode 0 the printer does not say why; the engine asks for mode 3 first.
    with VirtualPrinter("--error-mode", error_mode) as device:
        with Printer(device.port) as printer:
            with pytest.raises(PrinterRefused, match=r"cash_out: the printer refused #\w with "
                                                     r"error 32: Wartość po odjęciu") as raised:
                printer.cash_out(Decimal("1000"))
            assert raised.value.printer_error is not None
            assert raised.value.printer_error.number == 32
            with pytest.raises(PrinterRefused, match=r"setting the VAT rates: .* error 11: "):
                printer.set_vat_rates([Decimal("23"), Decimal("23")])  # one rate twice


def test_what_breaks_a_rule_is_refused_before_anything_is_sent(vprinter) -> None:
    printer = Printer(vprinter.port, log=vprinter.log)
    # The total past its ten characters, though every line is within its own limit.
    with pytest.raises(InvalidArgument, match=r"at most 9999999\.99") as raised:
        printer.receipt([Line(f"Towar {i}", 1, Decimal("999999.99"), "A") for i in range(11)])
    assert raised.value.field == "lines"
    assert isinstance(raised.value, ValueError) and raised.value.outcome == "not_printed"
    # A 100 % discount would leave a receipt of 0.00.
    with pytest.raises(InvalidArgument) as raised:
        printer.receipt([Line("Chleb", 1, Decimal("4.50"), "A",
                              Discount(100, DiscountKind.PERCENT_OFF))])
    assert raised.value.field == "lines[0].discount.percent"
    with pytest.raises(InvalidArgument, match=r"U\+2615\) cannot be printed") as raised:
        printer.receipt([BREAD[0], Line("Kawa ☕", 1, Decimal("3.00"), "A")])
    assert raised.value.field == "lines[1].name"
    # A float never reaches the engine: its binary fraction has rounded already.
    for receipt in (lambda: printer.receipt([Line("Chleb", 1, 4.5, "A")]),  # type: ignore
                    lambda: printer.receipt(BREAD, cash=20.0)):  # type: ignore
        with pytest.raises(InvalidArgument, match="not the float"):
            receipt()
    assert printer.status().ready  # nothing was opened
    printer.close()
    assert vprinter.paper() == "" and b"$h" not in written(vprinter.log)
