#!/usr/bin/env python3
"""The status page's texts: texts.json is the one table (each text in Polish and English, with
where it shows); texts-pl.md beside it lists the Polish ones for review and is made from it.

    python3 texts.py           writes texts-pl.md
    python3 texts.py --check   fails when texts-pl.md is not what the table makes, when an entry
                               is malformed (forms or placeholders that differ between the
                               languages), or when the page names a text the table lacks or the
                               table holds one the page never names
"""

import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "texts.json")
LIST = os.path.join(HERE, "texts-pl.md")
KINDS = {"receipt", "daily_report", "cash_in", "cash_out"}
PLURAL = {"pl": {"one", "few", "many"}, "en": {"one", "other"}}
KIND_NAMES = {"receipt": "paragon", "daily_report": "raport dobowy", "cash_in": "wpłata",
              "cash_out": "wypłata", "one": "1", "few": "2-4, 22-24...", "many": "5-21, 25..."}


def forms(value):
    """[(form, text)]: one pair with form None for a plain text."""
    return [(None, value)] if isinstance(value, str) else list(value.items())


def placeholders(words):
    return set(re.findall(r"\{(\w+)\}", words))


def faults(table):
    """What is wrong with the table's entries, in words."""
    found = []
    for key, entry in table.items():
        if set(entry) != {"where", "pl", "en"}:
            found.append("%s: needs exactly where, pl and en" % key)
            continue
        pl, en = entry["pl"], entry["en"]
        if isinstance(pl, str) != isinstance(en, str):
            found.append("%s: a plain text in one language, forms in the other" % key)
            continue
        if not isinstance(pl, str):
            if set(pl) <= KINDS:
                if set(pl) != set(en):
                    found.append("%s: the kinds differ between pl and en" % key)
            elif set(pl) != PLURAL["pl"] or set(en) != PLURAL["en"]:
                found.append("%s: forms are kinds of job or the plural forms (pl %s, en %s)" %
                             (key, sorted(PLURAL["pl"]), sorted(PLURAL["en"])))
        # The same blanks in both languages: form by form for kinds, across the plural forms.
        if isinstance(pl, str) or set(pl) <= KINDS:
            pairs = [(placeholders(p), placeholders(e)) for (_, p), (_, e) in
                     zip(sorted(forms(pl)), sorted(forms(en)))]
        else:
            pairs = [(set().union(*map(placeholders, pl.values())),
                      set().union(*map(placeholders, en.values())))]
        if any(p != e for p, e in pairs):
            found.append("%s: the placeholders differ between pl and en" % key)
    return found


def page_names():
    """The texts the page names: data-text="KEY" in the HTML, every quoted word in the script."""
    with open(os.path.join(HERE, "index.html"), encoding="utf-8") as f:
        html = f.read()
    with open(os.path.join(HERE, "app.js"), encoding="utf-8") as f:
        script = f.read()
    used = set(re.findall(r'data-text="(\w+)"', html))
    called = set(re.findall(r'\btext\("(\w+)"', script))
    quoted = set(re.findall(r'"(\w+)"', script))
    return used | called, used | quoted


def listing(table):
    lines = [
        "# Teksty strony stanu drukarki (po polsku)",
        "",
        "Each Polish text of the status page, with where it shows, for review. Made from",
        "`texts.json` by `texts.py`: change the table, then run `python3 tools/agent/page/texts.py`",
        "(the test `agent_page_texts` fails while this list and the table differ). The page fills",
        "in `{what}` (a job in words, e.g. \"paragon na 7,50 zł z 14:05\"), `{amount}` (\"7,50 zł\"),",
        "`{time}` (\"14:05\"), `{n}` (a count), and the others as their entry says. A text with",
        "forms has one for each kind of job (paragon m., raport dobowy m., wpłata f., wypłata f.)",
        "or for each plural form (1; 2-4, 22-24...; 5-21, 25...).",
        "",
        "| text | where it shows | Polish |",
        "|---|---|---|",
    ]
    for key, entry in table.items():
        where = entry["where"].replace("|", "\\|")
        for form, words in forms(entry["pl"]):
            name = "`%s`" % key + (" (%s)" % KIND_NAMES.get(form, form) if form else "")
            lines.append("| %s | %s | %s |" % (name, where, words.replace("|", "\\|")))
    return "\n".join(lines) + "\n"


def main():
    with open(TABLE, encoding="utf-8") as f:
        table = json.load(f)
    made = listing(table)
    if "--check" not in sys.argv[1:]:
        with open(LIST, "w", encoding="utf-8") as f:
            f.write(made)
        return 0
    problems = faults(table)
    called, named = page_names()
    problems += ["the page uses %s, which the table lacks" % k for k in sorted(called - set(table))]
    problems += ["the table holds %s, which the page never names" % k
                 for k in table if k not in named]
    with open(LIST, encoding="utf-8") as f:
        if f.read() != made:
            problems.append("texts-pl.md is not what the table makes: run python3 %s" %
                            os.path.relpath(__file__))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
