"""The table of receipts at the edge of every limit and one past it (tests/receipts/limits.json)
through the Python package: the same rows accepted and refused, naming the same field, as the
command-line tool, the agent and the engine's C interface; a refused row leaves nothing on the
paper roll."""

from __future__ import annotations

from decimal import Decimal

import pytest

import receipt_table  # tests/tools, on the path from conftest
from paragon import InvalidArgument, Printer, check_receipt

TABLE = receipt_table.rows()


@pytest.mark.parametrize("row", TABLE, ids=[row.name for row in TABLE])
def test_checked_without_a_printer(row: receipt_table.Row) -> None:
    expected = row.expected(printer_known=False)
    if expected is None:
        check_receipt(row.receipt)
        return
    with pytest.raises(InvalidArgument) as raised:
        check_receipt(row.receipt)
    assert raised.value.field == expected, raised.value


def test_refused_rows_leave_nothing_and_the_edges_print(vprinter) -> None:
    with Printer(vprinter.port) as printer:
        for row in receipt_table.refused(TABLE):
            with pytest.raises(InvalidArgument) as raised:
                printer.receipt(row.receipt)
            assert raised.value.field == row.field, (row.name, raised.value)
            assert raised.value.outcome == "not_printed"
        assert vprinter.paper() == "", "nothing printed, nothing cancelled"
        samples = receipt_table.samples(TABLE)
        for row in samples:
            result = printer.receipt(row.receipt)
            if row.vat_totals:
                expected = {letter: Decimal(amount) for letter, amount in row.vat_totals.items()}
                assert dict(result.vat_totals) == expected, row.name
    printed = receipt_table.receipts_on(vprinter.paper())
    assert len(printed) == len(samples)
    assert receipt_table.receipts_on(vprinter.paper(), cancelled=True) == []
