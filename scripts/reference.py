#!/usr/bin/env python3
"""Writes a reference page per exported function from the public header's comments.

    reference.py HEADER EXPORT_LIST OUTDIR

A function's page holds its declaration, the comment of the header section it stands in, the
comments of its paragraph that precede it (or trail its declaration), and the records it takes.
OUTDIR/index.md lists the pages by section. Markdown, no documentation framework.
"""

import os
import re
import sys

SECTION = re.compile(r"/\* ---- (.+?) -+\s*(.*?)\*/", re.S)
COMMENT = re.compile(r"/\*(.*?)\*/", re.S)
DECLARATION = re.compile(
    r"^PARAGON_API\s+([^;]+?)\s+PARAGON_(?:CDECL|STDCALL)\s+(\w+)\s*\(([^;]*?)\)\s*;", re.M)
RECORD = re.compile(r"((?:/\*(?:(?!\*/).)*\*/\s*)?)typedef (?:struct|union) (\w+) \{.*?\} \2;", re.S)


def clean(comment):
    """One paragraph, except that the comment's "- " items stay a list."""
    out = []
    for line in (line.strip() for line in comment.strip().splitlines()):
        if line.startswith("- ") or not out:
            out.append(line)
        elif line:
            out[-1] += " " + line
    return "\n".join(out).replace("\n- ", "\n\n- ", 1) if len(out) > 1 else "".join(out)


def exported_names(export_list):
    names = []
    with open(export_list, encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                names.append(line.split("\t")[:4])
    return names


def declarations(header):
    """name -> (declaration, section title, section text, notes)"""
    text = open(header, encoding="utf-8").read()
    found = {}
    section, section_text = "", ""
    paragraph_notes = []
    declaration_end = 0  # a comment before this offset trails the last declaration
    for match in re.finditer(r"\n\s*\n|" + SECTION.pattern + "|" + DECLARATION.pattern + "|"
                             + COMMENT.pattern, text, re.S | re.M):
        chunk = match.group(0)
        if not chunk.strip():
            paragraph_notes = []  # a blank line ends the comments' reach
        elif SECTION.fullmatch(chunk):
            s = SECTION.fullmatch(chunk)
            section, section_text, paragraph_notes = s.group(1).strip(), clean(s.group(2)), []
        elif DECLARATION.fullmatch(chunk):
            d = DECLARATION.fullmatch(chunk)
            line_end = text.find("\n", match.end())
            trailing = COMMENT.search(text, match.end(), line_end if line_end >= 0 else None)
            notes = list(paragraph_notes) + ([clean(trailing.group(1))] if trailing else [])
            found[d.group(2)] = (" ".join(chunk.replace("PARAGON_API ", "").split()), section,
                                 section_text, notes)
            declaration_end = line_end
        elif match.start() >= declaration_end:
            paragraph_notes.append(clean(COMMENT.fullmatch(chunk).group(1)))
    return found, text


def records(text):
    return {m.group(2): (clean(COMMENT.sub(lambda c: c.group(1), m.group(1))), m.group(0))
            for m in RECORD.finditer(text)}


def page(name, conv, entry, family, declaration, known_records):
    decl, section, section_text, notes = declaration
    out = [f"# {name}", "", "```c", decl, "```", ""]
    out.append(f"Calling convention: {conv}; family: {family}"
               + (f"; the same function as `{entry}`." if entry != name else "."))
    out += ["", f"## {section}", "", section_text, ""] if section else []
    out += [note + "\n" for note in notes]
    used = [r for r in known_records if re.search(rf"\b{r}\b", decl.split("(", 1)[1])]
    for record in used:
        comment, definition = known_records[record]
        out += [f"## {record}", "", comment, "", "```c",
                "typedef" + definition.split("typedef", 1)[1], "```", ""]
    out += ["[All functions](index.md)", ""]
    return "\n".join(out)


def main():
    header, export_list, outdir = sys.argv[1:4]
    found, text = declarations(header)
    known_records = records(text)
    os.makedirs(outdir, exist_ok=True)
    sections = {}
    missing = []
    for name, conv, entry, family in exported_names(export_list):
        if name not in found:
            missing.append(name)
            continue
        with open(os.path.join(outdir, name + ".md"), "w", encoding="utf-8") as f:
            f.write(page(name, conv, entry, family, found[name], known_records))
        sections.setdefault(found[name][1] or "Other", []).append(name)
    with open(os.path.join(outdir, "index.md"), "w", encoding="utf-8") as f:
        f.write("# paragon: exported functions\n\nGenerated from include/paragon/paragon.h.\n")
        for section, names in sections.items():
            f.write(f"\n## {section}\n\n")
            f.writelines(f"- [{n}]({n}.md)\n" for n in names)
    if missing:
        print("not declared in the header: " + " ".join(missing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
