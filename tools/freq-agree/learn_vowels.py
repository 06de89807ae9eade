#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Rules for the stressed e and o, learned from the tuning parts.

  tools/freq-agree/learn_vowels.py [--build build] [--rules FILE] [--output FILE]

An unstressed e or o is closed in Brazilian speech and the rule file says so
before anything else; whether the stressed one is open or closed shows only
in the letters around it.  For every word of the tuning parts of both
frequency lists and of the dictionary sample whose stressed e or o the
hand-written rules leave undecided, espeak-ng pt-br's vowel is read from its
transcription (the vowel of the stressed syllable; a word espeak-ng stresses
elsewhere is left out).  The words are sorted into a tree of contexts, the
letters after the vowel first (longer and longer, then the whole rest of the
word) and then the letters before it; each context whose words, weighed by
use, have another majority than the context above it becomes a rule (a
stressed o before a final o learns the singular and the plural apart),
written in the rule file's notation between the lines BEGIN and END of that
vowel's block, the most specific first.  The same inputs give the same file,
byte for byte."""
import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import freqlists  # noqa: E402
import judge  # noqa: E402
import make_exceptions  # noqa: E402

BEGIN = "|Generated below by tools/freq-agree/learn_vowels.py: the stressed {v}, do not edit"
END = "|End of the generated stressed {v}"
OUTPUT = {"E": ("e", "e^"), "O": ("o", "o^")}  # open, closed
SENTINEL = "Q"
MIN_WORDS = 1
# A word of rank r in a frequency list weighs 1 + WEIGHT_K / r in a context's
# vote (a dictionary word 1), so that the patterns of the words met most win
# their context.  A context of a single word still serves the unseen words
# that share it: on a fold of the tuning words not learned from (folds.py),
# MIN_WORDS 1 did better than 2 and 3, and WEIGHT_K 3000 better than 300 and
# 10000.
WEIGHT_K = 3000.0
SPLIT_PLURAL = True
# the third person plural (podem, fossem) learns with its singular (pode,
# fosse): a verb keeps the vowel of its stem
MERGE_M = True
# a word whose stress espeak-ng puts elsewhere than the translator does is
# left out of the vote
STRESS_CHECK = True
MAX_RIGHT = 4   # letters of an open-ended right context
MAX_LEFT = 3
MAX_ANCHORED = 4  # letters after the vowel (plural s aside) of a context tied to the word's end
VOWELS = set("aeiouAEIOU")
CONSONANTS = set("bcdfghjklmnpqrstvwxyz")
MARKS = set("'^`~")


def stressed_at(w):
    """Index of the vowel the translator marks stressed in the word as the
    rule machine has it (None when it marks none)."""
    vowels = sum(c in VOWELS for c in w)
    if any(c in MARKS for c in w[1:]):
        return None
    if vowels < 2 and not (vowels == 1 and w.endswith("l")):
        return None
    state = 0
    n = len(w)
    for k in range(n - 1, -1, -1):
        c = w[k]
        gq = k >= 1 and w[k - 1] in "gq"
        at = None
        if state == 0:
            state = {"a": 5, "e": 5, "o": 5, "i": 3, "u": 3, "m": 2, "s": 4}.get(
                c, 1 if c in "lnrxzbcdfgjkpqtv" else 0)
        elif state == 1:
            if c in VOWELS:
                at = k
        elif state == 2:
            if c in "ae":
                state = 5
            elif c in "iu":
                state = 3
            elif c == "o":
                at = k
        elif state == 3:
            at = k + 1 if (c in CONSONANTS or (c == "u" and gq)) else k
        elif state == 4:
            if c in "aeo":
                state = 5
            elif c in "iu":
                state = 3
        elif state == 5:
            if c in "aeo":
                at = k
            elif c in "iu" and not (c == "u" and gq and k + 1 < n and w[k + 1] in "ei"):
                state = 8
        elif state == 8:
            if c in CONSONANTS or (c == "u" and gq):
                at = k + 1
            else:
                c2 = w[k + 2] if k + 2 < n else ""
                c3 = w[k + 3] if k + 3 < n else ""
                closed = c2 and c2 in "lmnrz" and ((c2 == "n" and c3 == "h") or (
                    c2 == "r" and c3 == "r") or (c3 in CONSONANTS and c3 != "h"))
                at = k + 1 if closed else k
        if at is not None:
            return at if at < n else None
    return 0 if state == 8 else None


def target(w):
    """(index, vowel) of the stressed e or o the rules decide by context."""
    at = stressed_at(w)
    if at is None:
        if sum(c in VOWELS for c in w) != 1 or any(c in MARKS for c in w):
            return None
        at = next(k for k, c in enumerate(w) if c in VOWELS)
    if w[at] not in "eo":
        return None
    return at, w[at].upper()


def espeak_quality(ipa, vowel):
    """'open' or 'closed': the e or o of espeak-ng's stressed syllable."""
    s = ipa.split("ˈ")[-1] if "ˈ" in ipa else ipa
    m = re.search(r"[aɐæeɛiɪoɔuʊə]", s)
    if not m:
        return None
    c = m.group(0)
    if vowel == "E" and c in "eɛ":
        return "open" if c == "ɛ" else "closed"
    if vowel == "O" and c in "oɔ":
        return "open" if c == "ɔ" else "closed"
    return None


IPA_VOWELS = re.compile(r"[aɐæeɛiɪoɔuʊy]+")
LETTER_VOWELS = re.compile(r"[aeiou]+")


def same_stress(key, at, ipa):
    """Whether the vowels after the stressed one are as many in espeak-ng's
    reading as in the letters (a word stressed elsewhere teaches nothing)."""
    tail = ipa.split("ˈ")[-1]
    theirs = len(IPA_VOWELS.findall(tail.replace("ʊ̃", "").replace("ɪ̃", "")))
    rest = re.sub(r"(?<=[gq])u(?=[ei])", "", key[at:])
    ours = len(LETTER_VOWELS.findall(rest))
    return theirs == ours


def split_blocks(text):
    """The rule file without its generated lines, and whether each vowel's
    markers are there."""
    out, skip = [], False
    for line in text.splitlines(keepends=True):
        s = line.rstrip("\r\n")
        if any(s == BEGIN.format(v=v) for v in OUTPUT):
            out.append(line)
            skip = True
            continue
        if any(s == END.format(v=v) for v in OUTPUT):
            skip = False
        if not skip:
            out.append(line)
    text = "".join(out)
    for v in OUTPUT:
        if BEGIN.format(v=v) not in text or END.format(v=v) not in text:
            sys.exit(f"the rule file has no lines {BEGIN.format(v=v)!r} and {END.format(v=v)!r}")
    return text


def fill(text, blocks):
    for v, lines in blocks.items():
        begin = BEGIN.format(v=v) + "\n"
        text = text.replace(begin, begin + "".join(l + "\n" for l in lines), 1)
    return text


def undecided(build, rules_text, exceptions, words):
    """Words whose stressed e or o falls through the hand-written rules."""
    probe = fill(rules_text, {v: [f"({v})={SENTINEL}|"] for v in OUTPUT})
    with tempfile.NamedTemporaryFile("w", suffix=".rgr", delete=False) as f:
        f.write(probe)
        path = f.name
    try:
        ours = judge.translate(build, exceptions, words, path)
    finally:
        os.unlink(path)
    return {w for w in words if SENTINEL in ours.get(w, "").replace("[", "/").replace("]", "/").split("/")}


def chain(w, at):
    """The contexts of one word from the widest to the narrowest, as
    (left, right) in the rule notation."""
    rest, before = w[at + 1:], w[:at]
    core = rest[:-1] if rest.endswith("s") else rest
    if MERGE_M and len(rest) >= 2 and rest[-1] == "m" and rest[-2] in "ae":
        core = rest[:-1]
    nodes = [("", "")]
    for k in range(1, min(len(core), MAX_RIGHT) + 1):
        nodes.append(("", rest[:k].upper()))
    if len(core) > MAX_ANCHORED:
        return nodes
    anchored = core.upper() + "\\%"
    if SPLIT_PLURAL and w[at] == "o" and core.endswith("o"):
        # the plural of a stressed o before a final o often opens it (jogo,
        # jogos), so the two numbers learn apart
        anchored = rest.upper() + "%"
    nodes.append(("", anchored))
    for k in range(1, min(len(before), MAX_LEFT) + 1):
        nodes.append((before[-k:].upper(), anchored))
    if len(before) <= MAX_LEFT:
        nodes.append(("%" + before.upper(), anchored))
    return nodes


def learn(samples, vowel):
    """Rule lines for one vowel from [(word, index, 'open'|'closed', weight)]."""
    counts, weights, children, depth = {}, {}, {}, {}
    for w, at, q, weight in samples:
        parent = None
        for d, node in enumerate(chain(w, at)):
            c = counts.setdefault(node, [0, 0])
            c[0 if q == "open" else 1] += 1
            g = weights.setdefault(node, [0.0, 0.0])
            g[0 if q == "open" else 1] += weight
            depth[node] = d
            if parent is not None:
                children.setdefault(parent, set()).add(node)
            parent = node
    open_, closed = OUTPUT[vowel]
    emitted = []

    def walk(node, inherited):
        o, c = counts[node]
        wo, wc = weights[node]
        label = inherited
        if node == ("", "") or (o + c >= MIN_WORDS and wo != wc):
            label = "open" if wo > wc else "closed"
        if node == ("", "") or label != inherited:
            emitted.append((depth[node], node, label, o, c))
        for child in sorted(children.get(node, ())):
            walk(child, label)

    walk(("", ""), None)
    emitted.sort(key=lambda e: (-e[0], e[1]))
    lines = []
    for _, (l, r), lab, o, c in emitted:
        out = open_ if lab == "open" else closed
        lines.append(f"{l}({vowel}){r}={out}|{o} open {c} closed")
        if MERGE_M and r.endswith("\\%") and r[-3:-2] in ("A", "E"):
            lines.append(f"{l}({vowel}){r[:-2]}M%={out}|")
    return lines


def tuning_words():
    """The words of the tuning parts, both lists' and the dictionary sample's,
    and the best rank of each list word."""
    ranks = dict(make_exceptions.tuning_words())
    words = set(ranks) | set(judge.agree.sample_words("/usr/share/dict/brazilian", 20000,
                                                      part="tune"))
    return sorted(words), ranks


def learned_rules(build, rules_text, words, ranks=None, log=sys.stderr):
    """The rule file text with both generated blocks learned from `words`
    (rules_text without its generated lines, as split_blocks gives it);
    ranks gives a word's best rank in the frequency lists."""
    ranks = ranks or {}
    with open(make_exceptions.Translator.default, encoding="ascii") as f:
        head = make_exceptions.split_file(f.read())
    held = {line.split("=", 1)[0] for line in head.splitlines() if "=" in line}
    words = [w for w in words if not any(c in "wy" for c in w)]
    keys = {w: make_exceptions.internal_form(w) for w in words}
    words = [w for w in words if keys[w] not in held
             and not any(s in held for s in make_exceptions.stems(keys[w]))]
    with tempfile.NamedTemporaryFile("w", suffix=".exc", delete=False) as f:
        f.write(head)
        exc = f.name
    try:
        open_words = undecided(build, rules_text, exc, words)
    finally:
        os.unlink(exc)
    found = {w: target(keys[w]) for w in sorted(open_words)}
    found = {w: t for w, t in found.items() if t}
    ipa = dict(zip(found, judge.espeak(list(found), True)))
    samples = {v: [] for v in OUTPUT}
    for w, (at, v) in found.items():
        q = espeak_quality(ipa[w], v)
        if q and (not STRESS_CHECK or same_stress(keys[w], at, ipa[w])):
            r = ranks.get(w)
            samples[v].append((keys[w], at, q, 1.0 + (WEIGHT_K / r if r else 0.0)))
    blocks = {v: learn(s, v) for v, s in samples.items()}
    for v in OUTPUT:
        print(f"stressed {v}: {len(samples[v])} words, {len(blocks[v])} rules", file=log)
    return fill(rules_text, blocks)


def read_rules(path):
    # read and written as bytes: the comments hold IPA in UTF-8
    with open(path, encoding="latin-1") as f:
        return split_blocks(f.read())


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--rules", default=os.path.join(judge.SOURCE, "data", "diphone", "regras.rgr"))
    ap.add_argument("--output", help="where to write the rule file (default: the same file)")
    args = ap.parse_args()
    words, ranks = tuning_words()
    text = learned_rules(args.build, read_rules(args.rules), words, ranks)
    with open(args.output or args.rules, "w", encoding="latin-1", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
