#!/usr/bin/env python3
"""Every exported name has its reference page, reached from the index, showing its declaration
and at least one sentence of the header's description.

    check_reference.py REFERENCE_DIR EXPORT_LIST
"""

import os
import sys

reference, export_list = sys.argv[1:3]
with open(os.path.join(reference, "index.md"), encoding="utf-8") as f:
    index = f.read()
faults = []
with open(export_list, encoding="utf-8") as f:
    names = [line.split("\t")[0] for line in f if line.strip() and not line.startswith("#")]
for name in names:
    path = os.path.join(reference, name + ".md")
    if not os.path.exists(path):
        faults.append(f"{name}: no page")
        continue
    page = open(path, encoding="utf-8").read()
    code, _, prose = page.partition("```\n")
    if f" {name}(" not in code:
        faults.append(f"{name}: no declaration")
    # Beyond the calling-convention line: the section's title or text, or the function's notes.
    if not any(line.lstrip("# ")[:1].isalpha() for line in prose.splitlines()[2:]):
        faults.append(f"{name}: no description")
    if f"]({name}.md)" not in index:
        faults.append(f"{name}: not in the index")
print("\n".join(faults) or f"{len(names)} pages")
sys.exit(1 if faults else 0)
