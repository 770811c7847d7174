#!/usr/bin/python3
# Writes the Spanish grammar's tables of ISO 4217 currency codes (Resources/grammars/es/
# currency_codes_*.tsv) from Debian's iso-codes: the codes (iso_4217.json) and their Spanish
# names (the iso_4217 message catalogue). A name's first noun gives the gender; the words before
# "de" take the plural. Codes the hand-written tables beside them hold are left to those; codes
# whose Spanish name the catalogue lacks, funds and units of account are left out. Run with
# Debian's python3: tools/tables/es_currency_codes.py Resources/grammars/es
import sys

from currency_tables import hand_written_codes, iso_4217, write_code_tables

FEMININE_HEADS = {"libra", "rupia", "corona", "lira", "kuna", "grivnia", "pataca", "kina", "dobra", "pula", "nakfa"}
LEFT_OUT_PREFIXES = ("X", "Unidad", "Uruguay", "Mexican", "US ", "WIR", "Mvdol", "DEG", "Códigos", "Los ")
# A few names the catalogue keeps in English, put in Spanish.
SPANISH = {"AZN": "manat azerí", "GNF": "franco guineano", "KMF": "franco comorense", "LAK": "kip"}
LOWER_CASE_X = {"XAF": "franco CFA", "XOF": "franco CFA", "XCD": "dólar del caribe oriental", "XPF": "franco CFP"}
UNACCENT = str.maketrans("áéíóú", "aeiou")


def plural_word(word):
    if word[-1] in "aeiouáéó":
        return word + "s"
    if word[-1] == "í":
        return word + "es"
    if word.endswith("z"):
        return word[:-1] + "ces"
    if word[-1] in "ndlrsj" or word.endswith(("ón", "án", "és", "ín")):
        # The stress falls on the new syllable's neighbour: the written accent goes.
        if word[-2] in "áéíóú":
            return word[:-2] + word[-2].translate(UNACCENT) + word[-1] + "es"
        return word + "es"
    return word + "s"


def plural_name(name):
    words = name.split(" ")
    head = next((i for i, w in enumerate(words) if w in ("de", "del")), len(words))
    # An abbreviation ("CFA") stays as it is.
    return " ".join([w if w.isupper() else plural_word(w) for w in words[:head]] + words[head:])


def main(folder):
    catalogue, codes = iso_4217("es")
    # The codes the hand-written tables hold keep their family there (the pound's peniques, ...).
    written = hand_written_codes(folder)
    rows = {"masculine": [], "feminine": []}
    for entry in codes:
        code = entry["alpha_3"]
        name = SPANISH.get(code) or LOWER_CASE_X.get(code)
        if name is None:
            spanish = catalogue.gettext(entry["name"])
            if spanish == entry["name"] and code not in ("EUR",) and not spanish[0].islower():
                english_words = spanish.split()
                if any(w in ("Dollar", "Franc", "Pound", "Peso") for w in english_words):
                    continue
            if spanish.startswith(LEFT_OUT_PREFIXES) or code.startswith("X"):
                continue
            name = spanish.split(" (")[0].lower()
        if code in written:
            continue
        gender = "feminine" if name.split(" ")[0] in FEMININE_HEADS else "masculine"
        rows[gender].append((code, name, plural_name(name)))
    source = "Debian's iso-codes (iso_4217.json and its Spanish catalogue; LGPL-2.1-or-later)"
    write_code_tables(folder, rows, "tools/tables/es_currency_codes.py", source)


if __name__ == "__main__":
    main(sys.argv[1])
