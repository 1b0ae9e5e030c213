#!/usr/bin/env python3
"""Invoice-style queries against mitsuketarou-search.

Draws branches at random (seeded) from a BankData.csv and writes, for each, a query the way a
document in front of a new user names the branch: an invoice in kanji (三井住友銀行 渋谷駅前支店),
a bank statement in half-width kana (ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ ｼﾌﾞﾔｼﾃﾝ), or an English letter (Mizuho Bank,
Shinjuku Branch), in about forty kinds. Each query is run through the search tool; it finds the
branch when the tool's rows hold the expected (bank code, branch code). For every query (all of
them name the bank) it also counts whether any row belongs to another bank.

The romaji is made here from the directory's kana by a romanizer of this script's own (Hepburn,
Kunrei and wapuro spellings), not by the program's conversion. The directory's kana has no small
kana, so ｷﾖ may read kyo or kiyo and ﾂ before a consonant a doubled consonant or tsu: each is
drawn at random, as the reader of the kana cannot know which the document wrote.

Python 3 standard library only. Run with --help for the options.
"""

import argparse
import concurrent.futures
import fnmatch
import os
import random
import re
import signal
import subprocess
import sys
import time
import unicodedata
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# --------------------------------------------------------------------------------------------
# The directory

BANK_KINDS = [
    # written suffix, kind, formal Japanese suffix, kana suffix in the directory
    ("信漁連", "shingyoren", "信用漁業協同組合連合会", "ｼﾝｷﾞﾖﾚﾝ"),
    ("信組連", "special", None, None),
    ("労金連", "special", None, None),
    ("信連", "shinren", "信用農業協同組合連合会", "ｼﾝﾚﾝ"),
    ("漁協", "gyokyo", "漁業協同組合", "ｷﾞﾖｷﾖｳ"),
    ("信金", "shinkin", "信用金庫", "ｼﾝｷﾝ"),
    ("信組", "shinkumi", "信用組合", "ｼﾝｸﾐ"),
    ("労金", "rokin", "労働金庫", "ﾛｳｷﾝ"),
    ("農協", "nokyo", "農業協同組合", "ﾉｳｷﾖｳ"),
    ("信託", "trust", "信託銀行", "ｼﾝﾀｸ"),
]
SPECIAL_BANKS = {"商工中金": "商工組合中央金庫", "農林中金": "農林中央金庫", "信金中央金庫": "信金中央金庫",
                 "整理回収機構": None, "ワイズ・ペイメンツ・ジャパン": None}

# Branch names that an invoice writes without 支店 after them.
BRANCH_SUFFIXES_KEPT = ("支店", "出張所", "営業部", "本店", "本所", "支所", "営業所", "代理店",
                        "センター", "事務所", "店")


class Row:
    __slots__ = ("bank", "bank_kana", "branch", "branch_kana", "bank_written", "branch_written",
                 "kind", "bank_stem", "bank_kana_stem", "bank_kana_suffix")

    def __init__(self, fields):
        (self.bank, self.bank_kana, self.branch, self.branch_kana, self.bank_written,
         self.branch_written) = fields
        self.kind, self.bank_stem = "bank", self.bank_written
        self.bank_kana_stem, self.bank_kana_suffix = self.bank_kana, ""
        if self.bank.startswith(("04", "06")):
            self.kind = "foreign"
        elif self.bank_written in SPECIAL_BANKS:
            self.kind = "special"
        else:
            for suffix, kind, _, kana in BANK_KINDS:
                if self.bank_written.endswith(suffix):
                    self.kind = kind
                    self.bank_stem = self.bank_written[: -len(suffix)]
                    if kana and self.bank_kana.endswith(kana):
                        self.bank_kana_stem = self.bank_kana[: -len(kana)]
                        self.bank_kana_suffix = kana
                    break
            else:
                if self.bank_kana.endswith("ﾉｳｷﾖｳ"):  # a 農協 whose written name leaves it out
                    self.kind = "nokyo"
                    self.bank_kana_stem, self.bank_kana_suffix = self.bank_kana[:-5], "ﾉｳｷﾖｳ"

    def key(self):
        return (self.bank, self.branch)

    def formal_bank(self):
        """The bank's name as an invoice writes it (三井住友銀行, 岡崎信用金庫), or None."""
        if self.kind == "bank":
            return self.bank_written + "銀行"
        if self.kind in ("foreign", "special"):
            return SPECIAL_BANKS.get(self.bank_written) if self.kind == "special" else None
        for suffix, kind, formal, _ in BANK_KINDS:
            if kind == self.kind:
                return self.bank_stem + formal
        return None

    def formal_suffix(self):
        """The formal bank name split into (name, kind word): (三井住友, 銀行)."""
        formal = self.formal_bank()
        if formal is None or self.kind == "special":
            return formal, ""
        return self.bank_stem, formal[len(self.bank_stem):]

    def branch_adds_shiten(self):
        return not (self.branch_written.endswith(BRANCH_SUFFIXES_KEPT)
                    or self.branch_written.startswith("本店"))

    def invoice_branch(self):
        return self.branch_written + ("支店" if self.branch_adds_shiten() else "")

    def describe(self):
        return (f"{self.bank} {self.branch} ({self.bank_written} {self.branch_written} / "
                f"{self.bank_kana} {self.branch_kana})")


def load_rows(path):
    rows = []
    with open(path, "rb") as f:
        data = f.read()
    cut = data.find(b"\x1a")
    if cut >= 0:
        data = data[:cut]
    for line in data.decode("cp932").splitlines():
        fields = line.split(",")
        if len(fields) != 6 or not fields[4] or not fields[5]:
            continue
        rows.append(Row(fields))
    return rows


# --------------------------------------------------------------------------------------------
# Kana

HW_KANA = ("｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ")
FW_KANA = ("。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
           "ハヒフヘホマミムメモヤユヨラリルレロワン")
HW_TO_FW = dict(zip(HW_KANA, FW_KANA))
HW_TO_FW["-"] = "ー"

# Half-width kana (with its ﾞ or ﾟ) -> (Hepburn consonant, Kunrei consonant,
# wapuro consonants to draw from, vowel).
SYLLABLES = {}


def _add_row(kanas, hep, kun, wap, vowels="aiueo"):
    for kana, vowel, h, k, w in zip(kanas, vowels, hep, kun, wap):
        if kana != " ":
            SYLLABLES[kana] = (h, k, w, vowel)


_add_row("ｱｲｳｴｵ", [""] * 5, [""] * 5, [[""]] * 5)
_add_row(["ｶ", "ｷ", "ｸ", "ｹ", "ｺ"], ["k"] * 5, ["k"] * 5, [["k"]] * 5)
_add_row(["ｶﾞ", "ｷﾞ", "ｸﾞ", "ｹﾞ", "ｺﾞ"], ["g"] * 5, ["g"] * 5, [["g"]] * 5)
_add_row("ｻｼｽｾｿ", ["s", "sh", "s", "s", "s"], ["s"] * 5,
         [["s"], ["sh", "s"], ["s"], ["s"], ["s"]])
_add_row(["ｻﾞ", "ｼﾞ", "ｽﾞ", "ｾﾞ", "ｿﾞ"], ["z", "j", "z", "z", "z"], ["z"] * 5,
         [["z"], ["j", "z"], ["z"], ["z"], ["z"]])
_add_row("ﾀﾁﾂﾃﾄ", ["t", "ch", "ts", "t", "t"], ["t"] * 5,
         [["t"], ["ch", "t"], ["ts", "t"], ["t"], ["t"]])
_add_row(["ﾀﾞ", "ﾁﾞ", "ﾂﾞ", "ﾃﾞ", "ﾄﾞ"], ["d", "j", "z", "d", "d"], ["d", "z", "z", "d", "d"],
         [["d"]] * 5)
_add_row("ﾅﾆﾇﾈﾉ", ["n"] * 5, ["n"] * 5, [["n"]] * 5)
_add_row("ﾊﾋﾌﾍﾎ", ["h", "h", "f", "h", "h"], ["h"] * 5,
         [["h"], ["h"], ["f", "h"], ["h"], ["h"]])
_add_row(["ﾊﾞ", "ﾋﾞ", "ﾌﾞ", "ﾍﾞ", "ﾎﾞ"], ["b"] * 5, ["b"] * 5, [["b"]] * 5)
_add_row(["ﾊﾟ", "ﾋﾟ", "ﾌﾟ", "ﾍﾟ", "ﾎﾟ"], ["p"] * 5, ["p"] * 5, [["p"]] * 5)
_add_row("ﾏﾐﾑﾒﾓ", ["m"] * 5, ["m"] * 5, [["m"]] * 5)
_add_row("ﾔﾕﾖ", ["y"] * 3, ["y"] * 3, [["y"]] * 3, vowels="auo")
_add_row("ﾗﾘﾙﾚﾛ", ["r"] * 5, ["r"] * 5, [["r"]] * 5)
_add_row("ﾜ", ["w"], ["w"], [["w"]], vowels="a")
_add_row("ｦ", [""], [""], [["w"]], vowels="o")
_add_row(["ｳﾞ"], ["v"], ["v"], [["v"]], vowels="u")
# Small kana, for a hiragana or katakana source that has them.
YOUON_HEADS = {"ｷ", "ｼ", "ﾁ", "ﾆ", "ﾋ", "ﾐ", "ﾘ", "ｷﾞ", "ｼﾞ", "ﾁﾞ", "ﾋﾞ", "ﾋﾟ"}
SMALL = {"ﾔ": "ｬ", "ﾕ": "ｭ", "ﾖ": "ｮ", "ﾂ": "ｯ"}


def kana_units(text):
    """Half-width kana text as units: a kana with its ﾞ or ﾟ, or any other character."""
    units = []
    for ch in text:
        if ch in "ﾞﾟ" and units:
            units[-1] += ch
        else:
            units.append(ch)
    return units


def draw_small_kana(units, rng, p_youon, p_sokuon):
    """Marks which ﾔﾕﾖ are small (youon) and which ﾂ are small (a doubled consonant)."""
    small = [False] * len(units)
    for i, u in enumerate(units):
        nxt = units[i + 1] if i + 1 < len(units) else None
        if u in ("ﾔ", "ﾕ", "ﾖ") and i > 0 and units[i - 1] in YOUON_HEADS and not small[i - 1]:
            # ﾐﾔ, ﾆﾔ, ﾘﾔ are mostly two kana in names (Miyako, Niya); ｷﾖ, ｼﾕ, ﾁﾖ mostly one.
            rare = u == "ﾔ" and units[i - 1] in ("ﾐ", "ﾆ", "ﾘ", "ｷﾞ", "ﾋﾞ", "ﾋﾟ")
            small[i] = rng.random() < (1 - p_youon if rare else p_youon)
        elif u == "ﾂ" and nxt in SYLLABLES and SYLLABLES[nxt][0][:1] in ("k", "s", "t", "c", "p") \
                and i > 0 and units[i - 1] in SYLLABLES:
            small[i] = rng.random() < p_sokuon
    return small


def to_fullwidth_kana(text, rng, hiragana, p_youon=0.7, p_sokuon=0.6):
    """Half-width kana to full-width katakana or hiragana, small kana drawn where likely."""
    units = kana_units(text)
    small = draw_small_kana(units, rng, p_youon, p_sokuon)
    out = []
    for u, s in zip(units, small):
        base = SMALL[u] if s else u
        fw = "".join(HW_TO_FW.get(c, c) for c in base)
        fw = unicodedata.normalize("NFC", fw.replace("ﾞ", "\u3099").replace("ﾟ", "\u309a"))
        if hiragana:
            fw = "".join(chr(ord(c) - 0x60) if "ァ" <= c <= "ヶ" and c not in "ヴヵヶ" else c
                         for c in fw)
        out.append(fw)
    return "".join(out)


# --------------------------------------------------------------------------------------------
# Romaji

MACRON = {"a": "ā", "i": "ī", "u": "ū", "e": "ē", "o": "ō"}
CIRCUMFLEX = {"a": "â", "i": "î", "u": "û", "e": "ê", "o": "ô"}


class Romanizer:
    """Writes Zengin half-width kana in Latin letters.

    system: hepburn, kunrei or wapuro. long: how a long vowel (ｵｳ, ｵｵ, ｳｳ, -) is written:
    omit (Tokyo), macron (Tōkyō), circumflex (Tôkyô), kana (Toukyou, Oosaka: as the kana
    spell it), oo (Tookyoo), oh (Tohkyoh). m: m before b, m and p (Shimbashi).
    """

    def __init__(self, rng, system="hepburn", long="omit", m=False, p_youon=0.7, p_sokuon=0.6):
        self.rng, self.system, self.long, self.m = rng, system, long, m
        self.p_youon, self.p_sokuon = p_youon, p_sokuon
        # One wapuro habit per query: shi or si, chi or ti, ...
        self.wapuro_pick = {}
        self.n_apostrophe = rng.choice(["'", "-", ""])

    def _cons(self, unit):
        hep, kun, wap, _ = SYLLABLES[unit]
        if self.system == "hepburn":
            return hep
        if self.system == "kunrei":
            return kun
        if len(wap) == 1:
            return wap[0]
        key = tuple(wap)
        if key not in self.wapuro_pick:
            self.wapuro_pick[key] = self.rng.choice(wap)
        return self.wapuro_pick[key]

    def _youon_cons(self, cons):
        if self.system == "hepburn" and cons in ("sh", "ch", "j"):
            return cons
        if self.system == "wapuro" and cons in ("sh", "ch", "j"):
            return cons if self.rng.random() < 0.7 else {"sh": "sy", "ch": "ty", "j": "jy"}[cons]
        return cons + "y"

    def _morae(self, kana):
        """(consonant, vowel, kana unit) per mora; 'N' for ﾝ, 'Q' for a small ﾂ, 'L' for -."""
        units = kana_units(kana)
        small = draw_small_kana(units, self.rng, self.p_youon, self.p_sokuon)
        morae = []
        for u, s in zip(units, small):
            if u == "ﾝ":
                morae.append(("N", "", u))
            elif u == "-":
                morae.append(("L", "", u))
            elif s and u == "ﾂ":
                morae.append(("Q", "", u))
            elif s:
                cons, _, head = morae.pop()
                morae.append((self._youon_cons(cons), SYLLABLES[u][3], head + u))
            elif u in SYLLABLES:
                morae.append((self._cons(u), SYLLABLES[u][3], u))
            else:
                morae.append(("", None, u))  # a letter, digit or mark kept as it is
        return morae

    def _long(self, vowel, from_kana, nxt):
        style = self.long
        if style == "omit":
            return vowel
        if style == "macron":
            return MACRON[vowel]
        if style == "circumflex":
            return CIRCUMFLEX[vowel]
        if style == "kana":
            if from_kana == "-":
                return vowel + ("-" if self.system == "wapuro" else vowel)
            return vowel + from_kana
        if style == "oo":
            return vowel + vowel
        if style == "oh":
            if vowel != "o":
                return vowel
            return "o" if nxt[:1] in ("h", "a", "i", "u", "e", "o") else "oh"
        raise ValueError(style)

    def romanize(self, kana):
        morae = self._morae(kana)
        # Pass 1: each mora's own letters.
        texts = []
        for cons, vowel, unit in morae:
            if cons == "N" or cons == "Q" or cons == "L":
                texts.append("")
            elif vowel is None:
                texts.append(unit)
            else:
                texts.append(cons + vowel)
        out = []
        i = 0
        while i < len(morae):
            cons, vowel, unit = morae[i]
            nxt = texts[i + 1] if i + 1 < len(morae) else ""
            if cons == "N":
                if nxt[:1] in ("a", "i", "u", "e", "o", "y"):
                    out.append("nn" if self.system == "wapuro" else
                               ("n'" if self.system == "kunrei" else "n" + self.n_apostrophe))
                elif self.m and nxt[:1] in ("b", "m", "p"):
                    out.append("m")
                elif self.system == "wapuro" and (nxt[:1] == "n" or not nxt):
                    out.append("nn")
                else:
                    out.append("n")
                i += 1
                continue
            if cons == "Q":
                if nxt.startswith("ch") and self.system != "wapuro":
                    out.append("t")
                elif nxt:
                    out.append(nxt[0])
                else:
                    out.append("tsu")
                i += 1
                continue
            if cons == "L":
                # A long-vowel mark with no vowel before it: nothing to lengthen.
                i += 1
                continue
            if vowel is None:
                out.append(unit)
                i += 1
                continue
            # A long vowel: o followed by ｳ or ｵ, u followed by ｳ, any vowel followed by -.
            if i + 1 < len(morae):
                ncons, nvowel, nunit = morae[i + 1]
                lengthen = None
                if ncons == "L":
                    lengthen = "-"
                elif ncons == "" and nvowel is not None and nunit in ("ｳ", "ｵ") and (
                        (vowel == "o") or (vowel == "u" and nunit == "ｳ")):
                    lengthen = "u" if nunit == "ｳ" else "o"
                if lengthen is not None:
                    after = texts[i + 2] if i + 2 < len(morae) else ""
                    out.append(cons + self._long(vowel, lengthen, after))
                    i += 2
                    continue
            out.append(cons + vowel)
            i += 1
        return "".join(out)


def title(words):
    return " ".join(w[:1].upper() + w[1:] for w in words if w)


# Kana words that a branch name is often made of, to split it into words as English prints it
# (Shibuya-Ekimae, Shinjuku Nishiguchi). Longest first.
WORD_ENDS = ["ｴｷﾏｴ", "ﾆｼｸﾞﾁ", "ﾋｶﾞｼｸﾞﾁ", "ﾐﾅﾐｸﾞﾁ", "ｷﾀｸﾞﾁ", "ﾁﾕｳｵｳ", "ﾋｶﾞｼ", "ﾐﾅﾐ", "ﾆｼ", "ｷﾀ",
             "ｼﾔｸｼﾖ", "ｴｷﾋｶﾞｼ", "ｴｷﾆｼ", "ｴｷﾐﾅﾐ", "ｴｷｷﾀ"]
WORD_STARTS = ["ﾋｶﾞｼ", "ﾆｼ", "ﾐﾅﾐ", "ｷﾀ"]


def split_words(kana):
    """Splits a kana name at a likely word boundary (three kana at least on the other side),
    or returns None."""
    for end in sorted(WORD_ENDS, key=len, reverse=True):
        if kana.endswith(end) and len(kana_units(kana[: -len(end)])) >= 3:
            return [kana[: -len(end)], end]
    for start in WORD_STARTS:
        rest = kana[len(start):]
        if kana.startswith(start) and len(kana_units(rest)) >= 3 and rest[:1] not in "ﾞﾟﾝ":
            return [start, rest]
    return None


# --------------------------------------------------------------------------------------------
# English names that the banks publish, by bank code.

OFFICIAL_ENGLISH = {
    "0001": ["Mizuho Bank", "Mizuho Bank, Ltd."],
    "0005": ["MUFG Bank", "MUFG Bank, Ltd.", "The Bank of Tokyo-Mitsubishi UFJ, Ltd."],
    "0009": ["Sumitomo Mitsui Banking Corporation", "SMBC"],
    "0010": ["Resona Bank", "Resona Bank, Limited"],
    "0017": ["Saitama Resona Bank", "Saitama Resona Bank, Limited"],
    "0033": ["PayPay Bank", "PayPay Bank Corporation"],
    "0034": ["Seven Bank", "Seven Bank, Ltd."],
    "0035": ["Sony Bank", "Sony Bank Inc."],
    "0036": ["Rakuten Bank", "Rakuten Bank, Ltd."],
    "0039": ["au Jibun Bank", "au Jibun Bank Corporation"],
    "0040": ["AEON Bank", "AEON Bank, Ltd."],
    "0041": ["Daiwa Next Bank", "Daiwa Next Bank, Ltd."],
    "0042": ["Lawson Bank", "Lawson Bank, Inc."],
    "0043": ["Minna no Bank", "Minna no Bank, Ltd."],
    "0044": ["UI Bank", "UI Bank Co., Ltd."],
    "0116": ["The Hokkaido Bank, Ltd.", "Hokkaido Bank"],
    "0125": ["The 77 Bank", "The 77 Bank, Ltd."],
    "0128": ["The Gunma Bank, Ltd."],
    "0130": ["The Joyo Bank, Ltd."],
    "0134": ["The Chiba Bank", "The Chiba Bank, Ltd."],
    "0137": ["Kiraboshi Bank", "Kiraboshi Bank, Ltd."],
    "0138": ["The Bank of Yokohama", "The Bank of Yokohama, Ltd.", "Bank of Yokohama"],
    "0140": ["The Daishi Hokuetsu Bank, Ltd."],
    "0149": ["The Shizuoka Bank, Ltd."],
    "0150": ["Suruga Bank Ltd."],
    "0153": ["The Juroku Bank, Ltd."],
    "0154": ["The San ju San Bank, Ltd."],
    "0155": ["The Hyakugo Bank, Ltd."],
    "0158": ["The Bank of Kyoto, Ltd."],
    "0159": ["Kansai Mirai Bank"],
    "0161": ["The Senshu Ikeda Bank, Ltd."],
    "0167": ["The San-in Godo Bank, Ltd."],
    "0168": ["The Chugoku Bank, Ltd."],
    "0169": ["The Hiroshima Bank, Ltd."],
    "0173": ["The Hyakujushi Bank, Ltd."],
    "0174": ["The Iyo Bank, Ltd."],
    "0177": ["The Bank of Fukuoka, Ltd."],
    "0181": ["The Juhachi-Shinwa Bank, Ltd."],
    "0182": ["The Higo Bank, Ltd."],
    "0185": ["The Kagoshima Bank, Ltd."],
    "0187": ["The Bank of the Ryukyus, Limited"],
    "0188": ["The Bank of Okinawa, Ltd."],
    "0190": ["The Nishi-Nippon City Bank, Ltd."],
    "0288": ["Mitsubishi UFJ Trust and Banking Corporation"],
    "0289": ["Mizuho Trust & Banking Co., Ltd."],
    "0294": ["Sumitomo Mitsui Trust Bank, Limited", "Sumitomo Mitsui Trust Bank"],
    "0304": ["The Nomura Trust and Banking Co., Ltd."],
    "0307": ["ORIX Bank Corporation"],
    "0310": ["GMO Aozora Net Bank", "GMO Aozora Net Bank, Ltd."],
    "0397": ["SBI Shinsei Bank", "SBI Shinsei Bank, Limited"],
    "0398": ["Aozora Bank, Ltd."],
    "0501": ["North Pacific Bank", "North Pacific Bank, Ltd."],
    "0526": ["The Tokyo Star Bank, Limited"],
    "0543": ["The Bank of Nagoya, Ltd."],
    "9900": ["Japan Post Bank", "Japan Post Bank Co., Ltd."],
}
# The first kana of each, so that a code that now names another bank is left out.
OFFICIAL_KANA = {
    "0001": "ﾐｽﾞﾎ", "0005": "ﾐﾂﾋﾞｼ", "0009": "ﾐﾂｲｽﾐﾄﾓ", "0010": "ﾘｿﾅ", "0017": "ｻｲﾀﾏﾘｿﾅ",
    "0033": "ﾍﾟｲﾍﾟｲ", "0034": "ｾﾌﾞﾝ", "0035": "ｿﾆ", "0036": "ﾗｸﾃﾝ", "0039": "ｴ-ﾕ-", "0040": "ｲｵﾝ",
    "0041": "ﾀﾞｲﾜ", "0042": "ﾛ-ｿﾝ", "0043": "ﾐﾝﾅ", "0044": "ﾕ-ｱｲ", "0116": "ﾎﾂｶｲﾄﾞｳ",
    "0125": "ｼﾁｼﾞﾕｳｼﾁ", "0128": "ｸﾞﾝﾏ", "0130": "ｼﾞﾖｳﾖｳ", "0134": "ﾁﾊﾞ", "0137": "ｷﾗﾎﾞｼ",
    "0138": "ﾖｺﾊﾏ", "0140": "ﾀﾞｲｼ", "0149": "ｼｽﾞｵｶ", "0150": "ｽﾙｶﾞ", "0153": "ｼﾞﾕｳﾛｸ",
    "0154": "ｻﾝｼﾞﾕｳｻﾝ", "0155": "ﾋﾔｸｺﾞ", "0158": "ｷﾖｳﾄ", "0159": "ｶﾝｻｲﾐﾗｲ",
    "0161": "ｲｹﾀﾞｾﾝｼﾕｳ", "0167": "ｻﾝｲﾝｺﾞｳﾄﾞｳ", "0168": "ﾁﾕｳｺﾞｸ", "0169": "ﾋﾛｼﾏ",
    "0173": "ﾋﾔｸｼﾞﾕｳｼ", "0174": "ｲﾖ", "0177": "ﾌｸｵｶ", "0181": "ｼﾞﾕｳﾊﾁｼﾝﾜ", "0182": "ﾋｺﾞ",
    "0185": "ｶｺﾞｼﾏ", "0187": "ﾘﾕｳｷﾕｳ", "0188": "ｵｷﾅﾜ", "0190": "ﾆｼﾆﾂﾎﾟﾝｼﾃｲ",
    "0288": "ﾐﾂﾋﾞｼUFJｼﾝﾀｸ", "0289": "ﾐｽﾞﾎｼﾝﾀｸ", "0294": "ﾐﾂｲｽﾐﾄﾓｼﾝﾀｸ", "0304": "ﾉﾑﾗｼﾝﾀｸ",
    "0307": "ｵﾘﾂｸｽ", "0310": "ｼﾞ-ｴﾑｵ-", "0397": "ｴｽﾋﾞ-ｱｲｼﾝｾｲ", "0398": "ｱｵｿﾞﾗ", "0501": "ﾎｸﾖｳ",
    "0526": "ﾄｳｷﾖｳｽﾀ-", "0543": "ﾅｺﾞﾔ", "9900": "ﾕｳﾁﾖ",
}

# --------------------------------------------------------------------------------------------
# Which rows a kind can be written for

LATIN_RE = re.compile(r"[A-Za-zＡ-Ｚａ-ｚ]")
FW_LATIN_RE = re.compile(r"[Ａ-Ｚａ-ｚ]")
KATAKANA_ONLY_RE = re.compile(r"^[ァ-ヶー・]+$")
KE_RE = re.compile(r"(?<=[\u4e00-\u9fff\u3005\uf900-\ufaff])[ケヶがヵ](?=[\u4e00-\u9fff\uf900-\ufaff])")
YUCHO_RE = re.compile(r"^[〇一二三四五六七八九]{3}$")
VARIANTS = [("之", "の"), ("濱", "浜"), ("澤", "沢"), ("邊", "邉", "辺"), ("櫻", "桜"),
            ("齋", "齊", "斎", "斉"), ("髙", "高"), ("﨑", "崎")]
ONE_WAY = {"の"}  # の is everywhere: only 之 is written as の, not the other way
NAME_KINDS = ("bank", "shinkin", "shinkumi", "rokin", "nokyo", "trust")


def cp932_ok(text):
    try:
        text.encode("cp932")
        return True
    except UnicodeEncodeError:
        return False


def plain_written(r):
    return r.formal_bank() is not None and r.kind not in ("foreign",)


def romaji_bank_ok(r):
    return (r.kind in NAME_KINDS and r.bank != "9900" and not LATIN_RE.search(r.bank_written)
            and not LATIN_RE.search(r.bank_kana) and (r.kind == "bank" or r.bank_kana_suffix))


def romaji_branch_ok(r):
    return (not LATIN_RE.search(r.branch_written) and not LATIN_RE.search(r.branch_kana)
            and not KATAKANA_ONLY_RE.match(r.branch_written)
            and not re.search(r"[0-9０-９]", r.branch_written + r.branch_kana))


def romaji_ok(r):
    return romaji_bank_ok(r) and romaji_branch_ok(r)


def has_variant(r):
    text = r.bank_written + r.branch_written
    return any(c in text for group in VARIANTS for c in group if c not in ONE_WAY)


# --------------------------------------------------------------------------------------------
# Query makers: each takes (row, rng) and returns a query (a dict of tool options).

def kind_named(row, bank_text):
    """Whether the bank as the query writes it says what kind of bank it is (銀行, 信用金庫,
    Bank, ｷﾞﾝｺｳ, Shinkin ...). Every name of a kind other than a bank carries its kind word
    here (Okazaki Shinkin, ｵｶｻﾞｷｼﾝｷﾝ, おかざきしんきん); a bank's name carries it only where
    the query adds 銀行, ｷﾞﾝｺｳ or Bank."""
    if row.kind != "bank":
        return True
    t = unicodedata.normalize("NFKC", bank_text).lower()
    return any(w in t for w in ("銀行", "ギンコウ", "ぎんこう", "bank"))


class Query:
    __slots__ = ("kind", "row", "args", "text", "result", "names_kind")

    def __init__(self, kind, row, bank=None, branch=None, text=None):
        self.kind, self.row, self.text = kind, row, text
        self.names_kind = kind_named(row, text if text is not None else (bank or ""))
        self.args = []
        if text is not None:
            self.args = ["--text", text]
        else:
            if bank is not None:
                self.args += ["--bank-name", bank]
            if branch is not None:
                self.args += ["--branch-name", branch]
        self.result = None

    def shown(self):
        return " ".join(f"{a}" if a.startswith("--") else f"'{a}'" for a in self.args)


def space(rng):
    return rng.choice([" ", "\u3000"])


def romaji_bank(r, R, with_bank_word=0.0, caps=False):
    words = [R.romanize(r.bank_kana_stem)]
    if r.bank_kana_suffix:
        words.append(R.romanize(r.bank_kana_suffix))
    if r.kind in ("bank", "shinkin") and R.rng.random() < with_bank_word:
        words.append("bank")
    text = title(words)
    return text.upper() if caps else text


def romaji_branch(r, R, caps=False):
    text = title([R.romanize(r.branch_kana)])
    return text.upper() if caps else text


def english_bank(r, rng, form=None):
    """The bank in English: X Bank, The X Bank, Ltd., Bank of X, X Shinkin Bank."""
    R = Romanizer(rng)
    name = title([R.romanize(r.bank_kana_stem)])
    if r.kind == "shinkin":
        name += " Shinkin"
    form = form or rng.choice(["x", "the_ltd", "bank_of"] if r.kind == "bank" else ["x", "the_ltd"])
    if form == "x":
        return f"{name} Bank"
    if form == "the_ltd":
        return rng.choice(["The {} Bank, Ltd.", "The {} Bank, Limited", "{} Bank, Ltd.",
                           "{} Bank Co., Ltd."]).format(name)
    return rng.choice(["Bank of {}", "The Bank of {}", "The Bank of {}, Ltd."]).format(name)


def english_branch(r, rng, word=0.7):
    R = Romanizer(rng)
    text = romaji_branch(r, R)
    if rng.random() < word:
        text += rng.choice([" Branch", " Branch", " Br.", " Br"])
    return text


def make_kinds():
    K = {}

    def kind(name, eligible, doc):
        def wrap(fn):
            K[name] = (eligible, fn, doc)
            return fn
        return wrap

    written_any = lambda r: plain_written(r) and r.kind in NAME_KINDS + (
        "shinren", "gyokyo", "shingyoren", "special")

    @kind("written_bank", lambda r: r.kind == "bank", "X銀行 / Y支店")
    def _(r, rng):
        return Query("written_bank", r, r.formal_bank(), r.invoice_branch())

    @kind("written_short", lambda r: r.kind in NAME_KINDS, "the directory's short form: 岡崎信金, 三井住友銀行")
    def _(r, rng):
        bank = r.bank_written + ("銀行" if r.kind == "bank" else "")
        return Query("written_short", r, bank, r.invoice_branch())

    for name, k, doc in [("written_shinkin", "shinkin", "X信用金庫"),
                         ("written_shinkumi", "shinkumi", "X信用組合"),
                         ("written_rokin", "rokin", "X労働金庫"),
                         ("written_nokyo", "nokyo", "X農業協同組合"),
                         ("written_trust", "trust", "X信託銀行")]:
        def mk(name):
            return lambda r, rng: Query(name, r, r.formal_bank(), r.invoice_branch())
        K[name] = ((lambda k: lambda r: r.kind == k)(k), mk(name), doc)

    @kind("written_ren_gyokyo", lambda r: r.kind in ("shinren", "gyokyo", "shingyoren"),
          "X信用農業協同組合連合会, X漁業協同組合")
    def _(r, rng):
        return Query("written_ren_gyokyo", r, r.formal_bank(), r.invoice_branch())

    @kind("ja_fullwidth", lambda r: r.kind == "nokyo", "ＪＡ〇〇")
    def _(r, rng):
        return Query("ja_fullwidth", r, "ＪＡ" + r.bank_stem, r.invoice_branch())

    @kind("ja_ascii", lambda r: r.kind == "nokyo", "JA〇〇")
    def _(r, rng):
        return Query("ja_ascii", r, rng.choice(["JA", "JA", "JA "]) + r.bank_stem,
                     r.invoice_branch())

    @kind("text_space", written_any, "one line: 三井住友銀行 渋谷駅前支店")
    def _(r, rng):
        return Query("text_space", r, text=f"{r.formal_bank()} {r.invoice_branch()}")

    @kind("text_ideographic", written_any, "one line: 三井住友銀行　渋谷駅前支店")
    def _(r, rng):
        return Query("text_ideographic", r, text=f"{r.formal_bank()}\u3000{r.invoice_branch()}")

    @kind("text_comma", written_any, "one line: 三井住友銀行, 渋谷駅前支店 (、，)")
    def _(r, rng):
        sep = rng.choice([", ", ",", "、", "，", "、 "])
        return Query("text_comma", r, text=f"{r.formal_bank()}{sep}{r.invoice_branch()}")

    def statement_bank(r):
        suffix = {"bank": "ｷﾞﾝｺｳ", "shinkin": "ｼﾝﾖｳｷﾝｺ", "shinkumi": "ｼﾝﾖｳｸﾐｱｲ",
                  "rokin": "ﾛｳﾄﾞｳｷﾝｺ", "nokyo": "ﾉｳｷﾖｳ", "trust": "ｼﾝﾀｸｷﾞﾝｺｳ"}[r.kind]
        return r.bank_kana_stem + suffix

    def statement_branch(r):
        if r.branch_written.endswith("出張所") and not r.branch_kana.endswith("ｼﾕﾂﾁﾖｳｼﾖ"):
            return r.branch_kana + "ｼﾕﾂﾁﾖｳｼﾖ"
        return r.branch_kana + ("ｼﾃﾝ" if r.branch_adds_shiten() else "")

    statement_ok = lambda r: r.kind in NAME_KINDS and (r.kind == "bank" or r.bank_kana_suffix)

    @kind("kana_statement", statement_ok, "ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ / ｼﾌﾞﾔｴｷﾏｴｼﾃﾝ")
    def _(r, rng):
        return Query("kana_statement", r, statement_bank(r), statement_branch(r))

    @kind("kana_statement_text", statement_ok, "one line: ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ ｼﾌﾞﾔｴｷﾏｴｼﾃﾝ")
    def _(r, rng):
        return Query("kana_statement_text", r,
                     text=f"{statement_bank(r)}{rng.choice([' ', ' ', '　'])}{statement_branch(r)}")

    def romaji_kind(name, doc, eligible=romaji_ok, caps=False, **opts):
        def fn(r, rng):
            R = Romanizer(rng, **opts)
            return Query(name, r, romaji_bank(r, R, 0.5, caps), romaji_branch(r, R, caps))
        K[name] = (eligible, fn, doc)

    romaji_kind("romaji_plain", "Hepburn, long vowels left out: Tokyo, Chuo")
    romaji_kind("romaji_caps", "the same in capitals: SHINJUKU CHUO", caps=True)
    romaji_kind("romaji_macron", "Tōkyō, Chūō", long="macron")
    romaji_kind("romaji_ou", "long vowels as the kana: Toukyou, Oosaka", long="kana")
    romaji_kind("romaji_oo", "long o as oo: Tookyoo", long="oo")
    romaji_kind("romaji_oh", "long o as oh: Tohkyoh, Ohashi", long="oh")

    def kunrei(r, rng):
        R = Romanizer(rng, system="kunrei", long=rng.choice(["omit", "circumflex", "kana"]))
        return Query("romaji_kunrei", r, romaji_bank(r, R, 0.5), romaji_branch(r, R))
    K["romaji_kunrei"] = (romaji_ok, kunrei, "Kunrei: Sinzyuku, Tyuo, Tôkyô")

    def wapuro(r, rng):
        R = Romanizer(rng, system="wapuro", long="kana")
        bank = R.romanize(r.bank_kana_stem) + R.romanize(r.bank_kana_suffix)
        branch = R.romanize(r.branch_kana)
        return Query("romaji_wapuro", r, bank, branch)
    K["romaji_wapuro"] = (romaji_ok, wapuro, "wapuro as typed: toukyou, sinnjuku, tyuuou")

    mbp = re.compile(r"ﾝ(?:[ﾏﾐﾑﾒﾓ]|[ﾊﾋﾌﾍﾎ][ﾞﾟ])")
    romaji_kind("romaji_m", "m before b, m, p: Shimbashi, Gumma",
                eligible=lambda r: romaji_ok(r) and (mbp.search(r.branch_kana)
                                                     or mbp.search(r.bank_kana_stem)), m=True)
    romaji_kind("romaji_jizu", "ji / zu for ﾁﾞ / ﾂﾞ: Tsukiji",
                eligible=lambda r: romaji_ok(r) and re.search("[ﾁﾂ]ﾞ", r.branch_kana))

    def words(r, rng):
        R = Romanizer(rng)
        sep = rng.choice(["-", " "])
        parts = split_words(r.branch_kana)
        branch = title([R.romanize(p) for p in parts]).replace(" ", sep)
        bank = romaji_bank(r, R, 0.5)
        if r.bank_kana_suffix:
            bank = bank.replace(" ", rng.choice(["-", " "]), 1)
        return Query("romaji_words", r, bank, branch)
    K["romaji_words"] = (lambda r: romaji_ok(r) and split_words(r.branch_kana), words,
                         "hyphens or spaces between words: Shibuya-Ekimae, Nishi Shinjuku")

    def branch_word(r, rng):
        R = Romanizer(rng, long=rng.choice(["omit", "omit", "macron", "kana"]))
        branch = romaji_branch(r, R) + rng.choice([" Branch", " Branch", " Br.", " branch"])
        return Query("romaji_branch_word", r, romaji_bank(r, R, 0.7), branch)
    K["romaji_branch_word"] = (romaji_ok, branch_word, "+ Branch / Br.: Shinjuku Branch")

    def fullwidth(r, rng):
        R = Romanizer(rng)
        caps = rng.random() < 0.4
        bank = romaji_bank(r, R, 0.5, caps)
        branch = romaji_branch(r, R, caps)
        fw = lambda s: "".join(chr(ord(c) + 0xFEE0) if "!" <= c <= "~" else
                               ("\u3000" if c == " " else c) for c in s)
        return Query("fullwidth_romaji", r, fw(bank), fw(branch))
    K["fullwidth_romaji"] = (romaji_ok, fullwidth, "full-width letters: Ｓｈｉｎｊｕｋｕ, ＴＯＫＹＯ")

    # A bank that publishes an English name of its own (MUFG Bank, AEON Bank) is written with
    # it; the romanized kana (Ion Bank) is for the others.
    english_ok = lambda r: romaji_ok(r) and r.kind in ("bank", "shinkin") and (
        r.bank not in OFFICIAL_ENGLISH)

    @kind("english_x_bank", english_ok, "X Bank, X Shinkin Bank")
    def _(r, rng):
        return Query("english_x_bank", r, english_bank(r, rng, "x"), english_branch(r, rng))

    @kind("english_the_ltd", english_ok, "The X Bank, Ltd.")
    def _(r, rng):
        return Query("english_the_ltd", r, english_bank(r, rng, "the_ltd"), english_branch(r, rng))

    # Regional banks, named after their place (Bank of Yokohama), not the city banks.
    @kind("english_bank_of", lambda r: romaji_ok(r) and r.kind == "bank" and r.bank >= "0116",
          "Bank of X")
    def _(r, rng):
        return Query("english_bank_of", r, english_bank(r, rng, "bank_of"), english_branch(r, rng))

    official_ok = lambda r: (r.bank in OFFICIAL_ENGLISH and r.bank_kana.startswith(
        OFFICIAL_KANA[r.bank]) and romaji_branch_ok(r))

    @kind("english_official", official_ok, "MUFG Bank, Japan Post Bank, The 77 Bank ...")
    def _(r, rng):
        return Query("english_official", r, rng.choice(OFFICIAL_ENGLISH[r.bank]),
                     english_branch(r, rng))

    @kind("english_text", lambda r: english_ok(r) or official_ok(r),
          "one line: Mizuho Bank, Shinjuku Branch")
    def _(r, rng):
        if official_ok(r):
            bank = rng.choice(OFFICIAL_ENGLISH[r.bank])
        else:
            bank = english_bank(r, rng)
        branch = romaji_branch(r, Romanizer(rng)) + rng.choice([" Branch", " Branch", " Br."])
        # Without a comma only where the bank's name plainly ends (Bank, Ltd.): "Bank of Fukui
        # Hama Branch" could be either.
        sep = rng.choice([", ", ", ", " "]) if bank.endswith(("Bank", ".", "Limited",
                                                               "Corporation")) else ", "
        return Query("english_text", r, text=f"{bank}{sep}{branch}")

    head = lambda r: r.branch_written in ("本店", "本店営業部")

    @kind("head_office", lambda r: head(r) and (
        (romaji_bank_ok(r) and r.kind in ("bank", "shinkin")) or (
            r.bank in OFFICIAL_ENGLISH and r.bank_kana.startswith(OFFICIAL_KANA[r.bank]))),
        "Head Office / Main Office for 本店")
    def _(r, rng):
        if r.bank in OFFICIAL_ENGLISH:
            bank = rng.choice(OFFICIAL_ENGLISH[r.bank])
        else:
            bank = english_bank(r, rng)
        return Query("head_office", r, bank, rng.choice(["Head Office", "Main Office",
                                                         "Head Office", "Head Office Br."]))

    @kind("honten_to_eigyobu", lambda r: written_any(r) and r.branch_written == "本店",
          "本店営業部 where the directory says 本店")
    def _(r, rng):
        return Query("honten_to_eigyobu", r, r.formal_bank(), "本店営業部")

    @kind("eigyobu_to_honten", lambda r: written_any(r) and r.branch_written == "本店営業部",
          "本店 where the directory says 本店営業部")
    def _(r, rng):
        return Query("eigyobu_to_honten", r, r.formal_bank(), "本店")

    @kind("kabushiki", lambda r: r.kind in ("bank", "trust"), "株式会社 / (株) / ㈱")
    def _(r, rng):
        form = rng.choice(["株式会社{}", "株式会社 {}", "{}株式会社", "(株){}", "（株）{}", "㈱{}",
                           "{}(株)", "{}㈱"])
        return Query("kabushiki", r, form.format(r.formal_bank()), r.invoice_branch())

    @kind("inner_space", written_any, "spaces inside: 岡崎 信用金庫, 渋谷駅前 支店")
    def _(r, rng):
        name, word = r.formal_suffix()
        bank = name + space(rng) + word if word else r.formal_bank()
        branch = r.invoice_branch()
        if r.branch_adds_shiten() and rng.random() < 0.5:
            branch = r.branch_written + space(rng) + "支店"
        return Query("inner_space", r, bank, branch)

    @kind("variant_kanji", lambda r: written_any(r) and has_variant(r),
          "之/の 濱/浜 澤/沢 邊/邉/辺 櫻/桜 齋/齊/斎/斉 髙/高 﨑/崎")
    def _(r, rng):
        bank, branch = r.formal_bank(), r.invoice_branch()
        found = [(c, group) for group in VARIANTS for c in group
                 if c not in ONE_WAY and c in bank + branch]
        c, group = rng.choice(found)
        other = rng.choice([g for g in group if g != c])
        return Query("variant_kanji", r, bank.replace(c, other), branch.replace(c, other))

    kana_ok = lambda r: (r.kind in NAME_KINDS and not LATIN_RE.search(r.bank_kana + r.branch_kana)
                         and not re.search(r"[0-9.()]", r.bank_kana + r.branch_kana))

    @kind("hiragana", kana_ok, "the kana names in hiragana: みずほ / しんじゅく")
    def _(r, rng):
        return Query("hiragana", r, to_fullwidth_kana(r.bank_kana, rng, True),
                     to_fullwidth_kana(r.branch_kana, rng, True))

    @kind("fullwidth_katakana", kana_ok, "the kana names in full-width katakana: シンジュク")
    def _(r, rng):
        return Query("fullwidth_katakana", r, to_fullwidth_kana(r.bank_kana, rng, False),
                     to_fullwidth_kana(r.branch_kana, rng, False))

    @kind("yucho_ten", lambda r: r.bank == "9900" and YUCHO_RE.match(r.branch_written),
          "ゆうちょ銀行 〇一八店")
    def _(r, rng):
        return Query("yucho_ten", r, "ゆうちょ銀行", r.branch_written + rng.choice(
            ["店", "店", "店", "支店"]))

    @kind("ascii_letters", lambda r: written_any(r) and FW_LATIN_RE.search(
        r.bank_written + r.branch_written), "full-width letters of a written name in ASCII: PayPay銀行")
    def _(r, rng):
        half = lambda s: "".join(chr(ord(c) - 0xFEE0) if "Ａ" <= c <= "ｚ" else c for c in s)
        return Query("ascii_letters", r, half(r.formal_bank()), half(r.invoice_branch()))

    @kind("ke_ga", lambda r: written_any(r) and KE_RE.search(r.bank_written + r.branch_written),
          "ケ / ヶ / が between kanji: 霞ヶ関 for 霞ケ関")
    def _(r, rng):
        def swap(s):
            return KE_RE.sub(lambda m: rng.choice([c for c in "ケヶが" if c != m.group(0)]), s)
        return Query("ke_ga", r, swap(r.formal_bank()), swap(r.invoice_branch()))

    return K


KINDS = make_kinds()


# Kinds whose rows come from a few banks, one of which has most of them (三菱ＵＦＪ among the
# written names with letters, 野村信託 among the trust banks): a bank is drawn first, then a row.
BY_BANK = {"ascii_letters", "english_official", "written_trust"}


def generate(rows, seed, count, kinds):
    per_kind = max(1, round(count / len(kinds)))
    queries = []
    for name in kinds:
        eligible, make, _ = KINDS[name]
        pool = [r for r in rows if eligible(r)]
        if not pool:
            print(f"InvoiceQueries: no row for the kind {name}", file=sys.stderr)
            continue
        rng = random.Random(f"{seed}:{name}")
        if name in BY_BANK:
            banks = {}
            for r in pool:
                banks.setdefault(r.bank, []).append(r)
            order = []
            while len(order) < per_kind:
                order += rng.sample(sorted(banks), len(banks))
            picked = []
            for bank in order[:per_kind]:
                left = [r for r in banks[bank] if r not in picked] or banks[bank]
                picked.append(rng.choice(left))
        elif len(pool) >= per_kind:
            picked = rng.sample(pool, per_kind)
        else:
            picked = [rng.choice(pool) for _ in range(per_kind)]
        for r in picked:
            queries.append(make(r, rng))
    return queries


# --------------------------------------------------------------------------------------------
# Running

def tool_has_text(tool, data):
    p = subprocess.run([tool, "--data", data, "--text", "三井住友銀行 渋谷駅前支店"],
                       capture_output=True, text=True)
    return not (p.returncode == 2 and "--text" in p.stderr)


def run_query(tool, data, q, has_text):
    if q.text is not None and not has_text:
        return {"error": "no --text", "rows": []}
    try:
        p = subprocess.run([tool, "--data", data, "--written"] + q.args, capture_output=True,
                           timeout=60)
    except subprocess.TimeoutExpired:
        return {"error": "timed out", "rows": []}
    out = p.stdout.decode("utf-8", "replace")
    err = p.stderr.decode("utf-8", "replace").strip()
    rows = [line.split("\t") for line in out.splitlines() if line]
    res = {"rows": rows, "error": None, "warning": err or None}
    if p.returncode != 0:
        res["error"] = f"status {p.returncode}: {err.splitlines()[0] if err else ''}"
    return res


def evaluate(q):
    rows = q.result["rows"]
    keys = {(r[0], r[2]) for r in rows if len(r) >= 4}
    found = q.row.key() in keys
    other = any(r[0] != q.row.bank for r in rows if len(r) >= 4)
    return found, other


def report(queries, kinds, show, out_lines, tool, data, seed, elapsed, has_text):
    w = out_lines.append
    w(f"Invoice-style queries: {len(queries)} in {len(kinds)} kinds, seed {seed}")
    w(f"tool {tool}" + ("" if has_text else " (no --text: one-line queries count as failing)"))
    w(f"data {data}, {elapsed:.1f} s")
    w("")
    w(f"| {'kind':<22} | queries | found | found % | other bank | of them kind named | example |")
    w(f"|{'-' * 24}|---------|-------|---------|------------|--------------------|---------|")
    tot = tot_found = tot_other = tot_named = 0
    by_kind = {}
    for q in queries:
        by_kind.setdefault(q.kind, []).append(q)
    for name in kinds:
        qs = by_kind.get(name, [])
        if not qs:
            continue
        found = sum(1 for q in qs if evaluate(q)[0])
        other = sum(1 for q in qs if evaluate(q)[1])
        named = sum(1 for q in qs if evaluate(q)[1] and q.names_kind)
        tot, tot_found, tot_other = tot + len(qs), tot_found + found, tot_other + other
        tot_named += named
        example = qs[0].text if qs[0].text is not None else " / ".join(qs[0].args[1::2])
        w(f"| {name:<22} | {len(qs):7} | {found:5} | {100 * found / len(qs):6.0f}% | "
          f"{other:10} | {named:18} | {example} |")
    w(f"| {'overall':<22} | {tot:7} | {tot_found:5} | {100 * tot_found / max(tot, 1):6.1f}% | "
      f"{tot_other:10} | {tot_named:18} | |")
    w("")
    w("other bank: queries whose rows include a row of another bank; of them kind named: those")
    w("whose bank name says its kind (銀行, 信用金庫, Bank, ｷﾞﾝｺｳ, Shinkin ...), where only banks")
    w("of that kind whose name matches may be listed; a bank's name alone (Hiroshima, みずほ) may")
    w("rightly list 広島信金 or みずほ信託 as well.")
    w("")
    low = [name for name in kinds if by_kind.get(name) and
           sum(1 for q in by_kind[name] if evaluate(q)[0]) / len(by_kind[name]) < 0.7]
    w(f"kinds under 70 %: {len(low)}" + (f" ({', '.join(low)})" if low else ""))

    def listing(q, limit=3):
        res = q.result
        lines = []
        if res["error"]:
            lines.append(f"      {res['error']}")
        rows = res["rows"]
        lines.append(f"      {len(rows)} rows" + (":" if rows else ""))
        for r in rows[:limit]:
            lines.append("        " + " ".join(r))
        return lines

    def pick(cands, n):
        """Up to n queries, taken in turn from each kind so that every kind shows."""
        per = {}
        for q in cands:
            per.setdefault(q.kind, []).append(q)
        out = []
        while len(out) < n and any(per.values()):
            for name in kinds:
                if per.get(name) and len(out) < n:
                    out.append(per[name].pop(0))
        return out

    failing = [q for q in queries if not evaluate(q)[0]]
    w("")
    w(f"Failing queries: {len(failing)}" + (f", {min(show, len(failing))} shown" if failing else ""))
    for q in pick(failing, show):
        w(f"  [{q.kind}] {q.shown()}")
        w(f"      expected {q.row.describe()}")
        out_lines.extend(listing(q))
    other = [q for q in queries if evaluate(q)[0] and evaluate(q)[1]]
    w("")
    w(f"Found, but also listing another bank: {len(other)}" +
      (f", {min(show, len(other))} shown" if other else ""))
    for q in pick(other, show):
        banks = sorted({r[0] + " " + r[1] for r in q.result["rows"] if r[0] != q.row.bank})
        w(f"  [{q.kind}]{'' if q.names_kind else ' (no kind named)'} {q.shown()}  "
          f"expected {q.row.bank} {q.row.branch}; "
          f"{len(q.result['rows'])} rows, other banks: {', '.join(banks[:4])}"
          + (" ..." if len(banks) > 4 else ""))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tool", default=str(ROOT / "build/bin/mitsuketarou-search"))
    ap.add_argument("--data", default=str(ROOT / "data/BankData.csv"))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=700, help="about how many queries (default 700)")
    ap.add_argument("--kinds", default="*",
                    help="comma-separated kind names or patterns (romaji_*); default all")
    ap.add_argument("--list-kinds", action="store_true", help="list the kinds and stop")
    ap.add_argument("--print-queries", action="store_true",
                    help="print the queries without running them")
    ap.add_argument("--show-failures", type=int, default=40, metavar="N",
                    help="show up to N failing queries (default 40)")
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--out", default=str(ROOT / "build/InvoiceQueries.txt"),
                    help="where the report is written as well (default build/InvoiceQueries.txt)")
    a = ap.parse_args()
    if hasattr(signal, "SIGPIPE"):
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # | head ends it quietly

    if a.list_kinds:
        for name, (_, _, doc) in KINDS.items():
            print(f"{name:<22} {doc}")
        return 0
    patterns = [p.strip() for p in a.kinds.split(",") if p.strip()]
    kinds = [k for k in KINDS if any(fnmatch.fnmatchcase(k, p) for p in patterns)]
    if not kinds:
        ap.error(f"no kind matches {a.kinds!r} (see --list-kinds)")

    rows = load_rows(a.data)
    queries = generate(rows, a.seed, a.count, kinds)
    if a.print_queries:
        for q in queries:
            print(f"[{q.kind}] {q.shown()}  -> {q.row.bank} {q.row.branch}")
        return 0
    if not os.access(a.tool, os.X_OK):
        ap.error(f"no search tool at {a.tool} (build it, or give --tool)")

    has_text = tool_has_text(a.tool, a.data)
    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        results = pool.map(lambda q: run_query(a.tool, a.data, q, has_text), queries)
        for q, res in zip(queries, results):
            q.result = res
    elapsed = time.monotonic() - start

    lines = []
    report(queries, kinds, a.show_failures, lines, a.tool, a.data, a.seed, elapsed, has_text)
    text = "\n".join(lines) + "\n"
    sys.stdout.write(text)
    if a.out:
        Path(a.out).parent.mkdir(parents=True, exist_ok=True)
        Path(a.out).write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
