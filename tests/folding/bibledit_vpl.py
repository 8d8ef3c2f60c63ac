#!/usr/bin/env python3
"""bibledit-data's Greek NT (sblgnt.sqlite) and Hebrew OT (oshb.sqlite) as VPL for zdimport.

  bibledit_vpl.py vpl DB OUT.txt      one line per verse: "Matthew 1:1 Βίβλος γενέσεως ..."
  bibledit_vpl.py count DB WORD       the verses holding WORD, accents, points and case aside
"""
import sqlite3
import sys
import unicodedata

BOOKS = ["Genesis", "Exodus", "Leviticus", "Numbers", "Deuteronomy", "Joshua", "Judges", "Ruth",
         "1 Samuel", "2 Samuel", "1 Kings", "2 Kings", "1 Chronicles", "2 Chronicles", "Ezra",
         "Nehemiah", "Esther", "Job", "Psalms", "Proverbs", "Ecclesiastes", "Song of Solomon",
         "Isaiah", "Jeremiah", "Lamentations", "Ezekiel", "Daniel", "Hosea", "Joel", "Amos",
         "Obadiah", "Jonah", "Micah", "Nahum", "Habakkuk", "Zephaniah", "Haggai", "Zechariah",
         "Malachi", "Matthew", "Mark", "Luke", "John", "Acts", "Romans", "1 Corinthians",
         "2 Corinthians", "Galatians", "Ephesians", "Philippians", "Colossians",
         "1 Thessalonians", "2 Thessalonians", "1 Timothy", "2 Timothy", "Titus", "Philemon",
         "Hebrews", "James", "1 Peter", "2 Peter", "1 John", "2 John", "3 John", "Jude",
         "Revelation"]


def verses(db):
    """(book, chapter, verse) and the verse's words, in order."""
    con = sqlite3.connect("file:" + db + "?mode=ro", uri=True)
    tables = {r[0] for r in con.execute("select name from sqlite_master where type='table'")}
    if "sblgnt" in tables:
        rows = con.execute("select book, chapter, verse, greek from sblgnt order by rowid")
        joiner = " "
    else:
        rows = con.execute("select o.book, o.chapter, o.verse, w.word from oshb o "
                           "join word w on w.rowid = o.word order by o.rowid")
        joiner = ""  # the words table holds the blanks and the maqafs between words
    key, words = None, []
    for book, chapter, verse, word in rows:
        if (book, chapter, verse) != key:
            if key:
                yield key, joiner.join(words)
            key, words = (book, chapter, verse), []
        words.append(word)
    if key:
        yield key, joiner.join(words)


def bare(word):
    """A word without its accents, points and cantillation, in lower case, letters only."""
    return "".join(c for c in unicodedata.normalize("NFD", word).lower() if c.isalpha())


def main():
    mode, db = sys.argv[1], sys.argv[2]
    if mode == "vpl":
        with open(sys.argv[3], "w", encoding="utf-8") as out:
            for (book, chapter, verse), text in verses(db):
                out.write("%s %d:%d %s\n" % (BOOKS[book - 1], chapter, verse, " ".join(text.split())))
    else:
        wanted = bare(sys.argv[3])
        # Hebrew words stand between blanks and maqafs; Greek words between blanks.
        print(sum(1 for _, text in verses(db)
                  if wanted in (bare(w) for w in text.replace("\u05be", " ").split())))


main()
