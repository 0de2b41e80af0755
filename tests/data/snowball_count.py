"""An independent count of a text with a language's stop words and Snowball stemmer.

    snowball_count.py LANGUAGE-CODE ALGORITHM TEXT-FILE

The words are the runs of letters of the text (the count's word rule for text
without digits, apostrophes or hyphens), upper-cased a character at a time
(simple case mapping: "ß" stays "ß"). A word that is a stop word is dropped;
any other is lower-cased, stemmed by Python's snowballstemmer and upper-cased,
and dropped when the stem is a stop word. The stop words come from
Lingua::StopWords through perl. Prints "WORD<TAB>COUNT" lines, sorted.
"""
import collections
import re
import subprocess
import sys

import snowballstemmer


def upper(word):
    return "".join(c.upper() if len(c.upper()) == 1 else c for c in word)


def main():
    code, algorithm, text_file = sys.argv[1:4]
    listing = subprocess.run(
        ["perl", "-CS", "-MLingua::StopWords=getStopWords", "-e",
         'print "$_\\n" for keys %{getStopWords($ARGV[0], "UTF-8")}', code],
        check=True, capture_output=True, text=True, encoding="utf-8").stdout
    stops = {upper(w) for w in listing.split("\n") if w}
    stemmer = snowballstemmer.stemmer(algorithm)
    with open(text_file, encoding="utf-8") as f:
        text = f.read()
    counts = collections.Counter()
    for word in re.findall(r"[^\W\d_]+", text):
        if upper(word) in stops:
            continue
        stem = upper(stemmer.stemWord(word.lower()))
        if stem not in stops:
            counts[stem] += 1
    for word in sorted(counts):
        sys.stdout.write(f"{word}\t{counts[word]}\n")


main()
