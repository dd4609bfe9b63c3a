"""Finding libparagon-pos, the receipt engine, and calling its C interface
(include/paragon/pos.h): JSON in, JSON out. Every request and reply is logged at DEBUG on the
logger "paragon"."""

from __future__ import annotations

import ctypes
import json
import logging
import os
import struct
import sys
from decimal import Decimal
from pathlib import Path
from typing import Any, Optional

from .errors import LibraryNotFound, ParagonError, from_reply, invalid

log = logging.getLogger("paragon")

ENVIRONMENT = "PARAGON_POS_LIBRARY"


def _system_name() -> str:
    if sys.platform == "win32":
        return "paragon-pos.dll"
    if sys.platform == "darwin":
        return "libparagon-pos.0.dylib"
    return "libparagon-pos.so.0"


def _build_tree() -> Path:
    """The library in a build tree next to the package's source: python/../build/<preset>."""
    root = Path(__file__).resolve().parent.parent.parent / "build"
    if sys.platform == "win32":
        preset = "win64" if struct.calcsize("P") == 8 else "win32"
        return root / preset / "src" / "paragon-pos.dll"
    return root / "linux" / "lib" / "libparagon-pos.so"


def candidates() -> list[str]:
    """Where the library is looked for: the path in PARAGON_POS_LIBRARY alone when it is set;
    else the system's search, then a build tree next to the package."""
    given = os.environ.get(ENVIRONMENT)
    if given:
        return [given]
    found = [_system_name()]
    tree = _build_tree()
    if tree.exists():
        found.append(str(tree))
    return found


def _file_of(library: ctypes.CDLL, fallback: str) -> str:
    """The file the system loaded the library from."""
    try:
        if sys.platform == "win32":
            buffer = ctypes.create_unicode_buffer(32768)
            kernel32 = getattr(ctypes, "windll").kernel32  # only on Windows
            if kernel32.GetModuleFileNameW(ctypes.c_void_p(library._handle), buffer, 32768):
                return str(buffer.value)
            return fallback

        class DlInfo(ctypes.Structure):
            _fields_ = [("dli_fname", ctypes.c_char_p), ("dli_fbase", ctypes.c_void_p),
                        ("dli_sname", ctypes.c_char_p), ("dli_saddr", ctypes.c_void_p)]

        info = DlInfo()
        address = ctypes.cast(library.paragon_pos_version, ctypes.c_void_p)
        dladdr = ctypes.CDLL(None).dladdr
        dladdr.argtypes = [ctypes.c_void_p, ctypes.POINTER(DlInfo)]
        if dladdr(address, ctypes.byref(info)) and info.dli_fname:
            return os.path.realpath(os.fsdecode(info.dli_fname))
    except (AttributeError, OSError):
        pass
    return fallback


def _json_default(value: Any) -> Any:
    if isinstance(value, Decimal):
        return format(value, "f")
    raise invalid("", f"{value!r} ({type(value).__name__}) cannot be given to the engine")


def dumps(document: Any) -> bytes:
    """JSON for the engine; Decimals as decimal strings."""
    return json.dumps(document, ensure_ascii=False, default=_json_default).encode("utf-8")


class Library:
    """The loaded engine: its functions, each taking and giving JSON."""

    def __init__(self, path: str) -> None:
        # The driver under the engine chooses how a printer's reply ends as it loads: as soon as
        # its closing bytes are in, rather than after the line's silence, which made most of a
        # receipt's time. A value the caller set stays.
        os.environ.setdefault("PARAGON_FAST_REPLIES", "1")
        lib = ctypes.CDLL(path)
        reply = ctypes.c_void_p  # char*, kept as an address so that it can be freed
        handle = ctypes.c_void_p
        for name, result, arguments in (
                ("paragon_pos_version", reply, []),
                ("paragon_pos_open", handle, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]),
                ("paragon_pos_close", None, [handle]),
                ("paragon_pos_status", reply, [handle]),
                ("paragon_pos_check", reply, [handle, ctypes.c_char_p]),
                # The snapshot function (int (*)(void*, const char*)) is always NULL here.
                ("paragon_pos_run", reply, [handle, ctypes.c_char_p, ctypes.c_void_p,
                                            ctypes.c_void_p]),
                ("paragon_pos_recover", reply, [handle, ctypes.c_char_p]),
                ("paragon_pos_interrupt", None, [handle]),
                ("paragon_pos_free", None, [ctypes.c_void_p])):
            function = getattr(lib, name)
            function.restype = result
            function.argtypes = arguments
        self._lib = lib
        self.path = _file_of(lib, path)

    def _reply(self, what: str, address: Optional[int]) -> Any:
        """The reply's result; its error raised as the exception of its kind."""
        if not address:
            raise MemoryError("the engine could not allocate its reply")
        try:
            text = ctypes.string_at(address).decode("utf-8")
        finally:
            self._lib.paragon_pos_free(address)
        log.debug("%s reply: %s", what, text)
        reply = json.loads(text)
        if not reply.get("ok"):
            raise from_reply(reply.get("error", {}))
        return reply.get("result")

    def version(self) -> Any:
        return self._reply("version", self._lib.paragon_pos_version())

    def open(self, options: dict[str, Any]) -> int:
        request = dumps(options)
        log.debug("open: %s", request.decode("utf-8"))
        error = ctypes.c_void_p()
        handle: Optional[int] = self._lib.paragon_pos_open(request, ctypes.byref(error))
        if handle:
            log.debug("open: done")
            return handle
        self._reply("open", error.value)
        raise ParagonError("the engine gave neither a handle nor an error")

    def close(self, handle: int) -> None:
        log.debug("close")
        self._lib.paragon_pos_close(handle)

    def status(self, handle: int) -> Any:
        log.debug("status")
        return self._reply("status", self._lib.paragon_pos_status(handle))

    def check(self, handle: Optional[int], job: Any) -> Any:
        request = dumps(job)
        log.debug("check: %s", request.decode("utf-8"))
        return self._reply("check", self._lib.paragon_pos_check(handle, request))

    def run(self, handle: int, job: Any) -> Any:
        request = dumps(job)
        log.debug("run: %s", request.decode("utf-8"))
        return self._reply("run", self._lib.paragon_pos_run(handle, request, None, None))

    def recover(self, handle: int, request: Any) -> Any:
        text = dumps(request)
        log.debug("recover: %s", text.decode("utf-8"))
        return self._reply("recover", self._lib.paragon_pos_recover(handle, text))

    def interrupt(self, handle: int) -> None:
        log.debug("interrupt")
        self._lib.paragon_pos_interrupt(handle)


_loaded: Optional[Library] = None


def load() -> Library:
    """The engine, loaded once per process from the first candidate that loads."""
    global _loaded
    if _loaded is not None:
        return _loaded
    tried = []
    for path in candidates():
        try:
            _loaded = Library(path)
            log.debug("loaded %s", _loaded.path)
            return _loaded
        except (OSError, AttributeError) as error:  # AttributeError: not the engine
            tried.append(f"{path}: {error}")
    wanted = (f"paragon-pos.dll of {8 * struct.calcsize('P')} bits, as this Python"
              if sys.platform == "win32" else "libparagon-pos.so")
    raise LibraryNotFound(f"the receipt engine cannot be loaded ({'; '.join(tried)}): install "
                          f"it, or set {ENVIRONMENT} to its path ({wanted})")
