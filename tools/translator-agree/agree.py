#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Word-level agreement of the translator with espeak-ng's pt-br phonemes.

Both transcriptions are brought to one coarse notation: no stress, a and
its reduced forms as one vowel, an unstressed i or u and a glide of the same
place as one sound, nasality before a nasal consonant dropped, and the
strong r written x.

usage: agree.py TOOL RULES EXCEPTIONS [--words FILE] [--count N] [--show N]
                [--part tune|check|all]

The word list is split once by a hash of each word: a third is the check
part, never tuned on; rules are tuned on the rest (--part tune).
"""
import argparse
import random
import re
import subprocess
import sys
import unicodedata
import zlib

VOWELS = "aeiouEO"


def in_part(word, part):
    check = zlib.crc32(word.encode("utf-8")) % 3 == 0
    return part == "all" or check == (part == "check")


def sample_words(path, count, seed=1, part="all"):
    with open(path, encoding="utf-8") as f:
        words = [w.strip() for w in f]
    words = [w for w in words if w and re.fullmatch(r"[a-zà-ÿ]+", w) and len(w) > 1]
    words = [w for w in words if in_part(w, part)]
    random.Random(seed).shuffle(words)
    return sorted(words[:count])


def finish(s):
    # A nasal vowel before a nasal consonant is an oral one; before p and b
    # the m of a nasal vowel is not a sound of its own.
    s = s.replace("L", "li")
    s = re.sub(r"e~?[ji]~?m(?=[pb])", "e~", s)
    s = re.sub(r"~(?=[mnJ])", "", s)
    s = re.sub(r"([aeiouEO])~?m(?=[pb])", r"\1~", s)
    # Glides and vowels of the same place are one sound here (no syllables).
    s = s.replace("j", "i").replace("w", "u")
    s = re.sub(r"([iu])\1+", r"\1", s)
    # before a consonant the nasal e may or may not glide
    s = re.sub(r"e~i(?=[^aeiouEO~])", "e~", s)
    s = re.sub(r"s+", "s", s)
    return s


def ours_common(seg):
    # e, o plain are open; e^, o^ closed.  Work on the segment text directly.
    s = seg.replace("[", "").replace("]", "").replace("/", "").lower()
    out = []
    i = 0
    while i < len(s):
        for a, b in (("tch", "C"), ("dj", "D"), ("nh", "J"), ("lh", "L"), ("rr", "x"),
                     ("ks", "ks"), ("e^", "e"), ("o^", "o"), ("a^", "a"), ("e~", "e~"),
                     ("o~", "o~"), ("e", "E"), ("o", "O"), ("x", "S"), ("j", "Z"), ("y", "j")):
            if s.startswith(a, i):
                out.append(b)
                i += len(a)
                break
        else:
            out.append(s[i])
            i += 1
    return finish("".join(out))


def espeak_common(ipa):
    s = unicodedata.normalize("NFD", ipa.strip())
    s = s.replace("\u0303", "~")
    # nasal diphthongs first, while the glides are still told apart
    s = s.replace("eɪŋ", "e~j").replace("ɐ~ʊ~", "a~w").replace("ɐ~ɪ~", "a~j")
    for a, b in (("ˈ", ""), ("ˌ", ""), ("ː", ""), ("ə", ""), ("tʃ", "C"), ("dʒ", "D"),
                 ("ɲ", "J"), ("ʎ", "L"), ("ɐ", "a"), ("æ", "a"), ("ɛ", "E"), ("ɔ", "O"),
                 ("ɪ", "i"), ("y", "i"), ("ʊ", "u"), ("ʃ", "S"), ("ʒ", "Z"), ("ɾ", "r"),
                 ("ɹ", "r"), ("h", "x"), ("ɡ", "g"), ("ŋ", "N")):
        s = s.replace(a, b)
    # vowel + ŋ is a nasal vowel; eɪŋ is the nasal diphthong
    s = re.sub(r"([aeiouEO])~?N", r"\1~", s)
    s = s.replace("N", "n")
    s = re.sub(r"([aeoEO]~)u~?", r"\1w", s)
    s = re.sub(r"([aeoEO]~)i", r"\1j", s)
    s = re.sub(r"([aeoEO])i", r"\1j", s)
    s = re.sub(r"([aeoEOi])u", r"\1w", s)
    s = s.replace("~~", "~")
    # a syllable-final l is vocalized
    s = re.sub(r"l(?=[^aeiouEOjw~]|$)", "w", s)
    return finish(s)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("rules")
    ap.add_argument("exceptions")
    ap.add_argument("--words", default="/usr/share/dict/brazilian")
    ap.add_argument("--count", type=int, default=10000)
    ap.add_argument("--show", type=int, default=40)
    ap.add_argument("--open-closed", action="store_true",
                    help="keep the open and closed e and o apart")
    ap.add_argument("--part", choices=["tune", "check", "all"], default="all")
    args = ap.parse_args()

    words = sample_words(args.words, args.count, part=args.part)
    text = "\n".join(words) + "\n"
    ours = subprocess.run([args.tool, args.rules, args.exceptions], input=text,
                          capture_output=True, text=True, check=True).stdout.splitlines()
    ours = dict(line.split("\t", 1) for line in ours)
    ipa = subprocess.run(["espeak-ng", "-v", "pt-br", "-q", "--ipa"],
                         input="".join(w + ".\n" for w in words),
                         capture_output=True, text=True, check=True).stdout.splitlines()
    ipa = [l for l in ipa if l.strip()]
    if len(ipa) != len(words):
        sys.exit(f"espeak-ng gave {len(ipa)} lines for {len(words)} words")

    agree = 0
    fails = []
    for w, e in zip(words, ipa):
        a, b = ours_common(ours.get(w, "")), espeak_common(e)
        if not args.open_closed:
            a, b = a.replace("E", "e").replace("O", "o"), b.replace("E", "e").replace("O", "o")
        if a == b:
            agree += 1
        else:
            fails.append((w, ours.get(w, ""), a, b, e.strip()))
    print(f"{agree} of {len(words)} words agree: {100.0 * agree / len(words):.2f} %")
    for f in fails[: args.show]:
        print("\t".join(f))


if __name__ == "__main__":
    main()
