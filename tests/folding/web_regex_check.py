#!/usr/bin/env python3
"""zdfind against a regex search of the World English Bible, word by word.

usage: web_regex_check.py MOD2IMP ZDFIND DATA_DIR [DIATHEKE]

Reads the module once through mod2imp (what diatheke's search reads: the verse's
markup with its notes and headings left out), folds each verse (NFKD, marks off,
case off), and for 300 words drawn with a fixed seed, plus "behold" and "yahweh",
takes the verses where `\\bWORD\\b` matches. zdfind, run in DATA_DIR, must give
the same verses, save the differences of ALLOWED with their cause. With DIATHEKE,
diatheke's own search for behold and yahweh too (DIATHEKE: its differences). Prints the
counts; exits 1 on any other difference.
"""
import json
import random
import re
import subprocess
import sys
import unicodedata

MODULE = "engWEB2015eb"
SEED = 22
SAMPLE = 300
ALWAYS = ["behold", "yahweh"]

# word -> (verses only the regex finds, verses only zdfind finds, cause). Kept small:
# every entry is a difference understood, not a mismatch hidden.
ALLOWED = {}

# diatheke's own search for these words, over the same 66 books, and the verses where it
# differs from zdfind: (only diatheke, only zdfind) with the cause.
DIATHEKE = {
    "behold": (set(), set(), "none"),
    # Its note filter glues the word before a footnote to the next one ("Yahwehcalled"), where
    # zdimport leaves a blank; and it reads Psalm 36's heading ("the servant of Yahweh"), which
    # zdimport leaves out of the verse as it does every heading.
    "yahweh": ({("Psalms", 36, 1)},
               {("Genesis", 2, 4), ("II Chronicles", 1, 1), ("Isaiah", 1, 2),
                ("Lamentations", 1, 5), ("Leviticus", 1, 1), ("Numbers", 1, 1),
                ("Proverbs", 1, 7), ("Psalms", 42, 8)},
               "footnotes glued, a psalm heading"),
}

NOTE = re.compile(r"<note\b.*?</note>", re.S)
TITLE = re.compile(r"<title\b.*?</title>", re.S)
TAG = re.compile(r"<[^>]*>")
HEADER = re.compile(r"^\$\$\$(.+) (\d+):(\d+)$")


def fold(text):
    text = NOTE.sub(" ", text)
    text = TITLE.sub(" ", text)
    text = TAG.sub("", text)
    text = unicodedata.normalize("NFKD", text)
    text = "".join(c for c in text if not unicodedata.combining(c))
    return text.lower()


def verses(mod2imp):
    """(book number, chapter, verse) -> folded text, the 66 books numbered as they come.

    The module's versification puts the deuterocanon between Malachi and Matthew;
    zdimport takes the 66 books unless asked, and so does this."""
    out = subprocess.run([mod2imp, MODULE], capture_output=True, check=True,
                         text=True).stdout
    books, table, key, skipping = [], {}, None, False
    for line in out.split("\n"):
        m = HEADER.match(line)
        if m:
            book, chapter, verse = m.group(1), int(m.group(2)), int(m.group(3))
            if book == "Tobit":
                skipping = True
            elif book == "Matthew":
                skipping = False
            if skipping:
                key = None
                continue
            if book not in books:
                books.append(book)
            key = (books.index(book) + 1, chapter, verse) if chapter and verse else None
        elif key is not None and not line.startswith("$$$"):
            table[key] = table.get(key, "") + " " + fold(line)
    return table, books


def diatheke_check(diatheke, books, zdfind, data):
    """The real diatheke search for DIATHEKE's words (both at once: each takes ~14 s)."""
    runs = {w: subprocess.Popen([diatheke, "-b", MODULE, "-s", "regex", "-k",
                                 r"\b[" + w[0].upper() + w[0] + "]" + w[1:] + r"\b"],
                                stdout=subprocess.PIPE, text=True) for w in DIATHEKE}
    names = "|".join(re.escape(b) for b in sorted(books, key=len, reverse=True))
    bad = 0
    for word, run in runs.items():
        out = run.communicate()[0]
        refs = {(b, int(c), int(v)) for b, c, v in
                re.findall("(" + names + r") (\d+):(\d+)", out) if b in books}
        got = {(books[k[0] - 1], k[1], k[2]) for k in found(zdfind, data, word)}
        only_diatheke, only_zdfind, cause = DIATHEKE[word]
        ok = refs - got == only_diatheke and got - refs == only_zdfind and refs
        print(f"{word}: diatheke {len(refs)} verses, zdfind {len(got)} ({cause})")
        if not ok:
            bad += 1
            print(f"  only diatheke {sorted(refs - got)}, only zdfind {sorted(got - refs)}")
    return bad


def found(zdfind, data, word):
    r = subprocess.run([zdfind, "--json", word], cwd=data, capture_output=True, text=True)
    if r.returncode not in (0, 1):
        raise SystemExit(f"zdfind {word}: exit {r.returncode}: {r.stderr}")
    keys = set()
    for line in r.stdout.splitlines():
        v = json.loads(line)
        keys.add((v["book"], v["chapter"], v["verse"]))
    return keys


def compare(table, zdfind, data, allowed):
    """SAMPLE words of the table's text drawn with SEED, and ALWAYS: zdfind's verses against
    those where `\\bWORD\\b` matches. Differences not in `allowed` are counted; returns it."""
    words = sorted({w for t in table.values() for w in re.findall(r"[a-z]+", t)})
    checked = ALWAYS + random.Random(SEED).sample([w for w in words if w not in ALWAYS], SAMPLE)
    # One pass of \b(w1|w2|...)\b over the verses: a match is a whole run of word characters,
    # so it finds each word exactly where its own \bWORD\b would (and 13 times as fast).
    search = re.compile(r"\b(" + "|".join(sorted(checked, key=len, reverse=True)) + r")\b", re.A)
    regex = {w: set() for w in checked}
    for key, text in table.items():
        for m in search.finditer(text):
            regex[m.group(1)].add(key)
    bad = total = 0
    for word in checked:
        want, got = regex[word], found(zdfind, data, word)
        total += len(want)
        if word in ALWAYS:
            print(f"{word}: {len(want)} verses by the regex, {len(got)} by zdfind")
        only_regex, only_zdfind = sorted(want - got), sorted(got - want)
        if not only_regex and not only_zdfind:
            continue
        known = allowed.get(word)
        if known and (known[0], known[1]) == (len(only_regex), len(only_zdfind)):
            print(f"{word}: allowed difference ({known[2]})")
            continue
        bad += 1
        print(f"{word}: regex {len(want)}, zdfind {len(got)}; only regex {only_regex[:5]}, "
              f"only zdfind {only_zdfind[:5]}")
    print(f"{len(checked)} words of {len(words)}, {len(table)} verses, "
          f"{total} verse hits; {bad} words differ")
    return bad


def main():
    mod2imp, zdfind, data = sys.argv[1:4]
    table, books = verses(mod2imp)
    if len(books) != 66:
        raise SystemExit(f"{MODULE} has {len(books)} books, not 66")
    bad = diatheke_check(sys.argv[4], books, zdfind, data) if len(sys.argv) > 4 else 0
    bad += compare(table, zdfind, data, ALLOWED)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
