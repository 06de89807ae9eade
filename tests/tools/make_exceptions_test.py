#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the exception generator keeps true, on a small word list of ours
(the frequency lists themselves are never needed here).

  make_exceptions_test.py BUILD_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(SOURCE, "tools", "freq-agree", "make_exceptions.py")
sys.path.insert(0, os.path.dirname(TOOL))
import judge  # noqa: E402
import make_exceptions  # noqa: E402

BUILD = None
# Words the rules are known to miss (open and closed vowels, x, stress) and
# words they get right, with made-up ranks.
WORDS = ["pode", "modo", "controle", "aquele", "máximo", "lixeira", "desce", "espere", "eleva",
         "correta", "interno", "externo", "forma", "posso", "borda", "fotos", "casa", "mesa",
         "janela", "porta", "novo", "novos", "guerra", "chefe", "breve", "resto", "ideia",
         "cabelo", "mulher", "garotas"]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def run(which, words, exceptions, output, limit=None):
    cmd = [sys.executable, TOOL, which, "--build", BUILD, "--words", words,
           "--exceptions", exceptions, "--output", output]
    if limit is not None:
        cmd += ["--limit", str(limit)]
    subprocess.run(cmd, check=True, stderr=subprocess.DEVNULL)


class Generator(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="make-exceptions-test-")
        cls.words = os.path.join(cls.dir, "words.txt")
        with open(cls.words, "w", encoding="utf-8") as f:
            f.write("".join(f"{w}\t{r}\n" for r, w in enumerate(WORDS, 1)))
        # A head of our own, with one entry no word meets (a file without any
        # is refused), so that every fix is generated.
        cls.heads = {}
        for which, enc in (("translator", "ascii"), ("engine", "utf-8")):
            head = os.path.join(cls.dir, f"{which}-head.exc")
            with open(head, "w", encoding=enc) as f:
                f.write("|test head\nqqqq=qqqq\n" if which == "translator" else "|test head\nQQQQ=QQQQ\n")
            cls.heads[which] = head
            run(which, cls.words, head, os.path.join(cls.dir, f"{which}.exc"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def entries(self, which, path=None):
        path = path or os.path.join(self.dir, f"{which}.exc")
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        at = lines.index(make_exceptions.MARKER)
        return lines[:at + 1], [l.split("=", 1) for l in lines[at + 1:]]

    def verdicts(self, which, exceptions):
        if which == "translator":
            v = judge.translator_verdicts(BUILD, exceptions, WORDS, judge.espeak(WORDS, True))
            return {w: v[w][0] for w in WORDS}
        v = judge.engine_verdicts(BUILD, WORDS, judge.espeak(WORDS, False), exceptions)
        return {w: v[w][0] and v[w][1] for w in WORDS}

    def test_each_entry_turns_its_word_into_espeaks(self):
        for which, backend in (("translator", make_exceptions.Translator),
                               ("engine", make_exceptions.Engine)):
            with self.subTest(which):
                _, entries = self.entries(which)
                self.assertTrue(entries, "no entry generated")
                before = self.verdicts(which, self.heads[which])
                after = self.verdicts(which, os.path.join(self.dir, f"{which}.exc"))
                key_of = {backend(BUILD).key(w): w for w in WORDS}
                for key, value in entries:
                    word = key_of[key]
                    if value != key:  # an entry that keeps a word's own spelling
                        self.assertFalse(before[word], f"{word}: needed no entry")
                    self.assertTrue(after[word], f"{word}={value} is still not espeak-ng's")
                # and no word the rules had right was lost
                for w in WORDS:
                    self.assertTrue(after[w] or not before[w], w)

    def test_reproducible_byte_for_byte(self):
        for which in ("translator", "engine"):
            with self.subTest(which):
                again = os.path.join(self.dir, f"{which}-again.exc")
                run(which, self.words, self.heads[which], again)
                first = read_bytes(os.path.join(self.dir, f"{which}.exc"))
                self.assertEqual(first, read_bytes(again))
                # rewriting its own output keeps the head and gives the same file
                rerun = os.path.join(self.dir, f"{which}-rerun.exc")
                run(which, self.words, again, rerun)
                self.assertEqual(first, read_bytes(rerun))

    def test_limit_keeps_the_most_used(self):
        head, entries = self.entries("translator")
        rank = {make_exceptions.internal_form(w): r for r, w in enumerate(WORDS, 1)}
        limit = len(head) + 2
        small = os.path.join(self.dir, "small.exc")
        run("translator", self.words, self.heads["translator"], small, limit=limit)
        with open(small, encoding="utf-8") as f:
            self.assertLessEqual(len(f.read().splitlines()), limit)
        _, kept = self.entries("translator", small)
        best = sorted(entries, key=lambda e: rank[e[0]])[:2]
        self.assertEqual(sorted(kept), sorted(best))

    def test_shipped_files_within_the_loaders_limit(self):
        for path in ("data/diphone/portug.exc", "data/tts/portug.exc"):
            with self.subTest(path):
                with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
                    lines = [l for l in f.read().splitlines() if l]
                self.assertLessEqual(len(lines), make_exceptions.LIMIT)
                at = lines.index(make_exceptions.MARKER)
                keys = [l.split("=", 1)[0] for l in lines[at + 1:]]
                self.assertEqual(keys, sorted(set(keys), key=lambda k: k.encode("utf-8")))


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
