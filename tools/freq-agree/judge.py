# SPDX-License-Identifier: GPL-3.0-or-later
"""Word-by-word agreement of the two rule sets with espeak-ng pt-br.

The translator (built-in voice) is compared as translator-agree's agree.py
compares it; the engine as tts-agree compares it.  Both return, for each
word, whether it agrees, so that agreement can be weighed by use."""
import importlib.util
import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(HERE)
SOURCE = os.path.dirname(TOOLS)

_spec = importlib.util.spec_from_file_location(
    "agree", os.path.join(TOOLS, "translator-agree", "agree.py"))
agree = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(agree)


def espeak(words, ipa):
    """espeak-ng's transcription of each word, IPA or its own notation (-x)."""
    mode = "--ipa" if ipa else "-x"
    out = subprocess.run(["espeak-ng", "-v", "pt-br", "-q", mode],
                         input="".join(w + ".\n" for w in words),
                         capture_output=True, text=True, check=True).stdout.splitlines()
    out = [l.strip() for l in out if l.strip()]
    if len(out) != len(words):
        raise RuntimeError(f"espeak-ng gave {len(out)} lines for {len(words)} words")
    return out


def translate(build, exceptions, words, rules=None):
    rules = rules or os.path.join(SOURCE, "data", "diphone", "regras.rgr")
    out = subprocess.run([os.path.join(build, "translator-agree"), rules, exceptions],
                         input="".join(w + "\n" for w in words),
                         capture_output=True, text=True, check=True).stdout.splitlines()
    return dict(line.split("\t", 1) for line in out)


def translator_verdicts(build, exceptions, words, ipa, rules=None):
    """{word: (open/closed apart agrees, merged agrees, ours)}"""
    ours = translate(build, exceptions, words, rules)
    verdicts = {}
    for w, e in zip(words, ipa):
        a, b = agree.ours_common(ours.get(w, "")), agree.espeak_common(e)
        merged = a.replace("E", "e").replace("O", "o") == b.replace("E", "e").replace("O", "o")
        verdicts[w] = (a == b, merged, ours.get(w, ""))
    return verdicts


def engine_data_dir(build, exceptions=None):
    """The engine's data folder of the build, or a copy of it with another
    exception file (already in Windows-1252)."""
    data = os.path.abspath(os.path.join(build, "drive_c", "kvsys", "lirafontts"))
    if exceptions is None:
        return data, None
    tmp = tempfile.mkdtemp(prefix="freq-agree-")
    for name in ("portug.nrl", "portug.abr", "portug.pro", "portug.dfn"):
        os.symlink(os.path.join(data, name), os.path.join(tmp, name))
    shutil.copy(exceptions, os.path.join(tmp, "portug.exc"))
    return tmp, tmp


def engine_verdicts(build, words, x, exceptions=None):
    """{word: (phonemes agree, stress agrees, detail)}; exceptions is an
    engine exception file in UTF-8 to use instead of the build's."""
    tmp = tempfile.mkdtemp(prefix="freq-agree-")
    try:
        exc = None
        if exceptions is not None:
            exc = os.path.join(tmp, "portug.exc")
            with open(exceptions, encoding="utf-8") as f, open(exc, "w", encoding="cp1252") as g:
                g.write(f.read())
        data, extra = engine_data_dir(build, exc)
        wpath, epath, fpath = (os.path.join(tmp, n) for n in ("words", "espeak", "failures"))
        with open(wpath, "w", encoding="utf-8") as f:
            f.write("".join(w + "\n" for w in words))
        with open(epath, "w", encoding="utf-8") as f:
            f.write("".join(e + "\n" for e in x))
        subprocess.run([os.path.join(build, "tts-agree"), data, wpath, epath, fpath],
                       check=True, stdout=subprocess.DEVNULL)
        verdicts = {w: (True, True, "") for w in words}
        with open(fpath, encoding="utf-8") as f:
            for line in f:
                cols = line.rstrip("\n").split("\t")
                verdicts[cols[0]] = ("PHON" not in cols[1], "STRESS" not in cols[1],
                                     "\t".join(cols[2:]))
        if extra:
            shutil.rmtree(extra)
        return verdicts
    finally:
        shutil.rmtree(tmp)
