# What the writers of the grammars' ISO 4217 code tables share: the codes the hand-written tables
# beside them already hold, and the tables' format (each code upper and lower case, a table a
# gender and number).
import gettext
import json
from pathlib import Path


def hand_written_codes(folder):
    """The codes of the folder's hand-written currency tables, upper case."""
    written = set()
    for table in Path(folder).glob("currency_*_one.tsv"):
        if not table.name.startswith("currency_codes_"):
            written |= {line.split("\t")[0].upper() for line in open(table, encoding="utf-8") if not line.startswith("#")}
    return written


def write_code_tables(folder, rows, writer, source):
    """rows: gender -> [(code, singular, plural)]; writes currency_codes_{gender}_{one,many}.tsv."""
    for gender, entries in rows.items():
        for number, index in (("one", 1), ("many", 2)):
            path = Path(folder) / f"currency_codes_{gender}_{number}.tsv"
            with open(path, "w", encoding="utf-8") as out:
                out.write(f"# ISO 4217 codes of {gender} currencies, upper and lower case, and the "
                          f"{'singular' if number == 'one' else 'plural'} name.\n# Written by "
                          f"{writer} from {source}.\n")
                for entry in entries:
                    out.write(f"{entry[0]}\t{entry[index]}\n{entry[0].lower()}\t{entry[index]}\n")


def iso_4217(language):
    """Debian's ISO 4217 entries and the message catalogue of their names in the language."""
    catalogue = gettext.translation("iso_4217", "/usr/share/locale", [language])
    codes = json.load(open("/usr/share/iso-codes/json/iso_4217.json", encoding="utf-8"))["4217"]
    return catalogue, codes
