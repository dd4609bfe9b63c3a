"""The printer-state model (which bits make which conditions, and which of them stop `ready`),
and the exception each library result becomes."""

from __future__ import annotations

from decimal import Decimal

import pytest

from paragon import InvalidArgument, NoAnswer, PortError, ProtocolError
from paragon.printer import classify
from paragon.status import FiscalStatus, combine

IDLE_ENQ = (0, 1, 0, 0)  # bit 2: the last command was accepted
IDLE_DLE = (0, 0, 0)
FISCAL = (1, 0, 0, 0, 3, 0, 0, 0)  # fiscal mode, error mode 3


def fiscal(*changes: tuple[int, int]) -> FiscalStatus:
    status_bytes = list(FISCAL)
    for index, value in changes:
        status_bytes[index] = value
    return FiscalStatus("newer", tuple(status_bytes), {"A": Decimal("23.00")}, 7,
                        {"A": Decimal(0)}, Decimal(0), "VPR1")


@pytest.mark.parametrize("enq, dle, status, conditions, ready", [
    (IDLE_ENQ, IDLE_DLE, fiscal(), (), True),
    (IDLE_ENQ, IDLE_DLE, None, ("offline",), False),
    (IDLE_ENQ, (0, 1, 0), fiscal(), ("paper_out",), False),
    (IDLE_ENQ, IDLE_DLE, fiscal((2, 1)), ("blocking_fault",), False),
    ((1, 1, 0, 0), IDLE_DLE, fiscal(), ("receipt_open",), False),
    (IDLE_ENQ, IDLE_DLE, fiscal((1, 1)), ("receipt_open",), False),
    (IDLE_ENQ, (1, 0, 1), fiscal(), ("printer_bit0", "printer_bit2"), False),
    ((0, 1, 0, 1), IDLE_DLE, fiscal(), ("cash_register_bit0",), False),
    (IDLE_ENQ, IDLE_DLE, fiscal((3, 1)), ("daily_report_due",), True),
    (IDLE_ENQ, IDLE_DLE, fiscal((0, 0)), ("not_fiscal",), True),
    ((0, 1, 1, 0), IDLE_DLE, fiscal(), ("operator_logged_in",), True),
    (IDLE_ENQ, IDLE_DLE, fiscal((6, 1)), ("operator_logged_in",), True),
    ((0, 0, 0, 0), IDLE_DLE, fiscal(), ("last_command_refused",), True),
    ((1, 0, 1, 0), (0, 1, 0), fiscal((3, 1)),
     ("paper_out", "receipt_open", "daily_report_due", "operator_logged_in",
      "last_command_refused"), False),
])
def test_conditions_and_readiness(enq, dle, status, conditions, ready) -> None:
    state = combine(enq, dle, status)
    assert (state.conditions, state.ready) == (conditions, ready)


def test_the_fields_of_the_status_request() -> None:
    state = combine((1, 1, 1, 0), (0, 1, 0), fiscal((5, 18), (7, 2)))
    assert (state.receipt_open, state.paper_out, state.operator_logged_in) == (True, True, True)
    assert (state.error_mode, state.last_error, state.receipt_lines) == (3, 18, 2)
    assert (state.last_receipt, state.serial_number, state.generation) == (7, "VPR1", "newer")
    assert combine(IDLE_ENQ, IDLE_DLE, None).last_receipt is None


@pytest.mark.parametrize("result, kind, meaning", [
    (-20, NoAnswer, "no answer"), (-21, NoAnswer, "no answer"),
    (-6, PortError, "the line has gone away"), (-10, PortError, "the port is not open"),
    (-24, ProtocolError, "checksum is wrong"), (-27, ProtocolError, "did not confirm"),
    (-60, InvalidArgument, "refused the arguments (-60)"), (-99, ProtocolError, "result -99"),
    (-0x10000000 + 2, InvalidArgument, "argument 2 is too long"),          # 0xF0000002
    (-0x20000000 + 1, InvalidArgument, "argument 1 is out of range"),      # 0xE0000001
    (-0x30000000 + 5, InvalidArgument, "argument 5 is no decimal number"),  # 0xD0000005
    (-0x40000000, InvalidArgument, "argument 0 cannot be read"),           # 0xC0000000
])
def test_each_library_result_has_its_exception(result, kind, meaning) -> None:
    found, text = classify(result)
    assert found is kind and meaning in text
