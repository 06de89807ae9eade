#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How long the engine's prosody makes a sentence against espeak-ng pt-br.

For each sentence of the file (split once by a hash of the line, as the
voice scorer splits it: one line in three to the check part, never tuned
on), the engine's predicted phoneme durations (teclora-tts --pho) are set
against the durations of espeak-ng's phoneme events (tts-durations
--sentences): the whole sentence without its pauses, consonants by class,
and whether the pitch falls over the last word.

usage: timing.py BUILD_DIR SENTENCES [--part tune|check|all]
"""
import argparse
import subprocess
import sys

ENGINE = {
    "stops": "p b t d k g", "fricatives": "f v s z S Z x s2", "affricates": "tS dZ",
    "nasals": "m n J", "liquids": "l L r r2",
}
ESPEAK = {
    "stops": "p b t d k g", "fricatives": "f v s z S Z x h s#", "affricates": "tS dZ",
    "nasals": "m n n^", "liquids": "l l^ * R r",
}


def fnv(line):
    h = 2166136261
    for c in line.encode("cp1252", errors="replace"):
        h = ((h ^ c) * 16777619) & 0xFFFFFFFF
    return h


def klass(table, name):
    for k, names in table.items():
        if name in names.split():
            return k
    return "vowels"


def engine(build, text):
    out = subprocess.run([f"{build}/teclora-tts", "--data", f"{build}/drive_c/kvsys/lirafontts",
                          "--pho", text], capture_output=True, text=True, check=True).stdout
    phones = []
    for line in out.splitlines():
        f = line.split()
        if not f or line.startswith(";"):
            continue
        phones.append((f[0], int(f[1]), [int(x) for x in f[3::2]] if len(f) > 2 else []))
    return phones


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("sentences")
    ap.add_argument("--part", choices=["tune", "check", "all"], default="check")
    a = ap.parse_args()
    lines = [l.strip() for l in open(a.sentences, encoding="utf-8") if l.strip()]
    lines = [l for l in lines if a.part == "all" or (fnv(l) % 3 == 0) == (a.part == "check")]
    ref = subprocess.run([f"{a.build}/tts-durations", "--sentences", "/dev/stdin"], input="\n".join(lines) + "\n",
                         capture_output=True, text=True, check=True).stdout
    espeak, cur = [], None
    for line in ref.splitlines():
        if line.startswith("= "):
            cur = []
            espeak.append(cur)
        elif cur is not None:
            name, ms = line.rsplit(" ", 1)
            cur.append((name, int(ms)))
    total_e = total_r = 0
    cls_e, cls_r = {}, {}
    falling = 0
    for text, ref_ph in zip(lines, espeak):
        ours = engine(a.build, text)
        total_e += sum(d for n, d, _ in ours if not n.startswith("_"))
        total_r += sum(d for n, d in ref_ph if n != "_")
        for n, d, _ in ours:
            if not n.startswith("_"):
                cls_e.setdefault(klass(ENGINE, n), []).append(d)
        for n, d in ref_ph:
            if n != "_":
                cls_r.setdefault(klass(ESPEAK, n), []).append(d)
        pitch = [hz[-1] for n, d, hz in ours if hz and not n.startswith("_")]
        if len(pitch) >= 2 and pitch[-1] < 0.9 * max(pitch[-4:]):
            falling += 1
    print(f"{len(lines)} sentences ({a.part} part of {a.sentences})")
    print(f"sentence length without pauses: engine {total_e / 1000:.1f} s, espeak-ng {total_r / 1000:.1f} s, "
          f"ratio {total_e / total_r:.2f}")
    for k in ["vowels", "stops", "fricatives", "affricates", "nasals", "liquids"]:
        e, r = cls_e.get(k, []), cls_r.get(k, [])
        if e and r:
            me, mr = sum(e) / len(e), sum(r) / len(r)
            print(f"  {k:11s} engine {me:5.0f} ms  espeak-ng {mr:5.0f} ms  ratio {me / mr:.2f}")
    print(f"statements whose pitch falls at the end: {falling} of {len(lines)}")


if __name__ == "__main__":
    sys.exit(main())
