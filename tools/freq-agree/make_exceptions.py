#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Exception entries for the frequent words whose rules disagree with espeak-ng.

  tools/freq-agree/make_exceptions.py translator|engine [--build build]
        [--words FILE] [--output FILE]

For each word of the tuning part of both frequency lists (or of FILE, a list
of `word TAB rank` lines) that the rules say otherwise than espeak-ng pt-br,
respellings of the word are tried, simplest first (an accent that gives the
stressed vowel its quality, x written as the sound it has, vowels written
with the open or closed mark), and the first one that makes the word agree
with espeak-ng becomes its entry, in that translator's own notation.  A word
that a shorter entry already serves through the final s and m lookup gets
none.  The entries replace everything after the marker line of the
exception file (data/diphone/portug.exc or data/tts/portug.exc); what stands
before it is kept as it is.  The same inputs give the same file, byte for
byte; at most LIMIT lines in all."""
import argparse
import itertools
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import freqlists  # noqa: E402
import judge  # noqa: E402

LIMIT = 15000
MARKER = "|Generated below by tools/freq-agree/make_exceptions.py from espeak-ng pt-br, do not edit"
MAX_CANDIDATES = 80

# The translator's internal word form of an accented letter.
INTERNAL = {"á": "a'", "à": "a`", "â": "a^", "ã": "a~", "é": "e'", "ê": "e^", "í": "i'",
            "ó": "o'", "ô": "o^", "õ": "o~", "ú": "u'", "ü": 'u"', "ç": "ss"}


def internal_form(word):
    out = []
    for i, c in enumerate(word):
        if c in "wy" and (i > 0 or i + 1 < len(word)):
            c = "u" if c == "w" else "i"
        out.append(INTERNAL.get(c, c))
    return "".join(out)


def units(s, marks):
    """The word cut into letters, each with the accent marks after it."""
    out = []
    for c in s:
        if out and c in marks:
            out[-1] += c
        else:
            out.append(c)
    return out


class Translator:
    name = "translator"
    default = os.path.join(judge.SOURCE, "data", "diphone", "portug.exc")
    encoding = "ascii"

    def __init__(self, build):
        self.build = build

    def key(self, word):
        return internal_form(word)

    def candidates(self, word):
        u = units(internal_form(word), "'`^~\"")
        edits = []  # (index, replacement) per change
        for i, x in enumerate(u):
            base = x[0]
            if base in "eo":
                open_, closed = ("e'", "e^") if base == "e" else ("o'", "o^")
                digits = ("6", "2") if base == "e" else ("7", "4")
                opts = [o for o in (open_, closed, digits[0], digits[1]) if o != x]
                edits.append([(i, o) for o in opts])
            elif x == "x":
                edits.append([(i, o) for o in ("ks", "z", "ss", "ch")])
            elif base in "aiu" and len(x) == 1:
                edits.append([(i, x + "'")])
        singles = [c for group in edits for c in group]
        out = []
        for c in singles:
            out.append(self._apply(u, [c]))
        for c in singles:
            out.append(self._apply(u, [c], digits_after=True))
        for g1, g2 in itertools.combinations(edits, 2):
            for a in g1:
                for b in g2:
                    out.append(self._apply(u, [a, b]))
                    out.append(self._apply(u, [a, b], digits_after=True))
        seen, unique = set(), []
        for c in out:
            if c not in seen and c != internal_form(word):
                seen.add(c)
                unique.append(c)
        return unique[:MAX_CANDIDATES]

    @staticmethod
    def _apply(u, changes, digits_after=False):
        u = list(u)
        for i, r in changes:
            u[i] = r
        if digits_after:
            # vowels after the first accented one are written as digits, so
            # that the stress finder passes over them
            accented = [i for i, r in changes if r[-1:] in "'^"]
            if not accented:
                return "".join(u)
            start = accented[0] + 1
            last = max((k for k, x in enumerate(u) if x[0] in "aeiou"), default=-1)
            for k in range(start, len(u)):
                x = u[k]
                if len(x) == 1 and x in "aeiou":
                    final = k == last and all(y in "sm" for y in u[k + 1:])
                    u[k] = {"a": "1", "e": "3" if final else "2", "i": "3",
                            "o": "5" if final else "4", "u": "5"}[x]
        return "".join(u)

    def agreeing(self, entries_text, words, reference):
        with tempfile.NamedTemporaryFile("w", suffix=".exc", delete=False) as f:
            f.write(entries_text)
            path = f.name
        try:
            v = judge.translator_verdicts(self.build, path, words, [reference[w] for w in words])
        finally:
            os.unlink(path)
        return {w for w in words if v[w][0]}

    def reference(self, words):
        return dict(zip(words, judge.espeak(words, True)))


ENGINE_ACCENT = {"A": ("Á", "Â"), "E": ("É", "Ê"), "I": ("Í",), "O": ("Ó", "Ô"), "U": ("Ú",)}
ENGINE_UPPER = str.maketrans("áàâãéêíóôõúüç", "ÁÀÂÃÉÊÍÓÔÕÚÜÇ")


class Engine:
    name = "engine"
    default = os.path.join(judge.SOURCE, "data", "tts", "portug.exc")
    encoding = "utf-8"

    def __init__(self, build):
        self.build = build

    def key(self, word):
        return word.translate(ENGINE_UPPER).upper()

    def candidates(self, word):
        w = self.key(word)
        accented = any(c in "ÁÀÂÃÉÊÍÓÔÕÚ" for c in w)
        edits = []
        for i, c in enumerate(w):
            if c in ENGINE_ACCENT and not accented:
                edits.append([(i, a) for a in ENGINE_ACCENT[c]])
            elif c in "ÉÊÓÔ":
                swap = {"É": "Ê", "Ê": "É", "Ó": "Ô", "Ô": "Ó"}[c]
                edits.append([(i, swap)])
            elif c == "X":
                edits.append([(i, r) for r in ("KS", "Z", "SS", "CH")])
        singles = [c for g in edits for c in g]
        out = [self._apply(w, [c]) for c in singles]
        for g1, g2 in itertools.combinations(edits, 2):
            for a in g1:
                for b in g2:
                    out.append(self._apply(w, [a, b]))
        seen, unique = set(), []
        for c in out:
            if c not in seen and c != w:
                seen.add(c)
                unique.append(c)
        return unique[:MAX_CANDIDATES]

    @staticmethod
    def _apply(w, changes):
        s = list(w)
        for i, r in changes:
            s[i] = r
        return "".join(s)

    def agreeing(self, entries_text, words, reference):
        with tempfile.NamedTemporaryFile("w", suffix=".exc", delete=False, encoding="utf-8") as f:
            f.write(entries_text)
            path = f.name
        try:
            v = judge.engine_verdicts(self.build, words, [reference[w] for w in words], path)
        finally:
            os.unlink(path)
        return {w for w in words if v[w][0] and v[w][1]}

    def reference(self, words):
        return dict(zip(words, judge.espeak(words, False)))


def split_file(text):
    """The hand-written part of an exception file, up to its marker line."""
    lines = text.splitlines(keepends=True)
    for i, line in enumerate(lines):
        if line.rstrip("\r\n") == MARKER:
            return "".join(lines[:i])
    return text if text.endswith("\n") or not text else text + "\n"


def render(head, entries):
    body = "".join(f"{k}={v}\n" for k, v in sorted(entries.items(), key=lambda e: e[0].encode("utf-8")))
    return head + MARKER + "\n" + body


def stems(key):
    """The shorter words the final s and m lookup tries for this one."""
    while key and key[-1] in "smSM":
        key = key[:-1]
        if key:
            yield key


def generate(backend, ranked, head, log=sys.stderr, limit=LIMIT):
    """Entries {key: replacement} for the words of `ranked` [(word, rank)]."""
    # A w or y is turned into u or i before the lookup, so such a word's
    # entry would also be another word's (ryo would serve rio).
    ranked = [(w, r) for w, r in ranked if not any(c in "wy" for c in w)]
    # A word the hand-written part already has, itself or through the final
    # s and m lookup, is left as it says (there espeak-ng is known to be
    # wrong, as for the noun olho and the fruit pera).
    held = {line.split("=", 1)[0] for line in head.splitlines() if "=" in line}
    held |= {k.upper() for k in held}
    ranked = [(w, r) for w, r in ranked
              if backend.key(w) not in held and not any(k in held for k in stems(backend.key(w)))]
    words = [w for w, _ in ranked]
    rank = dict(ranked)
    keys = {w: backend.key(w) for w in words}
    reference = backend.reference(words)
    base_ok = backend.agreeing(head, words, reference)
    pending = sorted((w for w in words if w not in base_ok), key=lambda w: (rank[w], w))
    print(f"{backend.name}: {len(words)} words, {len(pending)} disagree", file=log)
    cands = {w: backend.candidates(w) for w in pending}
    entries = {}
    for step in range(MAX_CANDIDATES):
        trying = {w: cands[w][step] for w in pending if step < len(cands[w])}
        if not trying:
            break
        trial = dict(entries)
        for w, c in trying.items():
            trial[keys[w]] = c
        ok = backend.agreeing(render(head, trial), list(trying), reference)
        for w in trying:
            if w in ok:
                entries[keys[w]] = trying[w]
        pending = [w for w in pending if w not in ok]
    # An entry that the lookup of a shorter word's entry makes needless goes.
    by_key = {keys[w]: w for w in words}
    for k in sorted(entries, key=len, reverse=True):
        if any(s in entries for s in stems(k)):
            trial = {x: y for x, y in entries.items() if x != k}
            if by_key[k] in backend.agreeing(render(head, trial), [by_key[k]], reference):
                entries = trial
    # Words that were right and that another word's entry turned wrong
    # through the lookup keep their own spelling.
    now_ok = backend.agreeing(render(head, entries), words, reference)
    for w in sorted(base_ok - now_ok):
        entries[keys[w]] = keys[w]
    # Only entries that still hold together stay; the most used first when
    # the file would be too long.
    for _ in range(3):
        ok = backend.agreeing(render(head, entries), words, reference)
        held = {keys[w] for w in ok}
        entries = {k: v for k, v in entries.items() if k in held}
    room = max(0, limit - head.count("\n") - 1)
    if len(entries) > room:
        keep = sorted(entries, key=lambda k: (rank[by_key[k]], k))[:room]
        entries = {k: entries[k] for k in keep}
    print(f"{backend.name}: {len(entries)} entries, {len(pending)} words left to the rules",
          file=log)
    return entries


def read_ranked(path):
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                w, r = line.split()
                out.append((w, int(r)))
    return out


def tuning_words():
    """Words of the tuning parts of both lists, each with its best rank."""
    best = {}
    for name in freqlists.LISTS:
        for w, r in freqlists.part(freqlists.load(name), "tune"):
            best[w] = min(r, best.get(w, r))
    return sorted(best.items(), key=lambda e: (e[1], e[0]))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("which", choices=["translator", "engine"])
    ap.add_argument("--build", default="build")
    ap.add_argument("--words", help="word TAB rank lines instead of the lists' tuning parts")
    ap.add_argument("--exceptions", help="the exception file to rewrite (default: data/'s)")
    ap.add_argument("--output", help="where to write it (default: the same file)")
    ap.add_argument("--limit", type=int, default=LIMIT,
                    help="lines the file may have in all (the loaders read 15000)")
    args = ap.parse_args()
    backend = (Translator if args.which == "translator" else Engine)(args.build)
    path = args.exceptions or backend.default
    with open(path, encoding=backend.encoding) as f:
        head = split_file(f.read())
    ranked = read_ranked(args.words) if args.words else tuning_words()
    entries = generate(backend, ranked, head, limit=args.limit)
    with open(args.output or path, "w", encoding=backend.encoding, newline="\n") as f:
        f.write(render(head, entries))


if __name__ == "__main__":
    main()
