#!/usr/bin/env python3
"""Makes a corpus FACTOR times the size of an imported text, for benchmarks at scale.

    python3 bench/make_corpus.py SRC_DIR OUT_DIR [FACTOR]      (default FACTOR 16)

SRC_DIR holds the 66 book texts of an import (bench/prepare_kjv.sh makes build/kjv) and its
CONWORD.XCL. OUT_DIR gets FACTOR copies of the whole text, copy 0 as it is and copy c with every
word that is not excluded made into a variant of its own (the letters "q" and one of "a".."o"
put after its last letter: "earth." becomes "earthqa." in copy 1), so the vocabulary grows with
the text as it would in a larger library. The copies are packed into books B001.TXT ... within
the limits of the layout and of one book: at most 253 books, 253 chapters a book, and fewer word
records a book than the run sort takes (26 runs of 3,120). A word's variants stand in as many
verses as the word itself, so no entry grows past what the original build already holds.
OUT_DIR also gets ConBooks.txt, CONWORD.XCL and ZANDORE.DEF (DIR= OUT_DIR).
"""

import os
import re
import sys

BOOKS = ("GEN EXO LEV NUM DEU JOS JDG RTH SA1 SA2 KI1 KI2 CH1 CH2 EZR NEH EST JOB PSA PRO ECC "
         "SON ISA JER LAM EZE DAN HOS JOE AMO OBA JON MIC NAH HAB ZEP HAG ZEC MAL MAT MAR LUK "
         "JOH ACT ROM CO1 CO2 GAL EPH PHI COL TH1 TH2 TI1 TI2 TIT PHM HEB JAM PE1 PE2 JO1 JO2 "
         "JO3 JUD REV").split()
MAX_BOOKS = 253
MAX_CHAPTERS = 253
# 26 runs of 3,120 records is the most one book may give; stay well below it.
MAX_RECORDS = 26 * 3120 - 6000
SUFFIXES = "abcdefghijklmno"  # no "s": "'s" is dropped from a word, "q's" would meet "q"

# What ends a word when it is scanned: blanks, control bytes and the terminators.
WORD_SPLIT = re.compile(rb"([\x00-\x20!,.:;?)\-]+)")
LAST_LETTER = re.compile(rb"[A-Za-z](?=[^A-Za-z]*$)")
MARKER = re.compile(rb"\x1f....(\d{1,3}):(\d{1,3}) ", re.S)


def stored(chunk):
    """The word as the scanner stores it: letters in lower case, "'x" kept, "'s" dropped."""
    out = bytearray()
    i = 0
    while i < len(chunk):
        c = chunk[i]
        if c == 0x27:
            n = chunk[i + 1] if i + 1 < len(chunk) else 0x20
            if n not in (0x53, 0x73):
                out.append(0x27)
                if chr(n).isalpha() and n < 128:
                    out.append(n | 0x20)
            i += 2
            continue
        if 65 <= c <= 90 or 97 <= c <= 122:
            out.append(c | 0x20)
        i += 1
    return bytes(out[:16])


def verses(path):
    """Yields (chapter, verse, text) of one book text; text ends with its line end."""
    data = open(path, "rb").read()
    starts = [m for m in MARKER.finditer(data)]
    for k, m in enumerate(starts):
        end = starts[k + 1].start() if k + 1 < len(starts) else len(data)
        yield int(m.group(1)), int(m.group(2)), data[m.end():end]


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: make_corpus.py SRC_DIR OUT_DIR [FACTOR]")
    src, out = sys.argv[1], sys.argv[2]
    factor = int(sys.argv[3]) if len(sys.argv) > 3 else 16
    if not 1 <= factor <= len(SUFFIXES) + 1:
        sys.exit(f"make_corpus: FACTOR must be 1 to {len(SUFFIXES) + 1}")
    os.makedirs(out, exist_ok=True)
    xcl = os.path.join(src, "CONWORD.XCL")
    excluded = set()
    if os.path.exists(xcl):
        raw = open(xcl, "rb").read()
        excluded = {w.strip().lower()[:16] for w in raw.splitlines() if w.strip()}
        open(os.path.join(out, "CONWORD.XCL"), "wb").write(raw)

    books = []          # (file name, bytes)
    current = []        # pieces of the book being filled
    state = {"chapter": 0, "records": 0}

    def close_book():
        if current:
            books.append(b"".join(current))
            current.clear()
        state["chapter"] = 0
        state["records"] = 0

    for copy in range(factor):
        suffix = b"" if copy == 0 else b"q" + SUFFIXES[copy - 1].encode()
        cache = {}
        for name in BOOKS:
            last_chapter = None
            for chapter, verse, text in verses(os.path.join(src, name + ".TXT")):
                parts = WORD_SPLIT.split(text)
                records = 0
                for i in range(0, len(parts), 2):
                    chunk = parts[i]
                    if not chunk:
                        continue
                    records += 1
                    if not suffix:
                        continue
                    new = cache.get(chunk)
                    if new is None:
                        new = chunk
                        if stored(chunk) not in excluded:
                            m = LAST_LETTER.search(chunk)
                            if m:
                                new = chunk[:m.end()] + suffix + chunk[m.end():]
                        cache[chunk] = new
                    parts[i] = new
                if (chapter, name) != last_chapter:
                    if state["chapter"] == MAX_CHAPTERS or state["records"] + 5000 > MAX_RECORDS:
                        close_book()
                    state["chapter"] += 1
                    last_chapter = (chapter, name)
                state["records"] += records
                if state["records"] > MAX_RECORDS:
                    sys.exit("make_corpus: one chapter holds too many words for a book")
                abbrev = b"B%-3d" % (len(books) + 1) if len(books) < 999 else b"B   "
                current.append(b"\x1f" + abbrev[:4] + b"%d:%d " % (state["chapter"], verse) +
                               b"".join(parts))
    close_book()
    if len(books) > MAX_BOOKS:
        sys.exit(f"make_corpus: {len(books)} books, more than {MAX_BOOKS}")
    listing = []
    for k, data in enumerate(books, 1):
        name = "B%03d.TXT" % k
        open(os.path.join(out, name), "wb").write(data)
        listing.append(f"{name},B{k}\r\n")
    open(os.path.join(out, "ConBooks.txt"), "w", newline="").write("".join(listing))
    open(os.path.join(out, "ZANDORE.DEF"), "w", newline="").write(
        f"DIR={os.path.abspath(out)}/\r\n")
    print(len(books))


if __name__ == "__main__":
    main()
