#!/usr/bin/env python3
"""zdfind against a regex search of bibledit's USFM World English Bible, word by word.

usage: usfm_regex_check.py ZDFIND DATA_DIR USFM_FILE...

Reads the USFM files as USFM defines them: a verse's text runs from its \\v to the next \\v or
\\c; notes (\\f ... \\f*, \\x ... \\x*) are no text; headings, titles and introductions (\\s, \\d,
\\mt, \\ip, ...) are no verse text and run to the next paragraph marker; paragraph and poetry
markers (\\p, \\q1, ...) stand between words; character markers (\\wj, \\add, ...) keep their text
and separate nothing. The 66 books are kept (zdimport's default), numbered in their order. Each
verse is folded (NFKD, marks off, case off) and the same 300 words drawn as for the SWORD
module (web_regex_check.py), plus "behold" and "yahweh", are compared with zdfind run in
DATA_DIR; ALLOWED lists the differences understood. Exits 1 on any other difference, or on a
marker this reader does not know (a new one must be placed in a class, not passed over).
"""
import re
import sys
import unicodedata

from web_regex_check import compare

BOOKS = ("GEN EXO LEV NUM DEU JOS JDG RUT 1SA 2SA 1KI 2KI 1CH 2CH EZR NEH EST JOB PSA PRO ECC "
         "SNG ISA JER LAM EZK DAN HOS JOL AMO OBA JON MIC NAM HAB ZEP HAG ZEC MAL MAT MRK LUK "
         "JHN ACT ROM 1CO 2CO GAL EPH PHP COL 1TH 2TH 1TI 2TI TIT PHM HEB JAS 1PE 2PE 1JN 2JN "
         "3JN JUD REV").split()

NOTES = {"f", "fe", "x", "ef", "ex", "fig"}
# Their text is not the verse's, up to the next paragraph, verse or chapter marker.
HEADINGS = re.compile(r"(?:mt|mte|ms|mr|s|sr|r|d|sp|h|toc|ide|cl|cp|ip|is|io|ili|imt|rem)\d*$")
PARAGRAPHS = re.compile(r"(?:p|m|b|nb|pc|pi|mi|li|q|qc|qr|qm|pm|pmo|pmc|pmr)\d*$")
CHARACTERS = {"wj", "add", "k", "qs", "bk", "nd", "tl", "sc", "it", "bd", "em", "pn", "qt", "sig"}
NUMBER = re.compile(r"\s*(\S+)\s?(.*)", re.S)
TOKEN = re.compile(r"\\(\+?)([A-Za-z0-9]+)(?:(\*)|[ \t]?)|([^\\]+)")

# word -> (verses only the regex finds, verses only zdfind finds, cause).
ALLOWED = {}


def read_usfm(text, table):
    """Adds the file's verses, (book number, chapter, verse) -> text, to `table`."""
    book = chapter = 0
    key, note, heading = None, None, False
    tokens = TOKEN.finditer(text[text.find("\\id"):])
    for m in tokens:
        plus, name, closing, run = m.groups()
        if run is not None:
            if note is None and not heading and key is not None:
                table[key] = table.get(key, "") + run.replace("~", " ").replace("//", " ")
            continue
        if note is not None:
            note = None if closing and name == note else note
            continue
        if closing:
            if name not in CHARACTERS:
                raise SystemExit(f"\\{name}* closes no character marker this check knows")
            continue
        if name == "id":
            code = next(tokens).group(4).split()[0]
            if code not in BOOKS:
                return
            book = BOOKS.index(code) + 1
        elif name == "c":
            chapter = int(next(tokens).group(4).split()[0])
            key, heading = None, False
        elif name == "v":
            number, rest = NUMBER.match(next(tokens).group(4)).groups()
            key, heading = (book, chapter, int(number.split("-")[0])), False
            table[key] = table.get(key, "") + rest
        elif name in NOTES:
            note = name
        elif HEADINGS.match(name):
            heading = True
        elif PARAGRAPHS.match(name):
            heading = False
            if key is not None:
                table[key] += " "
        elif name not in CHARACTERS:
            raise SystemExit(f"\\{name}: a marker this check does not know")


def fold(text):
    text = unicodedata.normalize("NFKD", text)
    return "".join(c for c in text if not unicodedata.combining(c)).lower()


def main():
    zdfind, data, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    table = {}
    for path in files:
        with open(path, encoding="utf-8") as f:
            read_usfm(f.read(), table)
    books = {k[0] for k in table}
    if len(books) != 66:
        raise SystemExit(f"the USFM files hold {len(books)} of the 66 books")
    table = {k: fold(t) for k, t in table.items()}
    return 1 if compare(table, zdfind, data, ALLOWED) else 0


if __name__ == "__main__":
    sys.exit(main())
