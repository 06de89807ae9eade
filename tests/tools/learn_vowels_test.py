#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The stressed-vowel learner: it must find the vowel the translator marks,
and the rules it writes must give each context its majority, the narrowest
context first (no frequency list is needed here).

  learn_vowels_test.py BUILD_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tools", "freq-agree"))
import learn_vowels  # noqa: E402

BUILD = None


def translate(rules, words):
    d = tempfile.mkdtemp(prefix="learn-vowels-test-")
    try:
        r, e = os.path.join(d, "r.rgr"), os.path.join(d, "e.exc")
        with open(r, "w") as f:
            f.write(rules)
        with open(e, "w") as f:
            f.write("qqqq=qqqq\n")
        out = subprocess.run([os.path.join(BUILD, "translator-agree"), r, e],
                             input="".join(w + "\n" for w in words),
                             capture_output=True, text=True, check=True).stdout.splitlines()
        return dict(l.split("\t", 1) for l in out)
    finally:
        shutil.rmtree(d)


class Learner(unittest.TestCase):
    def test_finds_the_vowel_the_translator_marks(self):
        identity = "".join(f"({c})={c.lower()}|\n" for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ")
        words = ["casa", "papel", "sol", "mar", "ele", "ainda", "aqui", "rainha", "cadeira", "falam",
                 "bombom", "lapis", "tatu", "rainhas", "saia", "aguentar", "guia", "bairro",
                 "moinho", "saiba", "janela", "escola", "famosos", "querem", "melhor", "item",
                 "choque", "sangue", "toquem", "bosques", "aqui", "fiquei",
                 "segundo", "segure", "iguais", "internet", "closet", "joseph",
                 "isto", "uso", "uma", "ursos"]
        ours = translate(identity, words)
        for w in words:
            with self.subTest(w):
                seg = ours[w].strip("[]").split("/")
                marked = next((k for k, s in enumerate(seg) if s.isupper()), None)
                self.assertEqual(learn_vowels.stressed_at(w), marked)

    def test_rules_give_each_context_its_majority(self):
        # made-up words: -ela open, but closed after tr, and -elo closed
        samples = [(w, w.rindex("e"), q, 1.0) for w, q in (
            ("janela", "open"), ("panela", "open"), ("capela", "open"), ("favela", "open"),
            ("estrela", "closed"), ("atrela", "closed"), ("potrela", "closed"),
            ("cabelo", "closed"), ("martelo", "closed"), ("gelo", "closed"))]
        lines = learn_vowels.learn(samples, "E")
        self.assertEqual(lines[-1].split("|")[0], "(E)=e^")
        rules = "(E)!=e^|\n" + "".join(l + "\n" for l in lines) + "".join(
            f"({c})={c.lower()}|\n" for c in "ABCDFGHIJKLMNOPQRSTUVWXYZ")
        cases = {"janela": "E", "sequela": "E", "estrela": "E^", "mitrela": "E^",
                 "cabelo": "E^", "modelos": "E^", "janelas": "E"}
        ours = translate(rules, list(cases))
        for w, vowel in cases.items():
            with self.subTest(w):
                self.assertIn("/" + vowel + "/", ours[w])
        # unchanged input, unchanged lines
        self.assertEqual(lines, learn_vowels.learn(list(reversed(samples)), "E"))

    def test_a_word_stressed_elsewhere_is_left_out(self):
        cases = [("cabelo", "kˌabˈelʊ", True), ("cabelo", "kˈabelʊ", False),
                 ("governo", "ɡˌovˈeɾənʊ", True),  # the epenthetic vowel is no syllable
                 ("choque", "ʃˈɔky", True), ("ideia", "ˌidˈɛɪæ", True)]
        for word, ipa, same in cases:
            with self.subTest(word=word, ipa=ipa):
                at, _ = learn_vowels.target(word)
                self.assertEqual(learn_vowels.same_stress(word, at, ipa), same)

    def check(self, vowel, samples, cases):
        lines = learn_vowels.learn(samples, vowel)
        rules = f"({vowel})!={vowel.lower()}^|\n" + "".join(l + "\n" for l in lines) + "".join(
            f"({c})={c.lower()}|\n" for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ" if c != vowel)
        ours = translate(rules, list(cases))
        for w, want in cases.items():
            with self.subTest(w):
                self.assertIn("/" + want + "/", ours[w])

    def test_a_word_met_often_outweighs_rare_ones(self):
        # one frequent open -eta against two rare closed ones: an unseen -eta is open
        self.check("E", [("careta", 3, "open", 10.0), ("caneta", 3, "closed", 1.0),
                         ("pateta", 3, "closed", 1.0)],
                   {"maleta": "E", "caneta": "E^", "careta": "E"})

    def test_a_stressed_o_learns_singular_and_plural_apart(self):
        # jogo, jogos: the plural opens the o
        self.check("O", [("jogo", 1, "closed", 1.0), ("fogo", 1, "closed", 1.0),
                         ("jogos", 1, "open", 1.0), ("fogos", 1, "open", 1.0)],
                   {"rogo": "O^", "rogos": "O"})

    def test_a_verb_plural_in_m_learns_with_its_singular(self):
        # fossem teaches fosse, tosse teaches tossem
        self.check("O", [("fossem", 1, "closed", 2.0), ("tosse", 1, "open", 1.0)],
                   {"fosse": "O^", "fossem": "O^", "tossem": "O", "tosse": "O"})


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
