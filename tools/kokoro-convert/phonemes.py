"""Kokoro's American phoneme strings for English sentences, from espeak-ng's IPA (en-us), and the
sentence files of the checks and the style fit."""

import re
import subprocess

# espeak-ng's IPA in Kokoro's American phoneme set: one letter for each diphthong and affricate, T
# for the flap (as the synthesizer's own English front end writes it), the r-coloured vowels as a
# vowel and ɹ (ɚ as əɹ, ɜː as ɜɹ: espeak leaves the r of a weak "her" out), ɐ and ᵻ as the set's
# ə and ɪ, the o of "four" as ɔ, one ɹ where espeak writes two ("curious", ɚɹ before a vowel),
# no length marks. In this order: ɜːɹ before ɜː, ɚ before ɹɹ.
KOKORO_PHONEMES = [("eɪ", "A"), ("aɪ", "I"), ("oʊ", "O"), ("aʊ", "W"), ("ɔɪ", "Y"), ("dʒ", "ʤ"), ("tʃ", "ʧ"),
                   ("ɾ", "T"), ("ɜːɹ", "ɜɹ"), ("ɜː", "ɜɹ"), ("ɚ", "əɹ"), ("ɹɹ", "ɹ"), ("oːɹ", "ɔɹ"),
                   ("ɐ", "ə"), ("ᵻ", "ɪ"), ("ː", "")]
# The marks the model reads (as the synthesizer's front end glues them to the word before); espeak
# speaks each piece between them and prints none.
CLAUSE_MARK = re.compile(r"\s*([,.!?;:]+)(?=\s|$)\s*")


def read_sentences(path):
    """The sentences of a file, one a line; blank lines and lines starting with # left out."""
    return [s.strip() for s in open(path, encoding="utf-8") if s.strip() and not s.lstrip().startswith("#")]


def espeak_phonemes(text):
    out = subprocess.run(["espeak-ng", "-q", "--ipa", "-v", "en-us", text], capture_output=True, text=True, check=True)
    phonemes = " ".join(out.stdout.split())
    for ipa, kokoro in KOKORO_PHONEMES:
        phonemes = phonemes.replace(ipa, kokoro)
    return phonemes


def phonemize(text):
    """The text as Kokoro's phoneme string: each clause through espeak-ng, its mark after it."""
    pieces = CLAUSE_MARK.split(text.strip())
    out = []
    for k in range(0, len(pieces), 2):
        clause = espeak_phonemes(pieces[k]) if pieces[k].strip() else ""
        mark = pieces[k + 1] if k + 1 < len(pieces) else ""
        if clause:
            out.append(clause + mark)
        elif out:
            out[-1] += mark
    return " ".join(out)
