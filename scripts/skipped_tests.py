#!/usr/bin/env python3
"""Lists the tests that CTest reported as skipped, with the reason each gave, from the JUnit files
that `ctest --output-junit` wrote: one line per test, "STAGE: TEST: REASON". A test says why it
skips in a line of its output that begins with "skipped: "."""

import sys
import xml.etree.ElementTree as ElementTree


def reason(case):
    for line in (case.findtext("system-out") or "").splitlines():
        if line.startswith("skipped: "):
            return line[len("skipped: "):]
    skipped = case.find("skipped")
    return skipped.get("message", "no reason given") if skipped is not None else "no reason given"


def main(files):
    for path in files:
        stage = path.rsplit("/", 1)[-1].removesuffix(".xml")
        try:
            cases = ElementTree.parse(path).getroot().iter("testcase")
        except (OSError, ElementTree.ParseError):
            continue
        for case in cases:
            if case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
                print("%s: %s: %s" % (stage, case.get("name"), reason(case)))


if __name__ == "__main__":
    main(sys.argv[1:])
