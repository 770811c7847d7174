#!/usr/bin/python3
"""The grammars' numbers against an independent reader: Debian's python3-num2words.

Draws random values (a fixed seed) for each language and class num2words knows, writes them as
a text would, reads them through `velomir-dev tn cases` (one process a set) and prints the share
of readings that agree with num2words' words. German and French are compared without spaces
and hyphens, as the grammars write number words apart ("vier und achtzig"); case is ignored.

    /usr/bin/python3 tools/velomir-dev/tn_num2words_agreement.py build/tools/velomir-dev/velomir-dev [COUNT]
"""
import random
import re
import subprocess
import sys
import tempfile

from num2words import num2words


def spoken(driver, language, texts):
    """The driver's reading of each text (its case table with a reading no text can have)."""
    with tempfile.NamedTemporaryFile("w", suffix=".tsv", encoding="utf-8") as table:
        table.write("# agreement\n")
        for text in texts:
            table.write(f"{text}\t\x01\n")
        table.flush()
        result = subprocess.run([driver, "tn", "cases", "--table", table.name, language],
                                capture_output=True, text=True, encoding="utf-8")
    readings = {}
    for line in result.stdout.splitlines():
        found = re.match(r'^[^"]*"(.*)" gives "(.*)", not ', line)
        if found:
            readings[found.group(1)] = found.group(2)
    return [readings.get(text) for text in texts]


def folded(text, apart):
    text = text.lower()
    return re.sub(r"[\s-]+", "", text) if apart else re.sub(r"\s+", " ", text).strip()


def sized_number(rng, largest):
    """A number of any size up to `largest`, with runs of zeros inside some of them."""
    value = rng.randint(0, largest) // 10 ** rng.randint(0, len(str(largest)) - 1)
    if rng.random() < 0.3:
        value -= value % 100000 - value % 1000
    return value


def main():
    driver = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    rng = random.Random(174)
    sets = []
    years = [rng.randint(1100, 1999) for _ in range(count)]
    sets.append(("de", "years after 'im Jahr'", [f"im Jahr {y}" for y in years],
                 [f"im Jahr {num2words(y, lang='de', to='year')}" for y in years], True))
    numbers = [sized_number(rng, 999_999_999) for _ in range(count)]
    sets.append(("de", "cardinals", [str(n) for n in numbers], [num2words(n, lang="de") for n in numbers], True))
    days = [rng.randint(1, 31) for _ in range(count)]
    sets.append(("de", "ordinals after 'der'", [f"der {d}." for d in days],
                 [f"der {num2words(d, lang='de', to='ordinal')}" for d in days], True))
    numbers = [sized_number(rng, 999_999_999) for _ in range(count)]
    sets.append(("es", "cardinals", [str(n) for n in numbers], [num2words(n, lang="es") for n in numbers], False))
    years = [rng.randint(1000, 2099) for _ in range(count)]
    sets.append(("es", "years after 'en el año'", [f"en el año {y}" for y in years],
                 [f"en el año {num2words(y, lang='es', to='year')}" for y in years], False))
    numbers = [sized_number(rng, 999_999_999) for _ in range(count)]
    sets.append(("fr", "cardinals", [str(n) for n in numbers], [num2words(n, lang="fr") for n in numbers], True))
    numbers = [sized_number(rng, 10 ** 16 - 1) for _ in range(count)]
    sets.append(("ja", "cardinals", [str(n) for n in numbers], [num2words(n, lang="ja") for n in numbers], True))

    for language, name, texts, expected, apart in sets:
        readings = spoken(driver, language, texts)
        agree = [r is not None and folded(r, apart) == folded(e, apart) for r, e in zip(readings, expected)]
        print(f"{language} {name}: {sum(agree)} of {len(agree)} agree ({100 * sum(agree) / len(agree):.1f} %)")
        for text, reading, wanted, same in list(zip(texts, readings, expected, agree)):
            if not same:
                print(f"    {text} -> {reading} | num2words: {wanted}")
                break


if __name__ == "__main__":
    main()
