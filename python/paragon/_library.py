"""Finding libparagon and declaring the C functions the package calls, with their records."""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import struct
import sys
from pathlib import Path
from typing import Any, Optional

from .errors import LibraryNotFound

u8 = ctypes.c_uint8
i32 = ctypes.c_int32
text = ctypes.c_char_p


class _Packed(ctypes.Structure):
    _pack_ = 1


class AmountArg(_Packed):
    _fields_ = [("converter", ctypes.c_void_p), ("source", text)]


def amount(value: Optional[str]) -> AmountArg:
    return AmountArg(None, None if value is None else value.encode("ascii"))


class CashRegisterStatus(_Packed):
    _fields_ = [("Bit3", i32), ("Bit2", i32), ("Bit1", i32), ("Bit0", i32)]


class PrinterStatus(_Packed):
    _fields_ = [("Bit2", i32), ("Bit1", i32), ("Bit0", i32)]


class ClockArgs(_Packed):
    _fields_ = [("year", u8), ("month", u8), ("day", u8), ("hour", u8), ("minute", u8),
                ("second", u8), ("shortId", text), ("longId", text)]


class ClockReading(_Packed):
    _fields_ = [("year", u8), ("month", u8), ("day", u8), ("hour", u8), ("minute", u8),
                ("second", u8)]


class PtuArgs(_Packed):
    _fields_ = [("rateCount", u8), ("hasDate", u8), ("year", u8), ("month", u8), ("day", u8),
                ("rates", ctypes.POINTER(AmountArg)), ("shortId", text), ("longId", text)]


class SaleLineArgs(_Packed):
    _fields_ = [("lineNo", u8), ("discountKind", u8), ("name", text), ("quantity", AmountArg),
                ("vatLetter", ctypes.c_char), ("price", AmountArg), ("gross", AmountArg),
                ("discount", AmountArg)]


class ExitArgs(_Packed):
    _fields_ = [("accept", u8), ("param2", u8), ("lineCount", u8), ("param4", u8),
                ("discountKind", u8), ("param6", u8), ("code", text), ("line1", text),
                ("line2", text), ("line3", text), ("payment", AmountArg), ("total", AmountArg),
                ("discount", AmountArg)]


class XEnd1Args(_Packed):
    _fields_ = [("lineCount", u8), ("param2", u8), ("param3", u8), ("param4", u8),
                ("discountKind", u8), ("depositPCount", u8), ("depositMCount", u8),
                ("param8", u8), ("formCount", u8), ("flag10", u8), ("flag11", u8),
                ("formTypes", ctypes.POINTER(u8)), ("shortId", text), ("longId", text),
                ("code", text), ("lines", ctypes.POINTER(text)),
                ("formNames", ctypes.POINTER(text)), ("depositPNumbers", ctypes.POINTER(text)),
                ("depositPQuantities", ctypes.POINTER(AmountArg)),
                ("depositMNumbers", ctypes.POINTER(text)),
                ("depositMQuantities", ctypes.POINTER(AmountArg)), ("amount21", AmountArg),
                ("amount22", AmountArg), ("discount", AmountArg), ("amount24", AmountArg),
                ("formAmounts", ctypes.POINTER(AmountArg)), ("amount26", AmountArg),
                ("depositPAmounts", ctypes.POINTER(AmountArg)),
                ("depositMAmounts", ctypes.POINTER(AmountArg))]


class DayRepArgs(_Packed):
    _fields_ = [("withDate", u8), ("year", u8), ("month", u8), ("day", u8), ("shortId", text),
                ("longId", text)]


class FskRepDateArgs(_Packed):
    _fields_ = [("fromYear", u8), ("fromMonth", u8), ("fromDay", u8), ("toYear", u8),
                ("toMonth", u8), ("toDay", u8), ("variant", u8), ("shortId", text),
                ("longId", text)]


class CashRepArgs(_Packed):
    _fields_ = [("param1", u8), ("shortId", text), ("longId", text), ("shortId2", text)]


class CashMoveArgs(_Packed):
    _fields_ = [("param1", u8), ("amount", AmountArg), ("shortId", text), ("longId", text)]


class StatusRecord(_Packed):
    _fields_ = [("status", u8 * 8), ("ninthByte", u8), ("vatRates", text * 7), ("value", i32),
                ("amounts", text * 8), ("closing", text)]


def old_status_record(k: int) -> type[ctypes.Structure]:
    """The older status reply's layout with k rates (1-6)."""

    class OldStatusRecord(_Packed):
        _fields_ = [("status", u8 * 8), ("ninthByte", u8), ("vatRates", text * k),
                    ("value", i32), ("amounts", text * (k + 2)), ("closing", text)]

    return OldStatusRecord


OLD_STATUS_BYTES = ctypes.sizeof(old_status_record(6))

# Asked when the printer stays silent: 6 waits again, 7 sends again, anything else gives up.
TimeoutDialogFunc = ctypes.CFUNCTYPE(ctypes.c_int)

# name: (result type, argument types); all of them cdecl.
_CDECL: dict[str, tuple[Any, list[Any]]] = {
    "Port_Open": (i32, [text, i32]),
    "Port_Close": (i32, []),
    "Port_LoggingStart": (i32, [text]),
    "Port_LoggingStop": (i32, []),
    "GetStatus_CashRegister": (i32, [ctypes.POINTER(CashRegisterStatus)]),
    "GetStatus_Printer": (i32, [ctypes.POINTER(PrinterStatus)]),
    "GetDeviceError": (i32, []),
    "SetTimeoutDialogFunc": (i32, [TimeoutDialogFunc]),
    "LBSETCK": (i32, [ctypes.POINTER(ClockArgs)]),
    "LBSENDCK": (i32, [ctypes.POINTER(ClockReading)]),
    "LBSETPTU": (i32, [ctypes.POINTER(PtuArgs)]),
    "LBSETHDR": (i32, [text, text, text]),
    "LBSERM": (i32, [i32]),
    "LBTRSHDR": (i32, [i32]),
    "LBTRSLN": (i32, [ctypes.POINTER(SaleLineArgs)]),
    "O_LBTRSLN": (i32, [ctypes.POINTER(SaleLineArgs)]),
    "LBTREXITCAN": (i32, [text, text]),
    "LBTREXIT": (i32, [ctypes.POINTER(ExitArgs)]),
    "LBTRXEND1": (i32, [ctypes.POINTER(XEnd1Args)]),
    "LBDAYREP": (i32, [ctypes.POINTER(DayRepArgs)]),
    "LBFSKREP_D": (i32, [ctypes.POINTER(FskRepDateArgs)]),
    "LBCSHREP": (i32, [ctypes.POINTER(CashRepArgs)]),
    "LBINCCSH": (i32, [ctypes.POINTER(CashMoveArgs)]),
    "LBDECCSH": (i32, [ctypes.POINTER(CashMoveArgs)]),
    "LBFSTRQ": (i32, [ctypes.POINTER(StatusRecord)]),
    "O_LBFSTRQ": (i32, [ctypes.POINTER(u8), ctypes.c_void_p]),
}
# stdcall in the 32-bit DLL.
_STDCALL: dict[str, tuple[Any, list[Any]]] = {
    "DfErrorDescription": (i32, [i32, ctypes.c_char_p, ctypes.c_char_p]),
}


def _file_name() -> str:
    return "paragon.dll" if sys.platform == "win32" else "libparagon.so"


def _build_tree_candidates() -> list[Path]:
    """A build tree next to the package's source: python/../build/<preset>/..."""
    root = Path(__file__).resolve().parent.parent.parent / "build"
    if sys.platform == "win32":
        preset = "win64" if struct.calcsize("P") == 8 else "win32"
        return [root / preset / "src" / "paragon.dll"]
    return [root / "linux" / "lib" / "libparagon.so"]


def candidates() -> list[str]:
    """Where the library is looked for, in order: PARAGON_LIBRARY, the system's library
    search, a build tree next to the package."""
    found = []
    if os.environ.get("PARAGON_LIBRARY"):
        found.append(os.environ["PARAGON_LIBRARY"])
    system = ctypes.util.find_library("paragon")
    if system:
        found.append(system)
    found.extend(str(p) for p in _build_tree_candidates() if p.exists())
    return found


class Library:
    """The loaded library: its functions as attributes, prototypes declared."""

    def __init__(self, path: str) -> None:
        self.path = path
        # The library chooses how a printer's reply ends as it loads: as soon as its closing bytes
        # (and checksum) are in, rather than after the line's silence, which made most of a
        # receipt's time. A value the caller set stays.
        os.environ.setdefault("PARAGON_FAST_REPLIES", "1")
        self.cdecl = ctypes.CDLL(path)
        stdcall = self.cdecl
        if sys.platform == "win32" and struct.calcsize("P") == 4:
            stdcall = getattr(ctypes, "WinDLL")(path)  # only on Windows
        for table, handle in ((_CDECL, self.cdecl), (_STDCALL, stdcall)):
            for name, (result, arguments) in table.items():
                function = getattr(handle, name)
                function.restype = result
                function.argtypes = arguments
                setattr(self, name, function)

    def __getattr__(self, name: str) -> Any:  # the functions set in __init__
        raise AttributeError(name)


_loaded: Optional[Library] = None


def load() -> Library:
    """The library, loaded once per process from the first candidate that loads."""
    global _loaded
    if _loaded is not None:
        return _loaded
    tried = []
    for path in candidates():
        try:
            _loaded = Library(path)
            return _loaded
        except OSError as error:
            tried.append(f"{path}: {error}")
    where = "; ".join(tried) if tried else "no " + _file_name() + " found"
    wanted = (f"a DLL of {8 * struct.calcsize('P')} bits, as this Python"
              if sys.platform == "win32" else _file_name())
    raise LibraryNotFound(f"libparagon cannot be loaded ({where}): install it, or set "
                          f"PARAGON_LIBRARY to its path ({wanted})")
