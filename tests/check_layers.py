#!/usr/bin/env python3
"""Checks that every #include "..." in src/ points down the layers or stays in its own folder.

    platform <- port <- protocol <- commands <- convenience, sale <- exports

The public header (paragon/...) may be included anywhere. The families on one rung do not include
each other, with the one exception in BUILDS_ON: the sale functions are built on the convenience
layer's code-page conversion and status decoding. A folder not in the table is an error until it
is given its rung here."""
import pathlib
import re
import sys

RUNGS = {
    "platform": 0,
    "port": 1,
    "protocol": 2,
    "commands": 3,
    "convenience": 4,
    "sale": 4,
    "errors": 4,
    "exports": 5,
}
BUILDS_ON = {("sale", "convenience")}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder(path):
    return path.split("/", 1)[0] if "/" in path else None


def main(src):
    root = pathlib.Path(src)
    faults = []
    for file in sorted(root.rglob("*")):
        if file.suffix not in (".h", ".cpp"):
            continue
        here = folder(file.relative_to(root).as_posix())
        if here not in RUNGS:
            faults.append(f"{file}: folder {here!r} has no rung in {__file__}")
            continue
        for target in INCLUDE.findall(file.read_text(encoding="utf-8", errors="replace")):
            there = folder(target)
            if there == "paragon" or there == here:
                continue
            if there not in RUNGS:
                faults.append(f"{file}: includes {target}, outside the layers")
            elif RUNGS[there] >= RUNGS[here] and (here, there) not in BUILDS_ON:
                faults.append(f"{file}: includes {target}, which is not below {here}/")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "src"))
