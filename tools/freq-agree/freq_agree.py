#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Agreement of both rule sets with espeak-ng pt-br on the words people meet.

  tools/freq-agree/freq_agree.py [--build build] [--part check|tune|all]
                                 [--dictionary] [--show N] [--failures DIR]
                                 [--keep-spelled]

For each frequency list (subtitles, wikipedia) it reports, on one part
(the check part by default), agreement by word (each word once) and by use
(a word of rank r weighs 1/r): the translator with open and closed e and o
apart and merged, the engine's phonemes and its stress.  --dictionary adds
the check part of the dictionary sample (translator-agree, tts-agree), by
word only.  The lists are fetched on first use (freqlists.py)."""
import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import freqlists  # noqa: E402
import judge  # noqa: E402


def share(entries, ok):
    n = len(entries)
    w = sum(1.0 / r for _, r in entries)
    by_type = 100.0 * sum(1 for e in entries if ok(e[0])) / n
    by_use = 100.0 * sum(1.0 / r for e in entries if ok(e[0]) for r in [e[1]]) / w
    return by_type, by_use


def measure(build, entries, exceptions, engine_exceptions=None):
    words = [w for w, _ in entries]
    tr = judge.translator_verdicts(build, exceptions, words, judge.espeak(words, True))
    en = judge.engine_verdicts(build, words, judge.espeak(words, False), engine_exceptions)
    return {
        "translator, open/closed apart": share(entries, lambda w: tr[w][0]),
        "translator, merged": share(entries, lambda w: tr[w][1]),
        "engine phonemes": share(entries, lambda w: en[w][0]),
        "engine stress": share(entries, lambda w: en[w][1]),
    }, tr, en


def dictionary(build, exceptions, engine_exceptions=None):
    """The check part of the dictionary sample of translator-agree (10 000
    words) and of tools/tts-agree/run.sh (every 8th word, 10 000), by word."""
    words = judge.agree.sample_words("/usr/share/dict/brazilian", 10000, part="check")
    tr = judge.translator_verdicts(build, exceptions, words, judge.espeak(words, True))
    with open("/usr/share/dict/brazilian", encoding="utf-8") as f:
        listed = [w.strip() for w in f if re.fullmatch(r"[a-záéíóúâêôãõàçü]+", w.strip())]
    listed = [w for w in listed if freqlists.in_check_part(w)]
    sample = [w for k, w in enumerate(listed, 1) if k % 8 == 0][:10000]
    en = judge.engine_verdicts(build, sample, judge.espeak(sample, False), engine_exceptions)
    n, m = len(words), len(sample)
    return {
        "translator, open/closed apart": 100.0 * sum(tr[w][0] for w in words) / n,
        "translator, merged": 100.0 * sum(tr[w][1] for w in words) / n,
        "engine phonemes": 100.0 * sum(en[w][0] for w in sample) / m,
        "engine stress": 100.0 * sum(en[w][1] for w in sample) / m,
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--part", choices=["check", "tune", "all"], default="check")
    ap.add_argument("--exceptions", help="translator exception file (default: the build's)")
    ap.add_argument("--engine-exceptions", help="engine exception file, UTF-8 (default: the build's)")
    ap.add_argument("--dictionary", action="store_true")
    ap.add_argument("--show", type=int, default=0, help="list the N most used disagreeing words")
    ap.add_argument("--failures", help="write each list's disagreeing words into this folder")
    ap.add_argument("--keep-spelled", action="store_true",
                    help="keep the words espeak-ng reads letter by letter (dropped by default)")
    args = ap.parse_args()
    exc = args.exceptions or os.path.join(args.build, "drive_c", "kvsys", "som", "difones",
                                          "portug.exc")
    rows = {}
    print(f"| measure ({args.part} part) | " + " | ".join(
        f"{n} by word | {n} by use" for n in freqlists.LISTS) +
        (" | dictionary by word |" if args.dictionary else " |"))
    print("|---|" + "---|---|" * len(freqlists.LISTS) + ("---|" if args.dictionary else ""))
    sizes = []
    for name in freqlists.LISTS:
        entries = freqlists.part(freqlists.load(name, keep_spelled=args.keep_spelled), args.part)
        sizes.append(f"{name} {len(entries)} words")
        figures, tr, en = measure(args.build, entries, exc, args.engine_exceptions)
        for k, v in figures.items():
            rows.setdefault(k, []).extend(v)
        if args.failures:
            os.makedirs(args.failures, exist_ok=True)
            with open(os.path.join(args.failures, f"{name}-translator.txt"), "w") as f:
                for w, r in entries:
                    if not tr[w][0]:
                        f.write(f"{r}\t{w}\t{tr[w][2]}\n")
            with open(os.path.join(args.failures, f"{name}-engine.txt"), "w") as f:
                for w, r in entries:
                    if not (en[w][0] and en[w][1]):
                        f.write(f"{r}\t{w}\t{en[w][2]}\n")
        if args.show:
            bad = [(r, w) for w, r in entries if not tr[w][0]][: args.show]
            print(f"<!-- {name}, translator: " + " ".join(w for _, w in bad) + " -->",
                  file=sys.stderr)
            bad = [(r, w) for w, r in entries if not en[w][0]][: args.show]
            print(f"<!-- {name}, engine: " + " ".join(w for _, w in bad) + " -->",
                  file=sys.stderr)
    dic = dictionary(args.build, exc, args.engine_exceptions) if args.dictionary else {}
    for k, v in rows.items():
        cells = " | ".join(f"{x:.2f} %" for x in v)
        print(f"| {k} | {cells} |" + (f" {dic[k]:.2f} % |" if dic else ""))
    print("words: " + ", ".join(sizes))


if __name__ == "__main__":
    main()
