"""The words of languages.csv counted without the program, and its tables read back.

Usage:
  languages.py expect CSV WORD...   the counts, per group and language, and the
                                    keyword-in-context rows of each typed WORD
  languages.py cased CSV            the word list of a count that keeps letter case
  languages.py variants CSV FOLDER  the same data in UTF-16 (LE, BE) and with semicolons
  languages.py dbf TABLE            every record of a table, read by dbfread as UTF-8

Output lines are tab-separated, one record a line:
  W word frequency cases            the word list
  G word group frequency            per value label of GROUP
  L word language frequency         per LANGUAGE
  C id word frequency               per record
  R id group language score text    the record as the CSV file holds it
  K typed id keyword folded before after
                                    one row per occurrence of the typed word:
                                    the word as written and as counted
  F name value                      (dbf) one field; "-" ends a record

A word is a letter of any script followed by letters and combining marks; one
of "_", "-", "'" (and the apostrophes U+2019 and U+02BC) joins two such runs
when a letter follows it. Digits are not words. A word is counted folded:
normal form C, its apostrophes as "'", each character upper-cased where that
gives one character ("ß" stays).
"""
import csv
import io
import sys
import unicodedata
from collections import Counter, defaultdict

APOSTROPHES = "\u2019\u02bc"
JOINERS = "_-'" + APOSTROPHES


def is_letter(c):
    return unicodedata.category(c).startswith("L") and c != "\u02bc"


def is_mark(c):
    return unicodedata.category(c).startswith("M")


def words(text):
    """(start, end) of every word, in characters."""
    spans = []
    i, n = 0, len(text)
    while i < n:
        if not is_letter(text[i]):
            i += 1
            continue
        start = i
        i += 1
        while i < n:
            if is_letter(text[i]) or is_mark(text[i]):
                i += 1
            elif text[i] in JOINERS and i + 1 < n and is_letter(text[i + 1]):
                i += 2
            else:
                break
        spans.append((start, i))
    return spans


def fold(word, upper=True):
    word = unicodedata.normalize("NFC", word)
    for a in APOSTROPHES:
        word = word.replace(a, "'")
    if not upper:
        return word
    return "".join(c.upper() if len(c.upper()) == 1 else c for c in word)


def trimmed(text):
    # Blanks, tabs and line breaks (everything up to the blank) at both ends.
    a, b = 0, len(text)
    while a < b and text[a] <= " ":
        a += 1
    while b > a and text[b - 1] <= " ":
        b -= 1
    return text[a:b]


def records(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))


def expect(path, typed, upper=True):
    rows = records(path)
    freq, cases = Counter(), Counter()
    by_group, by_language = Counter(), Counter()
    out = []
    for r in rows:
        text = r["TEXT"]
        counted = Counter(fold(text[a:b], upper) for a, b in words(text))
        out.append("R\t%s\t%s\t%s\t%s\t%s" % (r["ID"], r["GROUP"], r["LANGUAGE"], r["SCORE"], text))
        for w, k in sorted(counted.items()):
            freq[w] += k
            cases[w] += 1
            by_group[w, r["GROUP"]] += k
            by_language[w, r["LANGUAGE"]] += k
            out.append("C\t%s\t%s\t%d" % (r["ID"], w, k))
    out += ["W\t%s\t%d\t%d" % (w, freq[w], cases[w]) for w in sorted(freq)]
    out += ["G\t%s\t%s\t%d" % (w, g, k) for (w, g), k in sorted(by_group.items())]
    out += ["L\t%s\t%s\t%d" % (w, g, k) for (w, g), k in sorted(by_language.items())]
    for t in typed:
        target = fold(t)
        for r in rows:
            text = r["TEXT"]
            for a, b in words(text):
                if fold(text[a:b]) == target:
                    word = text[a:b]
                    out.append("K\t%s\t%s\t%s\t%s\t%s\t%s" % (t, r["ID"], word, fold(word), trimmed(text[:a]), trimmed(text[b:])))
    return out


def variants(path, folder):
    rows = records(path)
    names = list(rows[0].keys())

    def written(delimiter, decimal):
        s = io.StringIO()
        w = csv.writer(s, delimiter=delimiter, lineterminator="\r\n")
        w.writerow(names)
        for r in rows:
            w.writerow([r[n].replace(".", decimal) if n == "SCORE" else r[n] for n in names])
        return s.getvalue()

    for name, encoding in (("utf16le.csv", "utf-16-le"), ("utf16be.csv", "utf-16-be")):
        with open(folder + "/" + name, "w", encoding=encoding, newline="") as f:
            f.write("\ufeff" + written(",", "."))
    with open(folder + "/semicolons.csv", "w", encoding="utf-8", newline="") as f:
        f.write(written(";", ","))


def dump(table):
    import dbfread

    out = []
    for r in dbfread.DBF(table, encoding="utf-8", char_decode_errors="strict"):
        for name, value in r.items():
            if isinstance(value, str):
                value = value.rstrip("\x00")
            out.append("F\t%s\t%s" % (name, "" if value is None else value))
        out.append("-")
    return out


def main(argv):
    if len(argv) >= 2 and argv[0] == "expect":
        lines = expect(argv[1], argv[2:])
    elif len(argv) == 2 and argv[0] == "cased":
        lines = [l for l in expect(argv[1], [], upper=False) if l.startswith("W\t")]
    elif len(argv) == 3 and argv[0] == "variants":
        variants(argv[1], argv[2])
        lines = []
    elif len(argv) == 2 and argv[0] == "dbf":
        lines = dump(argv[1])
    else:
        sys.exit(__doc__)
    for line in lines:
        assert "\n" not in line and line.count("\t") <= 6, line
    sys.stdout.buffer.write("".join(l + "\n" for l in lines).encode("utf-8"))


if __name__ == "__main__":
    main(sys.argv[1:])
