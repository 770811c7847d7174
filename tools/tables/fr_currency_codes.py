#!/usr/bin/python3
# Writes the French grammar's tables of ISO 4217 currency codes (Resources/grammars/fr/
# currency_codes_*.tsv) from Debian's iso-codes: the codes (iso_4217.json) and their French
# names (the iso_4217 message catalogue). A name's first noun gives the gender; the words before
# "de" take the plural, adjectives with their noun. Codes the hand-written tables beside them hold
# are left to those; funds, metals and units of account are left out. Run with Debian's python3:
# tools/tables/fr_currency_codes.py Resources/grammars/fr
import re
import sys

from currency_tables import hand_written_codes, iso_4217, write_code_tables

FEMININE_HEADS = {"livre", "roupie", "couronne", "kuna", "hryvnia", "gourde", "pataca", "lire"}
LEFT_OUT = {"BOV", "CHE", "CHW", "CLF", "COU", "MXV", "USN", "UYI", "UYW"}
KEPT_X = {"XAF", "XOF", "XPF", "XCD"}
# Names the catalogue keeps in English or spells unlike a French reader.
FRENCH = {"AZN": "manat azerbaïdjanais", "LAK": "kip", "CZK": "couronne tchèque", "CNY": "yuan",
          "TWD": "nouveau dollar taïwanais", "LRD": "dollar libérien", "PYG": "guarani",
          "VED": "bolivar", "VES": "bolivar", "ILS": "shekel", "NIO": "córdoba"}
# Words that keep their form in the plural.
INVARIABLE = {"sterling", "CFA", "renminbi"}


def plural_word(word):
    if word in INVARIABLE or word.isupper():
        return word
    if "-" in word:
        first, _, last = word.rpartition("-")
        return first + "-" + plural_word(last)
    if word.endswith(("s", "x", "z")):
        return word
    if word.endswith("eau"):
        return word + "x"
    return word + "s"


def plural_name(name):
    words = name.split(" ")
    head = next((i for i, w in enumerate(words) if w in ("de", "des", "du") or w.startswith("d'")), len(words))
    return " ".join([plural_word(w) for w in words[:head]] + words[head:])


def main(folder):
    catalogue, codes = iso_4217("fr")
    written = hand_written_codes(folder)
    rows = {"masculine": [], "feminine": []}
    for entry in codes:
        code = entry["alpha_3"]
        if code in written or code in LEFT_OUT or (code.startswith("X") and code not in KEPT_X):
            continue
        name = FRENCH.get(code) or re.sub(r" \(.*\)$", "", catalogue.gettext(entry["name"]))
        # The words before "de" are common nouns and adjectives; a place after it keeps its capitals.
        words = name.split(" ")
        head = next((i for i, w in enumerate(words) if w in ("de", "des", "du") or w.startswith("d'")), len(words))
        name = " ".join([w if w.isupper() else w.lower() for w in words[:head]] + words[head:])
        gender = "feminine" if name.split(" ")[0] in FEMININE_HEADS else "masculine"
        rows[gender].append((code, name, plural_name(name)))
    source = "Debian's iso-codes (iso_4217.json and its French catalogue; LGPL-2.1-or-later)"
    write_code_tables(folder, rows, "tools/tables/fr_currency_codes.py", source)


if __name__ == "__main__":
    main(sys.argv[1])
