"""The table of receipts at the edge of every limit and one past it (tests/receipts/limits.json),
as every front end's test reads it: the command-line tool's, the agent's, the C interface's and
the Python package's. Each front end must accept and refuse the same rows, naming the same
field, and leave nothing on the paper roll for a refused one."""

import copy
import json
import os
from typing import Any, List, NamedTuple, Optional

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "receipts",
                     "limits.json")


class Row(NamedTuple):
    name: str
    receipt: Any  # the receipt as a front end takes it (JSON-ready)
    field: Optional[str]  # the field the refusal names; None: accepted
    needs_printer: bool  # refused only where the printer's VAT rates are known
    sample: bool  # one of the few rows every front end prints
    vat_totals: Optional[dict]  # what it adds to the day's totals by letter, where the row says

    def expected(self, printer_known: bool) -> Optional[str]:
        """The field refused where the printer's rates are known or not; None: accepted."""
        return self.field if printer_known or not self.needs_printer else None


def expand(value: Any) -> Any:
    """The table's shorthand undone: in an array, an object with "times": N is N copies of it."""
    if isinstance(value, dict):
        return {key: expand(item) for key, item in value.items()}
    if isinstance(value, list):
        out = []
        for item in value:
            if isinstance(item, dict) and "times" in item:
                one = {key: item_value for key, item_value in item.items() if key != "times"}
                out.extend(expand(copy.deepcopy(one)) for _ in range(item["times"]))
            else:
                out.append(expand(item))
        return out
    return value


def rows(path: str = TABLE) -> List[Row]:
    with open(path, encoding="utf-8") as f:
        table = json.load(f)
    out = []
    for row in table["rows"]:
        expect = row["expect"]
        out.append(Row(row["name"], expand(row["receipt"]),
                       None if expect == "accepted" else expect,
                       bool(row.get("needs_printer")), bool(row.get("print")),
                       row.get("vat_totals")))
        if out[-1].field is not None and (out[-1].sample or out[-1].vat_totals):
            raise ValueError("%s: a row to print must be accepted" % row["name"])
    return out


def accepted(table: List[Row]) -> List[Row]:
    """The rows a front end prints where the printer's rates are known."""
    return [row for row in table if row.field is None]


def refused(table: List[Row]) -> List[Row]:
    return [row for row in table if row.field is not None]


def samples(table: List[Row]) -> List[Row]:
    """The accepted rows at the edges that every printing front end prints."""
    return [row for row in table if row.sample]


def receipts_on(paper: str, cancelled: bool = False) -> List[List[str]]:
    """The receipts on the virtual printer's paper roll that were printed (or, with cancelled,
    those cancelled), each as its sale lines' names."""
    receipts = []
    for document in paper.split("~" * 40 + "\n"):
        if "PARAGON FISKALNY" in document and ("PARAGON ANULOWANY" in document) == cancelled:
            lines = document.split("PARAGON FISKALNY\n", 1)[1].split("-" * 40 + "\n")[1]
            receipts.append([line for line in lines.splitlines() if not line.startswith("  ")])
    return receipts
