#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Judge a change to the engine's rules without looking at the check parts.

  tools/tts-agree/folds.py [--build build] [--failures DIR] [--classes]

The tuning part of each frequency list is split once more, by another hash
of the word, into fold A and fold B.  Exceptions are generated (as
tools/freq-agree/make_exceptions.py engine does) from fold A's words only,
and the engine, with the build's rules and those exceptions, is measured on
fold B by word and by use (a word of rank r weighs 1/r).  A rule change is
kept when fold B gets better.  --failures writes the words of fold A that the rules
(without generated exceptions) say otherwise (rank, word, fault, ours | espeak-ng's)
to learn from; --classes sums those faults by kind, by use.  Run `cmake --build build --target
tts_data` first so that the build holds the rules being judged."""
import argparse
import collections
import difflib
import hashlib
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tools", "freq-agree"))
import freqlists  # noqa: E402
import judge  # noqa: E402
import make_exceptions  # noqa: E402


def in_fold_b(word):
    return hashlib.sha1(("fold:" + word).encode("utf-8")).digest()[0] % 2 == 1


def folds():
    """{list name: (fold A entries, fold B entries)} of the tuning parts."""
    out = {}
    for name in freqlists.LISTS:
        tune = freqlists.part(freqlists.load(name), "tune")
        out[name] = ([e for e in tune if not in_fold_b(e[0])], [e for e in tune if in_fold_b(e[0])])
    return out


def share(entries, ok):
    n = len(entries)
    w = sum(1.0 / r for _, r in entries)
    return (100.0 * sum(1 for e in entries if ok(e[0])) / n,
            100.0 * sum(1.0 / r for x, r in entries if ok(x)) / w)


def fault_classes(ours, theirs):
    """The kinds of difference between two phoneme strings."""
    a, b = ours.split(), theirs.split()
    kinds = set()
    for op, i1, i2, j1, j2 in difflib.SequenceMatcher(a=a, b=b, autojunk=False).get_opcodes():
        if op == "equal":
            continue
        pair = (" ".join(a[i1:i2]), " ".join(b[j1:j2]))
        vowels = {"a", "E", "e", "i", "O", "o", "u", "@", "I", "U"}
        if set(pair[0].split()) | set(pair[1].split()) <= {"E", "e"}:
            kinds.add("e open/closed")
        elif set(pair[0].split()) | set(pair[1].split()) <= {"O", "o"}:
            kinds.add("o open/closed")
        elif set(pair[0].split()) | set(pair[1].split()) <= vowels:
            kinds.add("vowel reduction")
        elif any(p in ("an", "en", "in", "on", "un") for p in pair[0].split() + pair[1].split()):
            kinds.add("nasal")
        elif set(pair[0].split()) | set(pair[1].split()) <= {"y", "w", "i", "u", "I", "U"}:
            kinds.add("glide")
        elif set(pair[0].split()) | set(pair[1].split()) <= {"s", "z", "S", "Z", "k", "s2"}:
            kinds.add("s z S ks")
        elif set(pair[0].split()) | set(pair[1].split()) <= {"r", "r2", "x"}:
            kinds.add("r")
        else:
            kinds.add("other")
    return kinds


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--failures", help="write fold A's disagreeing words into this folder")
    ap.add_argument("--classes", action="store_true", help="fold A's faults by kind, by use")
    args = ap.parse_args()
    parts = folds()
    best = {}
    for a, _ in parts.values():
        for w, r in a:
            best[w] = min(r, best.get(w, r))
    ranked = sorted(best.items(), key=lambda e: (e[1], e[0]))
    backend = make_exceptions.Engine(args.build)
    with open(backend.default, encoding="utf-8") as f:
        head = make_exceptions.split_file(f.read())
    with open(os.devnull, "w") as quiet:
        entries = make_exceptions.generate(backend, ranked, head, log=quiet)
    with tempfile.NamedTemporaryFile("w", suffix=".exc", delete=False, encoding="utf-8") as f:
        f.write(make_exceptions.render(head, entries))
        exc = f.name
    # fold A's faults are those of the rules (and the hand-written entries):
    # the generated entries would hide them
    with tempfile.NamedTemporaryFile("w", suffix=".exc", delete=False, encoding="utf-8") as f:
        f.write(head)
        rules_only = f.name
    try:
        print("| fold B (exceptions from fold A) | " +
              " | ".join(f"{n} by word | {n} by use" for n in parts) + " |")
        print("|---|" + "---|---|" * len(parts))
        rows = collections.defaultdict(list)
        classes = collections.Counter()
        total_use = 0.0
        for name, (a, b) in parts.items():
            words = [w for w, _ in b]
            v = judge.engine_verdicts(args.build, words, judge.espeak(words, False), exc)
            rows["engine phonemes"].extend(share(b, lambda w: v[w][0]))
            rows["engine stress"].extend(share(b, lambda w: v[w][1]))
            if args.failures or args.classes:
                words = [w for w, _ in a]
                va = judge.engine_verdicts(args.build, words, judge.espeak(words, False), rules_only)
                total_use += sum(1.0 / r for _, r in a)
                bad = [(r, w) for w, r in a if not (va[w][0] and va[w][1])]
                for r, w in bad:
                    cols = va[w][2].split("\t")
                    kinds = set() if va[w][0] else fault_classes(cols[0], cols[2])
                    if not va[w][1]:
                        kinds.add("stress")
                    for k in kinds:
                        classes[k] += 1.0 / r
                if args.failures:
                    os.makedirs(args.failures, exist_ok=True)
                    with open(os.path.join(args.failures, f"{name}-foldA.txt"), "w") as f:
                        for r, w in bad:
                            kind = ("" if va[w][0] else "PHON ") + ("" if va[w][1] else "STRESS")
                            f.write(f"{r}\t{w}\t{kind.strip()}\t{va[w][2]}\n")
        for k, cells in rows.items():
            print(f"| {k} | " + " | ".join(f"{x:.2f} %" for x in cells) + " |")
        print("words: " + ", ".join(f"{n} A {len(a)} B {len(b)}" for n, (a, b) in parts.items()))
        if args.classes:
            print("fold A faults by use (share of the lists' summed use):")
            for k, x in classes.most_common():
                print(f"  {k}: {100.0 * x / total_use:.2f} %")
    finally:
        os.unlink(exc)
        os.unlink(rules_only)


if __name__ == "__main__":
    main()
