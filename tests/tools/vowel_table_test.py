#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The engine's stressed-vowel table: a rule naming two letters before the
vowel is made only where one letter cannot tell the words apart.

  vowel_table_test.py"""
import os
import sys
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tools", "tts-agree"))
import vowel_table  # noqa: E402


def obs(*groups):
    """(letters before, ending, open, weight) for `count` made-up words each."""
    return [(before, ending, is_open, 1.0) for before, ending, is_open, count in groups
            for _ in range(count)]


class Refine(unittest.TestCase):
    # -era: open (espera), but closed after om (comera); after %m (mera) open,
    # so the one letter m alone is split half and half
    SAMPLE = obs(("SP", "RA", True, 4), ("OM", "RA", False, 3), ("%M", "RA", True, 3))

    def test_two_letters_only_where_one_cannot_decide(self):
        default, rules = vowel_table.grow(self.SAMPLE)
        self.assertEqual((default, rules), (True, []))
        one = vowel_table.refine(self.SAMPLE, default, rules)
        self.assertEqual(one, [])
        two = vowel_table.refine(self.SAMPLE, default, rules, 2, one)
        self.assertEqual(two, [("OM", "R", False)])

    def test_no_two_letter_rule_for_what_one_letter_mends(self):
        sample = obs(("SP", "RA", True, 6), ("OM", "RA", False, 3), ("AM", "RA", False, 2))
        default, rules = vowel_table.grow(sample)
        one = vowel_table.refine(sample, default, rules)
        self.assertEqual(one, [("M", "R", False)])
        self.assertEqual(vowel_table.refine(sample, default, rules, 2, one), [])

    def test_rendered_in_the_rules_notation(self):
        lines = vowel_table.render("E", True, [], self.SAMPLE, [("OM", "R", False)])
        self.assertEqual(lines[1:3], ["OM'(E)R=e|", "'(E)=E|"])


if __name__ == "__main__":
    unittest.main()
