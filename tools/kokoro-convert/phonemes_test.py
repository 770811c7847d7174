#!/usr/bin/env python3
"""phonemes.py on espeak-ng as installed: the r-coloured vowels, the clause marks and the symbols
that must not reach the model. Exits 77 when espeak-ng is not installed, 1 on a failed case."""

import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from phonemes import phonemize, read_sentences  # noqa: E402

# (what it shows, text, a test of the phoneme string)
CASES = [
    ("a weak \"her\" keeps its r", "Give it to her now", lambda p: "hɜɹ" in p),
    ("a linking r is written once", "Her brother is in London", lambda p: "ɹɹ" not in p and "ðəɹ" in p),
    ("each clause's mark glued to its last word", "Hello, world. How are you?",
     lambda p: re.fullmatch(r"[^ ,.?]+, [^ ,.?]+\. [^,.?]+ [^ ,.?]+\?", p) is not None),
    ("a decimal point is no mark", "It is 3.5 meters long", lambda p: "." not in p and "pYnt" in p),
    ("marks alone give nothing", ". , ;", lambda p: p == ""),
    ("none of espeak's own vowels or length marks left", "The early bird, before four, heard a curious murmur.",
     lambda p: not set(p) & set("ːɚᵻɐ") and re.search("ɜ(?!ɹ)", p) is None),
]


def main():
    if shutil.which("espeak-ng") is None:
        print("skipped: espeak-ng is not installed")
        return 77
    failed = 0
    for what, text, holds in CASES:
        phonemes = phonemize(text)
        if not holds(phonemes):
            print(f"FAILED: {what}: {text!r} -> {phonemes!r}")
            failed += 1
    here = os.path.dirname(os.path.abspath(__file__))
    scored, fitted = (set(read_sentences(os.path.join(here, name))) for name in ("sentences.txt", "fitting_sentences.txt"))
    if scored & fitted or any(s.startswith("#") for s in fitted):
        print(f"FAILED: the style is fitted to scored sentences or comment lines: {sorted(scored & fitted)}")
        failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
