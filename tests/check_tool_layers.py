#!/usr/bin/env python3
"""Checks that every #include "..." in tools/ points down the rooms, names its folder, and that no
two files of one room include each other round a circle.

    errors  <-  system, mqtt  <-  receipt  <-  agent, cli

errors/ is the one base of what the tools throw, beneath everything that throws. system/ is the
operating system and mqtt/ the broker client: no tool code beneath them but the errors. receipt/ is the engine every front end prints with. agent/ and cli/ are the front ends, on
the top rung side by side: neither includes the other, and what both need lives below them.
Inside a folder with rooms of its own (the agent's, in INSIDE) the rooms have rungs too, and the
folder itself, which wires its rooms into the program, stands above them all.

The rooms apart (the virtual printer, the log viewer, the demo) are programs of their own: they
include nothing of the other rooms and nothing includes them. The virtual printer and the log
viewer read the library from inside (its fake wire, its log's platform calls), as no other tool
may: the other rooms see the library through its public header (paragon/...) alone.

An include names the header by its path from tools/ ("receipt/check.h"), so that a reader can
tell which of two rooms it comes from. Inside one room a file counts with its header as one unit;
the units of a room must not include each other round a circle, for a circle has no top to read
from. A folder not in the tables is an error until it is given its rung here."""
import pathlib
import re
import sys

RUNGS = {
    "errors": 0,
    "system": 1,
    "mqtt": 1,
    "receipt": 2,
    "agent": 3,
    "cli": 3,
}
# The agent's rooms: what it is started with, the journal, the page and the service manager's
# side at the bottom; what it counts for a monitoring system (reading the journal) above them;
# the jobs on their way to the printer above that; the two ways in (HTTP and the broker) above
# the jobs; the agent's folder, the wiring, on top.
INSIDE = {
    "agent": {
        "agent/setup": 0,
        "agent/journal": 0,
        "agent/page": 0,
        "agent/service": 0,
        "agent/metrics": 1,
        "agent/jobs": 2,
        "agent/http": 3,
        "agent/broker": 3,
        "agent": 4,
    },
}
APART = {"vprinter", "logview", "demo"}
READS_THE_LIBRARY_INSIDE = {"vprinter": ("platform/fake/",), "logview": ("platform/",)}
GENERATED = {"status_page.inc"}  # the status page's bytes, made by the build
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = (".h", ".cpp", ".c")


def top_of(room):
    return room.split("/", 1)[0]


def known(room):
    top = top_of(room)
    return top in APART or (top in RUNGS and (top not in INSIDE or room in INSIDE[top]))


def below(there, here):
    """Whether room `there` lies below room `here`."""
    if top_of(there) != top_of(here):
        return RUNGS[top_of(there)] < RUNGS[top_of(here)]
    rungs = INSIDE.get(top_of(here))
    return rungs is not None and rungs[there] < rungs[here]


def unit(file, tools):
    """A header and the sources that implement it are one unit of their room: journal.cpp with
    journal.h, a system's variant with the header it implements (service_posix.cpp with
    service.h, and the system room's backends with system.h). Any other source is a unit alone:
    nothing includes it, so it closes no circle."""
    own = file.with_suffix(".h")
    if not own.exists():
        headers = [h for h in file.parent.glob("*.h") if file.stem.startswith(h.stem + "_")]
        if headers:
            own = max(headers, key=lambda h: len(h.stem))
        elif file.stem in ("posix", "windows") and (file.parent / "system.h").exists():
            own = file.parent / "system.h"
    return own.relative_to(tools).as_posix()


def find_circle(edges):
    """One circle of the graph as a list of its nodes, or None."""
    state = {}
    path = []

    def visit(node):
        state[node] = "open"
        path.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        path.pop()
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main(tools_dir):
    tools = pathlib.Path(tools_dir).resolve()
    faults = []
    edges = {}
    for file in sorted(tools.rglob("*")):
        if file.suffix not in SOURCES:
            continue
        here = file.parent.relative_to(tools).as_posix()
        top = top_of(here)
        if not known(here):
            faults.append(f"{file}: folder {here}/ has no rung in {__file__}")
            continue
        includes = INCLUDE.findall(file.read_text(encoding="utf-8", errors="replace"))
        for target in includes:
            if target.startswith("paragon/") or target in GENERATED:
                continue
            if not (tools / target).is_file():
                if (file.parent / target).is_file():
                    faults.append(f"{file}: includes {target} without its folder")
                elif not target.startswith(READS_THE_LIBRARY_INSIDE.get(top, ())):
                    faults.append(f"{file}: includes {target}, outside the tools")
                continue
            there = pathlib.PurePosixPath(target).parent.as_posix()
            if there == here:
                own = unit(file, tools)
                if target != own:
                    edges.setdefault(own, set()).add(target)
            elif top in APART or top_of(there) in APART:
                if top_of(there) != top:
                    faults.append(f"{file}: includes {target}, across a room apart")
            elif not known(there) or not below(there, here):
                faults.append(f"{file}: includes {target}, which is not below {here}/")
    circle = find_circle(edges)
    if circle:
        faults.append("units including each other round a circle: " + " -> ".join(circle))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "tools"))
