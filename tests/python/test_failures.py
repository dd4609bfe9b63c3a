"""Each exception from its real cause on the line, and what the printer is left with."""

from __future__ import annotations

import os
import re
from decimal import Decimal

import pytest
from conftest import VirtualPrinter

from paragon import (InvalidArgument, Line, NoAnswer, OutcomeUnknown, PortError, Printer,
                     PrinterNotReady, PrinterRefused, TimeoutPolicy)

BREAD = [Line("Chleb", 1, Decimal("4.50"), "A"), Line("Sól", 2, Decimal("1.20"), "B")]


def test_a_missing_port_says_so_and_leaves_no_printer_open(vprinter) -> None:
    with pytest.raises(PortError, match="/nonexistent/port cannot be opened: no such device"):
        Printer("/nonexistent/port")
    with Printer(vprinter.port) as printer:  # the failed one holds nothing
        assert printer.status().ready


def test_one_printer_per_process(vprinter) -> None:
    with Printer(vprinter.port) as first:
        with pytest.raises(PortError, match="one port per process"):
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
    assert not state.ready and "offline" in state.conditions
    with pytest.raises(NoAnswer, match="no answer from the printer") as raised:
        printer.receipt(BREAD)
    assert raised.value.receipt_cancelled is None
    assert printer.status().ready
    assert vprinter.paper() == ""


def test_the_timeout_policy_waits_for_a_slow_printer(vprinter) -> None:
    vprinter.console("delay 1 8000")  # past the 7 s the library waits for a first byte
    with Printer(vprinter.port, timeout_policy=TimeoutPolicy(extra_waits=1)) as printer:
        assert printer.clock().year == 2031


def test_a_refused_line_cancels_the_receipt(vprinter, printer) -> None:
    vprinter.console("fail $l 17")
    with pytest.raises(PrinterRefused) as raised:
        printer.receipt(BREAD)
    error = raised.value
    assert (error.command, error.error_number) == ("$l", 17)
    assert error.error_text == "Błędne oznaczenie ilości"
    assert error.receipt_cancelled is True
    assert str(error) == ("line 1: the printer refused $l with error 17: Błędne oznaczenie "
                          "ilości; the receipt was cancelled")
    assert len(vprinter.cancelled()) == 1 and vprinter.receipts() == []
    vprinter.console("unfail $l")
    printer.receipt(BREAD)
    assert len(vprinter.receipts()) == 1


def test_a_receipt_that_cannot_be_cancelled_says_so(vprinter, printer) -> None:
    vprinter.console("fail $e 9")  # the end and the cancel alike
    with pytest.raises(PrinterRefused, match="error 9: Błąd operacji I/O") as raised:
        printer.receipt(BREAD)
    assert raised.value.receipt_cancelled is False
    assert "may still be open: call cancel_receipt()" in str(raised.value)
    state = printer.status()
    assert not state.ready and "receipt_open" in state.conditions
    with pytest.raises(PrinterNotReady, match="receipt_open; cancel_receipt"):
        printer.receipt(BREAD)
    vprinter.console("unfail $e")
    assert printer.cancel_receipt() is True
    assert printer.cancel_receipt() is False
    assert printer.status().ready
    assert len(vprinter.cancelled()) == 1 and vprinter.receipts() == []


def test_paper_out_stops_the_receipt_before_it_opens(vprinter, printer) -> None:
    vprinter.console("paperout 0")
    state = printer.status()
    assert not state.ready and state.paper_out and "paper_out" in state.conditions
    with pytest.raises(PrinterNotReady, match="paper_out") as raised:
        printer.receipt(BREAD)
    assert raised.value.status.paper_out
    with pytest.raises(PrinterNotReady):
        printer.cash_in(Decimal("10"))
    assert vprinter.paper() == ""
    vprinter.console("refill")
    printer.receipt(BREAD)
    assert len(vprinter.receipts()) == 1 and vprinter.cancelled() == []


def test_a_lost_answer_to_the_end_is_settled_by_the_counter(vprinter, printer) -> None:
    vprinter.console("noanswer $e")  # carried out, its answer lost
    result = printer.receipt(BREAD)
    assert result.total == Decimal("6.90")
    receipts = vprinter.receipts()
    assert len(receipts) == 1 and f"nr {result.number:04d}" in receipts[0]


def test_an_end_whose_outcome_cannot_be_read_is_unknown(vprinter, printer) -> None:
    printer.cash_in(Decimal("1.00"))  # the once-only setup is behind us
    # The end is carried out with its answer lost, and so is the status request after it
    # (frames: the status request, the header, the line, the end, the status request).
    vprinter.console("noanswer $e")
    vprinter.console("noanswer 5")
    with pytest.raises(OutcomeUnknown, match="look at the paper"):
        printer.receipt(BREAD[:1])
    assert len(vprinter.receipts()) == 1  # it did print: the paper tells


@pytest.mark.parametrize("error_mode", ["0", "3"])
def test_a_printer_refusal_outside_a_receipt(error_mode) -> None:
    # In error mode 0 the printer does not say why; the package asks for mode 3 first.
    device = VirtualPrinter("--error-mode", error_mode)
    try:
        with Printer(device.port) as printer:
            with pytest.raises(PrinterRefused, match=r"setting the VAT rates: the printer "
                                                     r"refused \S\S with error 11: "):
                printer.set_vat_rates([Decimal("23"), Decimal("23")])  # one rate twice
            with pytest.raises(PrinterRefused, match=r"cash out: the printer refused #\w with "
                                                     r"error 32: Wartość po odjęciu"):
                printer.cash_out(Decimal("1000"))
    finally:
        device.close()


@pytest.mark.parametrize("name, character", [("Kawa ☕", "U+2615"), ("Ψωμί", "U+03A8"),
                                             ("Chleb\nżytni", "U+000A")])
def test_a_text_outside_the_code_page_is_refused_before_sending(vprinter, printer, name,
                                                                character) -> None:
    where = rf"lines\[1\]\.name: the .*{re.escape(character)}\)? cannot be printed"
    with pytest.raises(InvalidArgument, match=where):
        printer.receipt([BREAD[0], Line(name, 1, Decimal("3.00"), "A")])
    assert vprinter.paper() == ""
    assert printer.status().ready  # nothing was opened


def test_a_vat_letter_without_a_rate_is_refused_before_sending(vprinter, printer) -> None:
    with pytest.raises(InvalidArgument, match=r"lines\[0\]\.vat: the printer has no rate for D"):
        printer.receipt([Line("Chleb", 1, Decimal("4.50"), "D")])
    assert vprinter.paper() == ""


def test_the_traffic_log(vprinter) -> None:
    log = os.path.join(os.path.dirname(vprinter.port), "traffic.log")
    with Printer(vprinter.port, log=log) as printer:
        printer.clock()
    with open(log, encoding="latin-1") as f:
        assert "Written:" in f.read()
