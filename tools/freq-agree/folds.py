#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The built-in voice's translator judged on words its data never saw.

  tools/freq-agree/folds.py [--build build] [--rules FILE] [--show N] [--keep DIR]
                            [--set NAME=VALUE]...

The tuning parts (both frequency lists and the dictionary sample) are split
once more, by another hash of the word, into fold A and fold B.  The learned
stressed-vowel rules (learn_vowels.py) and the generated exception entries
(make_exceptions.py) are made again from fold A alone, over the hand-written
rules of FILE (default data/diphone/regras.rgr), and the translator is
measured on fold B: open and closed e and o apart and merged, by word and by
use (a word of rank r weighs 1/r).  A change to the rules or the learner is
kept when fold B gains; the check parts stay unread.  --show N lists the N
most used words of fold A that the rules alone get wrong (what a rule mend
may learn from; fold B's words stay unread too).  --keep DIR keeps fold A's
rule and exception files.  Nothing under data/ is written."""
import argparse
import ast
import hashlib
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import freqlists  # noqa: E402
import judge  # noqa: E402
import learn_vowels  # noqa: E402
import make_exceptions  # noqa: E402


def in_fold_b(word):
    return hashlib.md5(("fold:" + word).encode("utf-8")).digest()[0] % 2 == 1


class FoldTranslator(make_exceptions.Translator):
    """The generator's translator, with a rule file of its own."""

    def __init__(self, build, rules):
        super().__init__(build)
        self.rules = rules

    def agreeing(self, entries_text, words, reference):
        with tempfile.NamedTemporaryFile("w", suffix=".exc", delete=False) as f:
            f.write(entries_text)
            path = f.name
        try:
            v = judge.translator_verdicts(self.build, path, words,
                                          [reference[w] for w in words], self.rules)
        finally:
            os.unlink(path)
        return {w for w in words if v[w][0]}


def share(entries, ok):
    w = sum(1.0 / r for _, r in entries)
    return (100.0 * sum(1 for x, _ in entries if ok(x)) / len(entries),
            100.0 * sum(1.0 / r for x, r in entries if ok(x)) / w)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--rules", default=os.path.join(judge.SOURCE, "data", "diphone", "regras.rgr"))
    ap.add_argument("--show", type=int, default=0,
                    help="list fold A's N most used words the rules alone get wrong")
    ap.add_argument("--set", action="append", default=[], metavar="NAME=VALUE",
                    help="try another value of one of learn_vowels' settings (WEIGHT_K=100)")
    ap.add_argument("--keep", help="folder to keep fold A's rule and exception files in")
    args = ap.parse_args()
    for setting in args.set:
        name, value = setting.split("=", 1)
        setattr(learn_vowels, name, type(getattr(learn_vowels, name))(ast.literal_eval(value)))
    lists = {n: freqlists.part(freqlists.load(n), "tune") for n in freqlists.LISTS}
    dictionary = judge.agree.sample_words("/usr/share/dict/brazilian", 20000, part="tune")
    best = {}
    for entries in lists.values():
        for w, r in entries:
            if not in_fold_b(w):
                best[w] = min(r, best.get(w, r))
    ranked_a = sorted(best.items(), key=lambda e: (e[1], e[0]))
    words_a = sorted(set(best) | {w for w in dictionary if not in_fold_b(w)})

    tmp = args.keep or tempfile.mkdtemp(prefix="folds-")
    os.makedirs(tmp, exist_ok=True)
    rules = os.path.join(tmp, "regras.rgr")
    text = learn_vowels.learned_rules(args.build, learn_vowels.read_rules(args.rules), words_a,
                                      best)
    with open(rules, "w", encoding="latin-1", newline="\n") as f:
        f.write(text)
    with open(make_exceptions.Translator.default, encoding="ascii") as f:
        head = make_exceptions.split_file(f.read())
    backend = FoldTranslator(args.build, rules)
    if args.show:
        with tempfile.NamedTemporaryFile("w", suffix=".exc", delete=False) as f:
            f.write(head)
            bare = f.name
        words = [w for w, _ in ranked_a]
        v = judge.translator_verdicts(args.build, bare, words, judge.espeak(words, True), rules)
        os.unlink(bare)
        bad = [f"{w}:{v[w][2]}" for w in words if not v[w][0]][: args.show]
        print("<!-- fold A, rules alone: " + " ".join(bad) + " -->", file=sys.stderr)
    entries = make_exceptions.generate(backend, ranked_a, head)
    exc = os.path.join(tmp, "portug.exc")
    with open(exc, "w", encoding="ascii", newline="\n") as f:
        f.write(make_exceptions.render(head, entries))

    print("| fold B | by word, apart | by use, apart | by word, merged | by use, merged |")
    print("|---|---|---|---|---|")
    for name, all_entries in lists.items():
        fold = [(w, r) for w, r in all_entries if in_fold_b(w)]
        words = [w for w, _ in fold]
        v = judge.translator_verdicts(args.build, exc, words, judge.espeak(words, True), rules)
        a, b = share(fold, lambda w: v[w][0]), share(fold, lambda w: v[w][1])
        print(f"| {name} ({len(fold)} words) | {a[0]:.2f} % | {a[1]:.2f} % | {b[0]:.2f} % | {b[1]:.2f} % |")
    fold = [w for w in dictionary if in_fold_b(w)]
    v = judge.translator_verdicts(args.build, exc, fold, judge.espeak(fold, True), rules)
    print(f"| dictionary ({len(fold)} words) | {100.0 * sum(v[w][0] for w in fold) / len(fold):.2f} % | | "
          f"{100.0 * sum(v[w][1] for w in fold) / len(fold):.2f} % | |")


if __name__ == "__main__":
    main()
