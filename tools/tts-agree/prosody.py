#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The engine's intonation, pauses and level beside espeak-ng pt-br's.

  tools/tts-agree/prosody.py [BUILD_DIR] [--sentences FILE] [--part tune|check|all]

Each sentence of the file (split once by a hash of the line as timing.py
splits it; the check part by default) is spoken by the engine
(teclora-tts --wav) and by espeak-ng, as written, without its closing
period, and as a question; two sentences one after the other give the
period pause.  Pitch comes from Praat.  Reported, for each voice: the share
of lines without closing punctuation whose pitch falls at their end, of
statements falling and of questions rising, the median pitch range of the
statements, the median delay before the first sound, the median pause
between two sentences, and the level of speech (active frames) in dB; the
built-in voice's level (teclora-say --wav) is reported beside them."""
import argparse
import math
import os
import statistics
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from timing import fnv  # noqa: E402

PRAAT = """form f
  sentence file
endform
s = Read from file: file$
p = To Pitch: 0.01, 60, 500
n = Get number of frames
for i to n
  t = Get time from frame number: i
  f = Get value in frame: i, "Hertz"
  if f <> undefined
    appendInfoLine: fixed$(t, 3), " ", fixed$(f, 1)
  endif
endfor
"""


def samples(path):
    with wave.open(path) as w:
        rate, width, n = w.getframerate(), w.getsampwidth(), w.getnframes()
        raw = w.readframes(n)
    if width == 1:
        x = [(b - 128) / 128.0 for b in raw]
    else:
        x = [int.from_bytes(raw[i:i + 2], "little", signed=True) / 32768.0
             for i in range(0, len(raw), 2)]
    return x, rate


def frames_db(x, rate, ms=10):
    n = max(1, rate * ms // 1000)
    out = []
    for i in range(0, len(x) - n + 1, n):
        e = sum(v * v for v in x[i:i + n]) / n
        out.append(10 * math.log10(e) if e > 1e-12 else -120.0)
    return out


def first_sound_ms(x, rate):
    # the first 1 ms frame 40 dB under full scale
    db = frames_db(x, rate, 1)
    for i, d in enumerate(db):
        if d > -40:
            return float(i)
    return float(len(db))


def longest_inner_silence_ms(x, rate):
    db = frames_db(x, rate, 10)
    active = [d > -45 for d in db]
    if True not in active:
        return 0.0
    a, b = active.index(True), len(active) - active[::-1].index(True)
    best = run = 0
    for v in active[a:b]:
        run = 0 if v else run + 1
        best = max(best, run)
    return best * 10.0


def level_db(x, rate):
    db = frames_db(x, rate, 10)
    peak = max(db)
    active = [d for d in db if d > peak - 30]
    e = sum(10 ** (d / 10) for d in active) / len(active)
    return 10 * math.log10(e)


def pitch(path, script):
    out = subprocess.run(["praat", "--run", script, path], capture_output=True, text=True,
                         check=True).stdout
    return [(float(t), float(f)) for t, f in (l.split() for l in out.splitlines() if l.strip())]


def semitones(a, b):
    return 12 * math.log2(a / b)


def end_moves(track):
    """Pitch of the last 150 ms of voicing against the median of the whole
    line, in semitones."""
    if len(track) < 10:
        return 0.0
    end = track[-1][0]
    tail = [f for t, f in track if t > end - 0.15]
    return semitones(statistics.median(tail), statistics.median(f for _, f in track))


def pitch_range(track):
    f = sorted(f for _, f in track)
    if len(f) < 10:
        return 0.0
    return semitones(f[int(0.95 * (len(f) - 1))], f[int(0.05 * (len(f) - 1))])


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--sentences", default=os.path.join(HERE, "..", "voice-score", "frases.txt"))
    ap.add_argument("--part", choices=["tune", "check", "all"], default="check")
    a = ap.parse_args()
    lines = [l.strip() for l in open(a.sentences, encoding="utf-8") if l.strip()]
    lines = [l for l in lines if a.part == "all" or (fnv(l) % 3 == 0) == (a.part == "check")]
    tmp = tempfile.mkdtemp(prefix="tts-prosody-")
    script = os.path.join(tmp, "pitch.praat")
    with open(script, "w") as f:
        f.write(PRAAT)
    data = os.path.join(a.build, "drive_c", "kvsys", "lirafontts")

    def engine(text, path):
        subprocess.run([os.path.join(a.build, "teclora-tts"), "--data", data, "--wav", path, text],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def espeak(text, path):
        subprocess.run(["espeak-ng", "-v", "pt-br", "-w", path, text], check=True)

    def builtin(text, path):
        subprocess.run([os.path.abspath(os.path.join(a.build, "teclora-say")), "--wav", path, text], check=True,
                       cwd=a.build, stdout=subprocess.DEVNULL)

    stats = {}
    for name, speak in (("engine", engine), ("espeak-ng", espeak)):
        s = stats[name] = {"bare": [], "stmt": [], "range": [], "question": [], "first": [],
                           "pause": [], "level": []}
        for k, line in enumerate(lines):
            path = os.path.join(tmp, f"{name}-{k}.wav")
            bare = line.rstrip(".!?").rstrip()
            for text, key in ((line, "stmt"), (bare, "bare"), (bare + "?", "question")):
                speak(text, path)
                tr = pitch(path, script)
                s[key].append(end_moves(tr))
                if key == "stmt":
                    s["range"].append(pitch_range(tr))
                    x, rate = samples(path)
                    s["first"].append(first_sound_ms(x, rate))
                    s["level"].append(level_db(x, rate))
            if k + 1 < len(lines):
                speak(line + " " + lines[k + 1], path)
                x, rate = samples(path)
                s["pause"].append(longest_inner_silence_ms(x, rate))
    levels = []
    for k, line in enumerate(lines):
        path = os.path.join(tmp, f"builtin-{k}.wav")
        builtin(line, os.path.abspath(path))
        x, rate = samples(path)
        levels.append(level_db(x, rate))

    def share(v, test):
        return f"{100.0 * sum(1 for m in v if test(m)) / len(v):.0f} % of {len(v)}"

    rows = [
        ("lines without closing punctuation falling at their end (>= 1 st)",
         lambda s: share(s["bare"], lambda m: m <= -1)),
        ("statements falling at their end (>= 1 st)", lambda s: share(s["stmt"], lambda m: m <= -1)),
        ("questions rising at their end (>= 1 st)", lambda s: share(s["question"], lambda m: m >= 1)),
        ("statement pitch range, median (semitones, 5th to 95th percentile)",
         lambda s: f"{statistics.median(s['range']):.1f}"),
        ("first sound after the start, median (ms)", lambda s: f"{statistics.median(s['first']):.0f}"),
        ("pause between two sentences, median (ms)", lambda s: f"{statistics.median(s['pause']):.0f}"),
        ("speech level, median (dB full scale)", lambda s: f"{statistics.median(s['level']):.1f}"),
    ]
    print(f"{len(lines)} sentences ({a.part} part)")
    print("| measure | engine | espeak-ng |")
    print("|---|---|---|")
    for label, f in rows:
        print(f"| {label} | {f(stats['engine'])} | {f(stats['espeak-ng'])} |")
    print(f"| built-in voice's speech level, median (dB full scale) | {statistics.median(levels):.1f} | |")
    subprocess.run(["rm", "-rf", tmp])


if __name__ == "__main__":
    main()
