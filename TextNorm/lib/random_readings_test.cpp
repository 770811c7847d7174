// Values drawn at random (a fixed seed) and written as German, Spanish, French, Hindi, Chinese and
// Japanese text, read through nemo_tn_fst, each answer checked by a reader of the test's own:
// small number-word writers for German, Spanish and French, the Chinese and Japanese numerals
// read back into their values, and for Hindi the Devanagari digits against the Latin ones. They
// catch a class written case by case: a form the reference cases do not hold that reads unlike
// its neighbours.
#include "TextNorm/lib/textnorm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// Named, so that in a unity batch beside the English tests no helper meets one of theirs.
namespace {
namespace six_languages {

// Rounds of a full loop. The test of dotted versions runs a third of it for each of its three
// languages, 40 rounds apiece.
constexpr int valuesPerClass = 120;

// The returned C string is owned by a pointer whose deleter is `nemo_free_string`, so it is
// released on every way out. A null result becomes the text "(null)": building a std::string from
// null is undefined, and this way the failure shows up as an ordinary mismatch.
std::string spokenBy(const std::string& text, const char* language) {
    std::unique_ptr<char, void (*)(char*)> result(nemo_tn_fst(text.c_str(), language), nemo_free_string);
    return result ? std::string(result.get()) : std::string("(null)");
}

// Both ends are included, and `low` must not exceed `high`. The engine's sequence is fixed by the
// C++ standard but the distribution's mapping is not, so one seed may give other values with
// another standard library.
std::uint64_t drawnBetween(std::mt19937_64& random, std::uint64_t low, std::uint64_t high) {
    return std::uniform_int_distribution<std::uint64_t>(low, high)(random);
}

// Pads but never cuts: 7 gives "07" and 42 stays "42".
std::string twoDigits(std::uint64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// ---- German: the written-apart style, the units before the tens ("vier und achtzig") ---------
std::string germanBelow100(int n) {
    // Takes 1 to 99: zero would give an empty string, and 100 would index past `tens`. `units[1]`
    // is "ein", the form joined to a ten, as in "ein und zwanzig" for 21; a 1 standing alone is
    // answered further down with "eins".
    static const char* const units[] = {"", "ein", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun"};
    static const char* const teens[] = {"zehn", "elf", "zwölf", "dreizehn", "vierzehn", "fünfzehn", "sechzehn",
                                        "siebzehn", "achtzehn", "neunzehn"};
    static const char* const tens[] = {"", "", "zwanzig", "dreißig", "vierzig", "fünfzig", "sechzig", "siebzig",
                                       "achtzig", "neunzig"};
    if (n == 1) return "eins";
    if (n < 10) return units[n];
    if (n < 20) return teens[n - 10];
    if (n % 10 == 0) return tens[n / 10];
    return std::string(units[n % 10]) + " und " + tens[n / 10];
}

TEST(RandomValues, GermanYearsAfterImJahrAreSaidInHundreds) {
    std::mt19937_64 random(174);
    for (int i = 0; i < valuesPerClass; ++i) {
        // Both halves stay within what `germanBelow100` can say: the hundreds run from 11 to 19.
        // 1984 splits into 19 and 84, "neunzehn hundert vier und achtzig", while 1900 has no
        // second half and ends at "hundert", without a trailing space.
        const int year = static_cast<int>(drawnBetween(random, 1100, 1999));
        const std::string expected = germanBelow100(year / 100) + " hundert" + (year % 100 ? " " + germanBelow100(year % 100) : "");
        EXPECT_EQ(spokenBy("im Jahr " + std::to_string(year) + " war es so", "de"), "im Jahr " + expected + " war es so");
        EXPECT_EQ(spokenBy("Seit " + std::to_string(year) + ".", "de"), "Seit " + expected + ".");
    }
}

// German also writes an ordinal with a period after the digits, so "7." could be taken for "the
// seventh". The sentence that follows shows the period to be a full stop, and the answer must hold
// both the cardinal and the period.
TEST(RandomValues, AGermanNumberThatEndsASentenceStaysACardinal) {
    std::mt19937_64 random(1741);
    for (int i = 0; i < valuesPerClass; ++i) {
        const int n = static_cast<int>(drawnBetween(random, 1, 99));
        EXPECT_EQ(spokenBy("Es kostete " + std::to_string(n) + ". Dann ging er.", "de"),
                  "Es kostete " + germanBelow100(n) + ". Dann ging er.");
    }
}

// ---- Spanish: "un" and "una" before a noun, the hundreds' gender ----------------------------
std::string spanishBelow1000(int n, bool feminine) {
    // Slots 1 and 21 are empty because `below100` answers those two by gender before it looks
    // here. Slot 0 is empty as well, so zero has no word and callers pass 1 to 999.
    static const char* const below30[] = {"", "", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve",
                                          "diez", "once", "doce", "trece", "catorce", "quince", "dieciséis", "diecisiete",
                                          "dieciocho", "diecinueve", "veinte", "", "veintidós", "veintitrés", "veinticuatro",
                                          "veinticinco", "veintiséis", "veintisiete", "veintiocho", "veintinueve"};
    static const char* const tens[] = {"", "", "", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
    // Stems for 200 to 900, completed by "ientos" or "ientas": "dosc" gives "doscientos" and
    // "quin" gives "quinientas". The one hundred is handled apart, since it has no gender.
    static const char* const hundreds[] = {"", "ciento", "dosc", "tresc", "cuatroc", "quin", "seisc", "setec", "ochoc", "novec"};
    const auto below100 = [&](int m) -> std::string {
        if (m == 1) return feminine ? "una" : "un";
        if (m == 21) return feminine ? "veintiuna" : "veintiún";
        if (m < 30) return below30[m];
        if (m % 10 == 0) return tens[m / 10];
        // A final 1 cannot come from `below30`, where its slot is empty, so it is chosen by
        // gender: 31 gives "treinta y un" or "treinta y una".
        return std::string(tens[m / 10]) + " y " + (m % 10 == 1 ? (feminine ? "una" : "un") : below30[m % 10]);
    };
    if (n < 100) return below100(n);
    // Only the exact hundred is "cien"; 101 goes on to "ciento un".
    if (n == 100) return "cien";
    const std::string hundred = n / 100 == 1 ? "ciento" : std::string(hundreds[n / 100]) + (feminine ? "ientas" : "ientos");
    return n % 100 ? hundred + " " + below100(n % 100) : hundred;
}

TEST(RandomValues, SpanishNumbersAgreeWithTheNounTheyCount) {
    std::mt19937_64 random(1742);
    for (int i = 0; i < valuesPerClass; ++i) {
        // Starts at 2 because the nouns are plural; 1 is checked with singular nouns after the
        // loop. Both parts of a number have to agree: 201 is "doscientos un años" but "doscientas
        // una casas".
        const int n = static_cast<int>(drawnBetween(random, 2, 999));
        const auto number = std::to_string(n);
        EXPECT_EQ(spokenBy("Tengo " + number + " años.", "es"), "Tengo " + spanishBelow1000(n, false) + " años.");
        EXPECT_EQ(spokenBy("Hay " + number + " casas", "es"), "Hay " + spanishBelow1000(n, true) + " casas");
        EXPECT_EQ(spokenBy("Pasaron " + number + " semanas", "es"), "Pasaron " + spanishBelow1000(n, true) + " semanas");
    }
    EXPECT_EQ(spokenBy("tengo 1 casa y 1 perro", "es"), "tengo una casa y un perro");
    // A word after the number that is no noun leaves it as said alone: "uno", the masculine.
    static constexpr const char* notNouns[] = {"también", "ahora", "nunca", "siempre", "rápidamente", "cada"};
    for (int i = 0; i < valuesPerClass; ++i) {
        // Replaces the last digit by 1, so 347 becomes 341 and 5 becomes 1. Only numbers ending
        // this way have a shortened form before a noun and a full one alone.
        const int n = static_cast<int>(drawnBetween(random, 1, 999)) / 10 * 10 + 1;
        if (n % 100 == 11) continue;  // "once": no apocope to undo
        // The six words are taken in turn, 20 rounds each less the rounds skipped above.
        const std::string word = notNouns[i % std::size(notNouns)];
        std::string alone = spanishBelow1000(n, false);
        // Sizes count bytes. "treinta y un" loses its last two and gains "uno". "veintiún" ends in
        // a two-byte "ú" and an "n", so the same cut would split the letter; it is therefore
        // tested first and replaced whole.
        alone = alone.ends_with("veintiún") ? alone.substr(0, alone.size() - std::string("veintiún").size()) + "veintiuno"
                                            : alone.substr(0, alone.size() - 2) + "uno";
        EXPECT_EQ(spokenBy("son " + std::to_string(n) + " " + word, "es"), "son " + alone + " " + word) << n << " " << word;
    }
}

// Digits one by one in Spanish, German and French.
std::string spokenDigits(const std::string& digits, const char* const (&words)[10]) {
    // Takes only the characters '0' to '9', as anything else would index outside the ten words. A
    // space goes before every digit but the first: "105" with the Spanish words gives "uno cero
    // cinco".
    std::string out;
    for (const char c : digits) out += (out.empty() ? "" : " ") + std::string(words[c - '0']);
    return out;
}
// These tables hold the digit as said alone, "uno" and "eins" rather than the "un" and "ein" that
// the number writers above put before other words.
constexpr const char* spanishDigits[] = {"cero", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve"};
constexpr const char* germanDigits[] = {"null", "eins", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun"};
constexpr const char* frenchDigits[] = {"zéro", "un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf"};

TEST(RandomValues, CodesAfterTheirWordAreSaidDigitByDigitInSpanishGermanAndFrench) {
    std::mt19937_64 random(1965);
    for (int i = 0; i < valuesPerClass; ++i) {
        // The draws come from numbers, so no code starts with a zero: postal codes have five
        // digits, `part` three to five, `page` one or two. A zero can still stand inside a code
        // and must be said.
        const auto postal = std::to_string(drawnBetween(random, 10000, 99999));
        const auto part = std::to_string(drawnBetween(random, 100, 99999));
        const auto page = std::to_string(drawnBetween(random, 1, 99));
        const auto service = std::to_string(drawnBetween(random, 100, 999));
        EXPECT_EQ(spokenBy("código postal " + postal, "es"), "código postal " + spokenDigits(postal, spanishDigits));
        EXPECT_EQ(spokenBy("ISO " + part + "-" + page + " también", "es"),
                  "ISO " + spokenDigits(part, spanishDigits) + " guion " + spokenDigits(page, spanishDigits) + " también");
        EXPECT_EQ(spokenBy("llame al " + service + " ahora", "es"), "llame al " + spokenDigits(service, spanishDigits) + " ahora");
        EXPECT_EQ(spokenBy("PLZ " + postal, "de"), "PLZ " + spokenDigits(postal, germanDigits));
        EXPECT_EQ(spokenBy("DIN " + part + "-" + page, "de"),
                  "DIN " + spokenDigits(part, germanDigits) + " strich " + spokenDigits(page, germanDigits));
        EXPECT_EQ(spokenBy("code postal " + postal, "fr"), "code postal " + spokenDigits(postal, frenchDigits));
        // The letters and digits are written together but must come out apart: "CP750" is read "CP
        // sept cinq zéro".
        EXPECT_EQ(spokenBy("CP" + part, "fr"), "CP " + spokenDigits(part, frenchDigits));
    }
}

// A Spanish year as said alone: "mil novecientos noventa", "dos mil veintiuno".
std::string spanishYear(int year) {
    // Meant for years from 1000 on; an earlier one would get a stray " mil" with nothing before
    // it. 1990 splits into "mil" and 990, 2021 into "dos mil" and 21.
    const int rest = year % 1000;
    std::string words = year / 1000 == 1 ? "mil" : spanishBelow1000(year / 1000, false) + " mil";
    if (rest == 0) return words;
    // A final 1 stands alone: "uno", "veintiuno", "treinta y uno".
    std::string tail = spanishBelow1000(rest, false);
    // Cuts the two bytes of "un" and writes "uno": 1931 ends in "treinta y uno". 11 is left out
    // because "once" has no short form, and 21 because its "ú" takes two bytes; the next line
    // replaces that word whole.
    if (rest % 10 == 1 && rest % 100 != 11 && rest % 100 != 21) tail = tail.substr(0, tail.size() - 2) + "uno";
    if (rest % 100 == 21) tail = tail.substr(0, tail.size() - std::string("veintiún").size()) + "veintiuno";
    return words + " " + tail;
}

TEST(RandomValues, SpanishTimesWithSecondsAreSpansWhoseNumbersAgreeWithTheirUnits) {
    std::mt19937_64 random(1747);
    for (int i = 0; i < valuesPerClass; ++i) {
        // No part is ever zero, so all three are always said, and the expected text needs no rule
        // for leaving one out.
        const int hours = static_cast<int>(drawnBetween(random, 1, 23));
        const int minutes = static_cast<int>(drawnBetween(random, 1, 59));
        const int seconds = static_cast<int>(drawnBetween(random, 1, 59));
        // `one` is a finished phrase with its article, `many` only the noun. 1:05:21 gives "una
        // hora cinco minutos y veintiún segundos"; 21 hours would be "veintiuna horas", since only
        // the hour is feminine.
        const auto part = [](int n, bool feminine, const char* one, const char* many) {
            return n == 1 ? std::string(one) : spanishBelow1000(n, feminine) + " " + many;
        };
        const auto written = std::to_string(hours) + ":" + twoDigits(static_cast<std::uint64_t>(minutes)) + ":" + twoDigits(static_cast<std::uint64_t>(seconds));
        EXPECT_EQ(spokenBy(written, "es"), part(hours, true, "una hora", "horas") + " " + part(minutes, false, "un minuto", "minutos") +
                                              " y " + part(seconds, false, "un segundo", "segundos"))
            << written;
    }
}

TEST(RandomValues, ASpanishSpanOfYearsIsNoTelephoneNumber) {
    std::mt19937_64 random(1748);
    for (int i = 0; i < valuesPerClass; ++i) {
        // Stops one short of the upper end of `second`, so the range drawn from next is never
        // empty and the span always rises. The hyphen is then said "a": 1998-2004 is "mil
        // novecientos noventa y ocho a dos mil cuatro".
        const int first = static_cast<int>(drawnBetween(random, 1000, 2098));
        const int second = static_cast<int>(drawnBetween(random, static_cast<std::uint64_t>(first) + 1, 2099));
        const auto written = std::to_string(first) + "-" + std::to_string(second);
        EXPECT_EQ(spokenBy("de " + written, "es"), "de " + spanishYear(first) + " a " + spanishYear(second)) << written;
    }
}

TEST(RandomValues, SpanishAmountsAgreeWithTheirCurrencyInEveryWrittenForm) {
    std::mt19937_64 random(1751);
    for (int i = 0; i < valuesPerClass; ++i) {
        const int whole = static_cast<int>(drawnBetween(random, 1, 999));
        const int cents = static_cast<int>(drawnBetween(random, 1, 99));
        // Here `one` is the bare noun and the article is added by gender, unlike the helper of the
        // test for times.
        const auto count = [](int n, bool feminine, const char* one, const char* many) {
            return n == 1 ? std::string(feminine ? "una " : "un ") + one : spanishBelow1000(n, feminine) + " " + many;
        };
        const auto w = std::to_string(whole);
        const auto c = twoDigits(static_cast<std::uint64_t>(cents));
        // One expected text serves all four spellings, with the sign before or after, the currency
        // code, and a comma or a dot before the cents. "$21,05" and "21,05 $" are both "veintiún
        // dólares cinco centavos".
        const auto dollars = count(whole, false, "dólar", "dólares") + " " + count(cents, false, "centavo", "centavos");
        for (const auto& written : {"$" + w + "," + c, "$" + w + "." + c, w + "," + c + " $", "USD " + w + "," + c})
            EXPECT_EQ(spokenBy(written, "es"), dollars) << written;
        // The minor unit follows the currency: a euro has "céntimos" where a dollar has
        // "centavos".
        EXPECT_EQ(spokenBy(w + "," + c + " €", "es"), count(whole, false, "euro", "euros") + " " + count(cents, false, "céntimo", "céntimos"));
        EXPECT_EQ(spokenBy("£" + w, "es"), count(whole, true, "libra", "libras"));
        // A whole number of millions takes "de".
        EXPECT_EQ(spokenBy("$" + w + ".000.000", "es"), (whole == 1 ? std::string("un millón") : spanishBelow1000(whole, false) + " millones") + " de dólares");
    }
}

TEST(RandomValues, SpanishTelephoneNumbersInPairsAndAmountsGroupedByCommasAreRead) {
    static const char* const digitWords[] = {"cero", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve"};
    // `digitWords` is static, which is why the lambda can use it without a capture.
    const auto spelled = [](const std::string& digits) {
        std::string out;
        for (const char c : digits) out += (out.empty() ? "" : " ") + std::string(digitWords[c - '0']);
        return out;
    };
    std::mt19937_64 random(1752);
    for (int i = 0; i < valuesPerClass; ++i) {
        // Always nine digits with a first digit from 6 to 9, so the fixed cuts below cover the
        // number exactly: 3, 2, 2, 2 or 2, 3, 2, 2 on its own, and also 3, 3, 3 after the verb.
        const auto n = std::to_string(drawnBetween(random, 600000000, 999999999));
        for (const auto& written : {n.substr(0, 3) + " " + n.substr(3, 2) + " " + n.substr(5, 2) + " " + n.substr(7),
                                    n.substr(0, 2) + " " + n.substr(2, 3) + " " + n.substr(5, 2) + " " + n.substr(7)})
            EXPECT_EQ(spokenBy(written, "es"), spelled(n)) << written;
        // Every group of a number after the verb that dials it, however it is grouped.
        for (const auto& written : {n.substr(0, 3) + " " + n.substr(3, 3) + " " + n.substr(6),
                                    n.substr(0, 2) + " " + n.substr(2, 3) + " " + n.substr(5, 2) + " " + n.substr(7)})
            EXPECT_EQ(spokenBy("Llame al " + written + ".", "es"), "Llame al " + spelled(n) + ".") << written;
        // "$1,500.00" as Mexico writes it: the thousands, then the cents.
        const int thousands = static_cast<int>(drawnBetween(random, 1, 999));
        const int rest = static_cast<int>(drawnBetween(random, 1, 999));
        const int cents = static_cast<int>(drawnBetween(random, 1, 99));
        // The group after the comma needs three digits: 5 is written "005". "$1,005.07" is then
        // expected as "mil cinco dólares siete centavos".
        const auto restDigits = std::string(rest < 10 ? "00" : rest < 100 ? "0" : "") + std::to_string(rest);
        // One thousand is "mil" with no "un" before it. `rest` is at least 1, so the words after
        // "mil" are never empty.
        const auto whole = (thousands == 1 ? std::string("mil") : spanishBelow1000(thousands, false) + " mil") + " " + spanishBelow1000(rest, false);
        const auto cent = cents == 1 ? std::string("un centavo") : spanishBelow1000(cents, false) + " centavos";
        const auto written = "$" + std::to_string(thousands) + "," + restDigits + "." + twoDigits(static_cast<std::uint64_t>(cents));
        EXPECT_EQ(spokenBy(written, "es"), whole + " dólares " + cent) << written;
        // "mil" is a number word: no "de" before the currency.
        const int many = static_cast<int>(drawnBetween(random, 2, 999));
        EXPECT_EQ(spokenBy("$" + std::to_string(many) + " mil", "es"), spanishBelow1000(many, false) + " mil dólares");
    }
}

// ---- French: "une" before a feminine noun ----------------------------------------------------
std::string frenchBelow1000(int n, bool feminine) {
    // Slot 0 is empty, so zero has no word here; `frenchCount` answers it before it gets this far.
    static const char* const below17[] = {"", "un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf",
                                          "dix", "onze", "douze", "treize", "quatorze", "quinze", "seize"};
    // Ends at "soixante", as the seventies are counted on from sixty and the nineties from eighty.
    static const char* const tens[] = {"", "", "vingt", "trente", "quarante", "cinquante", "soixante"};
    const std::string one = feminine ? "une" : "un";
    const auto below100 = [&](int m, bool final) -> std::string {
        if (m == 1) return one;
        if (m < 17) return below17[m];
        // 17 to 19 are "dix-" and the unit: 17 takes `below17[7]`, "dix-sept".
        if (m < 20) return "dix-" + std::string(below17[m - 10]);
        if (m < 70) {
            if (m % 10 == 0) return tens[m / 10];
            // 21, 31 and so on to 61 take "et" and the gendered one, "vingt et une"; the other
            // units take a hyphen, "vingt-deux".
            return std::string(tens[m / 10]) + (m % 10 == 1 ? " et " + one : "-" + std::string(below17[m % 10]));
        }
        // Counted from sixty: 75 uses `below17[15]`, "soixante-quinze", and 77 uses `below17[7]`
        // after "dix-", "soixante-dix-sept". 71 alone has "et", and its "onze" does not change
        // with gender.
        if (m < 80) return m == 71 ? "soixante et onze" : "soixante-" + (m < 77 ? std::string(below17[m - 60]) : "dix-" + std::string(below17[m - 70]));
        if (m == 80) return final ? "quatre-vingts" : "quatre-vingt";
        // Neither 81 nor 91 takes "et". 81 still shows the gender, "quatre-vingt-une", while 91
        // becomes "quatre-vingt-onze" through the line below.
        if (m < 90) return "quatre-vingt-" + (m == 81 ? one : std::string(below17[m - 80]));
        return "quatre-vingt-" + (m < 97 ? std::string(below17[m - 80]) : "dix-" + std::string(below17[m - 90]));
    };
    if (n < 100) return below100(n, true);
    // "cents" keeps its "s" only at the end of the number: 200 is "deux cents", 201 "deux cent
    // un". 100 never has one.
    const std::string hundred = n / 100 == 1 ? "cent" : std::string(below17[n / 100]) + (n % 100 ? " cent" : " cents");
    return n % 100 ? hundred + " " + below100(n % 100, true) : hundred;
}

TEST(RandomValues, FrenchNumbersTakeTheGenderOfTheNounTheyCount) {
    std::mt19937_64 random(1743);
    for (int i = 0; i < valuesPerClass; ++i) {
        // Starts at 2 because both nouns are plural. Gender shows only in a final one: 21 gives
        // "vingt et une personnes" but "vingt et un chats".
        const int n = static_cast<int>(drawnBetween(random, 2, 999));
        const auto number = std::to_string(n);
        EXPECT_EQ(spokenBy("Il y a " + number + " personnes.", "fr"), "Il y a " + frenchBelow1000(n, true) + " personnes.");
        EXPECT_EQ(spokenBy("Il y a " + number + " chats.", "fr"), "Il y a " + frenchBelow1000(n, false) + " chats.");
    }
    EXPECT_EQ(spokenBy("1 fois", "fr"), "une fois");
    // Currencies named in words take their gender; a pound only before the name of its country.
    for (int i = 0; i < valuesPerClass; ++i) {
        // The last digit is forced to 1, where the genders can differ. That also draws numbers
        // ending in 11, 71 and 91, which must stay the same in both, and 1 itself, which needs the
        // singular noun.
        const int n = static_cast<int>(drawnBetween(random, 1, 999)) / 10 * 10 + 1;
        const auto number = std::to_string(n);
        EXPECT_EQ(spokenBy(number + (n == 1 ? " livre sterling" : " livres sterling"), "fr"),
                  frenchBelow1000(n, true) + (n == 1 ? " livre sterling" : " livres sterling"));
        EXPECT_EQ(spokenBy(number + (n == 1 ? " roupie" : " roupies"), "fr"), frenchBelow1000(n, true) + (n == 1 ? " roupie" : " roupies"));
        EXPECT_EQ(spokenBy(number + (n == 1 ? " dollar" : " dollars"), "fr"), frenchBelow1000(n, false) + (n == 1 ? " dollar" : " dollars"));
    }
}

// Below a million; "quatre-vingts" and "cents" lose their "s" before "mille".
std::string frenchBelowMillion(int n, bool feminine) {
    if (n < 1000) return frenchBelow1000(n, feminine);
    // The multiplier counts "mille" and not the noun, so it stays masculine: 21 001 before a
    // feminine noun is "vingt et un mille une". For 1000 it is left empty, as "mille" takes no
    // "un".
    std::string thousands = n / 1000 == 1 ? "" : frenchBelow1000(n / 1000, false);
    // 80 000 becomes "quatre-vingt mille" and 300 000 "trois cent mille". A single "cent" has no
    // "s" to lose and does not match.
    if (thousands.ends_with("vingts") || thousands.ends_with("cents")) thousands.pop_back();
    const std::string lead = thousands.empty() ? "mille" : thousands + " mille";
    return n % 1000 ? lead + " " + frenchBelow1000(n % 1000, feminine) : lead;
}

// "1 234 567": groups of three apart by a space.
std::string groupedBySpaces(int n) {
    std::string digits = std::to_string(n);
    // Going from the right keeps the positions still to come valid after each insertion: "1234567"
    // gets a space at 4, then at 1. The index is signed so that a short number such as "12" starts
    // below zero and skips the loop; an unsigned one would wrap around.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), " ");
    return digits;
}

// A count with its noun: "un euro", "une livre", "deux euros"; zero takes the singular.
std::string frenchCount(int n, bool feminine, const std::string& one, const std::string& many) {
    // Caught first because the number writers hold no word for zero.
    if (n == 0) return "zéro " + one;
    return n == 1 ? std::string(feminine ? "une " : "un ") + one : frenchBelowMillion(n, feminine) + " " + many;
}

TEST(RandomValues, FrenchAmountsAgreeWithTheirCurrencyInEveryWrittenForm) {
    std::mt19937_64 random(1753);
    for (int i = 0; i < valuesPerClass; ++i) {
        const int whole = static_cast<int>(drawnBetween(random, 1, 999999));
        const int cents = static_cast<int>(drawnBetween(random, 0, 99));
        const auto w = groupedBySpaces(whole);
        const auto c = twoDigits(static_cast<std::uint64_t>(cents));
        // Zero cents are written in the input but left out of the words: "5,00 €" is "cinq euros",
        // "21,01 €" is "vingt et un euros et un centime". `feminine` belongs to the main unit
        // alone; each minor unit used here is masculine.
        const auto amount = [&](bool feminine, const char* one, const char* many, const char* minorOne, const char* minorMany) {
            return frenchCount(whole, feminine, one, many) + (cents ? " et " + frenchCount(cents, false, minorOne, minorMany) : "");
        };
        const auto euros = amount(false, "euro", "euros", "centime", "centimes");
        // A no-break space may part the amount from its sign.
        for (const auto& written : {w + "," + c + " €", w + "," + c + "€", w + "," + c + "\u00a0€", "€" + w + "," + c, "EUR " + w + "," + c, w + "," + c + " EUR"})
            EXPECT_EQ(spokenBy(written, "fr"), euros) << written;
        const auto dollars = amount(false, "dollar", "dollars", "cent", "cents");
        for (const auto& written : {"$" + w + "." + c, w + "," + c + " $"}) EXPECT_EQ(spokenBy(written, "fr"), dollars) << written;
        // The one currency here whose two units differ in gender: "£21,21" is "vingt et une livres
        // et vingt et un pence".
        EXPECT_EQ(spokenBy("£" + w + "," + c, "fr"), amount(true, "livre", "livres", "penny", "pence")) << w;
        EXPECT_EQ(spokenBy(w + " INR", "fr"), frenchCount(whole, true, "roupie indienne", "roupies indiennes")) << w;
        // A whole number of millions takes "de", "d'" before a vowel.
        const int millions = static_cast<int>(drawnBetween(random, 1, 999));
        // Before "millions" the plural "s" stays, unlike before "mille": 200 gives "deux cents
        // millions". That is why `frenchBelow1000` is used directly, without the cut made in
        // `frenchBelowMillion`.
        const auto scale = millions == 1 ? std::string("un million") : frenchBelow1000(millions, false) + " millions";
        EXPECT_EQ(spokenBy(std::to_string(millions) + " 000 000 €", "fr"), scale + " d'euros");
        EXPECT_EQ(spokenBy("$" + std::to_string(millions) + " 000 000", "fr"), scale + " de dollars");
    }
}

TEST(RandomValues, FrenchTimesOnThe24HourClockInEveryWrittenForm) {
    std::mt19937_64 random(1754);
    for (int i = 0; i < valuesPerClass; ++i) {
        // Hour 0 is included and expected as "zéro heure", in the singular. Minutes and seconds
        // start at 1, so a full hour is not covered here.
        const int hours = static_cast<int>(drawnBetween(random, 0, 23));
        const int minutes = static_cast<int>(drawnBetween(random, 1, 59));
        const int seconds = static_cast<int>(drawnBetween(random, 1, 59));
        const auto h = std::to_string(hours);
        const auto m = twoDigits(static_cast<std::uint64_t>(minutes));
        // "heure" is feminine, and so are the minutes and seconds said after it.
        const auto hourWords = frenchCount(hours, true, "heure", "heures");
        // Without seconds the minutes follow bare, with no unit: 21h21 is "vingt et une heures
        // vingt et une".
        const auto clock = hourWords + " " + frenchBelow1000(minutes, true);
        // The last two spellings differ only below ten, "7:05" and "07:05"; from ten on they are
        // the same text.
        for (const auto& written : {h + "h" + m, h + " h " + m, h + "\u00a0h\u00a0" + m, h + ":" + m, twoDigits(static_cast<std::uint64_t>(hours)) + ":" + m})
            EXPECT_EQ(spokenBy(written, "fr"), clock) << written;
        // The zone is said letter by letter in lower case, and the sentence's period stays after
        // it.
        EXPECT_EQ(spokenBy("à " + h + "h" + m + " UTC.", "fr"), "à " + clock + " u t c.");
        // Once seconds are written, the minutes are named as well: 7:05:01 is "sept heures cinq
        // minutes et une seconde".
        const auto written = h + ":" + m + ":" + twoDigits(static_cast<std::uint64_t>(seconds));
        EXPECT_EQ(spokenBy(written, "fr"), hourWords + " " + frenchCount(minutes, true, "minute", "minutes") + " et " +
                                              frenchCount(seconds, true, "seconde", "secondes"))
            << written;
    }
}

TEST(RandomValues, FrenchMeasuresAgreeWithTheirUnit) {
    static const char* const digitWords[] = {"zéro", "un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf"};
    std::mt19937_64 random(1755);
    for (int i = 0; i < valuesPerClass; ++i) {
        // Up to six digits, so `groupedBySpaces` puts in at most one space, and the whole of "12
        // 345 kg" has to be read as one amount.
        const int n = static_cast<int>(drawnBetween(random, 1, 999999));
        const auto w = groupedBySpaces(n);
        EXPECT_EQ(spokenBy(w + " kg", "fr"), frenchCount(n, false, "kilogramme", "kilogrammes")) << w;
        EXPECT_EQ(spokenBy(w + " t", "fr"), frenchCount(n, true, "tonne", "tonnes")) << w;
        // Only the first unit takes the plural; "par heure" never changes.
        EXPECT_EQ(spokenBy(w + " km/h", "fr"), frenchCount(n, false, "kilomètre", "kilomètres") + " par heure") << w;
        EXPECT_EQ(spokenBy("-" + w + " °C", "fr"), "moins " + frenchCount(n, false, "degré Celsius", "degrés Celsius")) << w;
        // With a decimal comma: the singular below two.
        const int whole = static_cast<int>(drawnBetween(random, 0, 999));
        const int tenth = static_cast<int>(drawnBetween(random, 1, 9));
        const auto written = std::to_string(whole) + "," + std::to_string(tenth) + " m";
        // Built by hand because `frenchBelow1000` has no word for zero. "1,5 m" is "un virgule
        // cinq mètre", "2,5 m" is "deux virgule cinq mètres", and a zero before the comma takes
        // the singular too.
        const auto number = (whole == 0 ? std::string("zéro") : frenchBelow1000(whole, false)) + " virgule " + digitWords[tenth];
        EXPECT_EQ(spokenBy(written, "fr"), number + (whole < 2 ? " mètre" : " mètres")) << written;
    }
}

// ---- Dotted versions in every language that writes dates with dots --------------------------
TEST(RandomValues, DottedVersionsAreNeverDates) {
    struct Language {
        const char* code;
        const char* versionWord;
        // Has a space on each side, so a match means the word stands by itself between two
        // numbers.
        const char* point;
        std::vector<std::string> months;
    };
    const Language languages[] = {
        {"de", "Kernel", " punkt ", {"januar", "februar", "märz", "april", "mai", "juni", "juli", "august", "september", "oktober", "november", "dezember"}},
        {"es", "versión", " punto ", {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre", "noviembre", "diciembre"}},
        {"fr", "version", " point ", {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre", "novembre", "décembre"}},
    };
    std::mt19937_64 random(1744);
    for (const auto& language : languages)
        for (int i = 0; i < valuesPerClass / 3; ++i) {
            // Each part a plausible day, month or two-digit year: read as a date, it would pass.
            const auto version = std::to_string(drawnBetween(random, 1, 28)) + "." + std::to_string(drawnBetween(random, 1, 12)) +
                                 (i % 2 ? "." + std::to_string(drawnBetween(random, 10, 99)) : "");
            const auto spoken = spokenBy(std::string(language.versionWord) + " " + version + ".", language.code);
            // The whole reading is not compared, only two signs of it: no month name may appear,
            // and the word for the point must.
            for (const auto& month : language.months)
                EXPECT_EQ(spoken.find(month), std::string::npos) << language.code << ": " << version << " → " << spoken;
            EXPECT_NE(spoken.find(language.point), std::string::npos) << language.code << ": " << version << " → " << spoken;
        }
}

// ---- Hindi: Devanagari digits read as the Latin ones in every class --------------------------
std::string devanagari(const std::string& latin) {
    // Text that is not a digit is copied byte by byte. That keeps other UTF-8 characters whole,
    // since no byte of a multi-byte character falls between '0' and '9'.
    std::string out;
    for (const char c : latin) {
        if (c >= '0' && c <= '9') {
            // U+0966 + digit: E0 A5 A6..AF.
            out += "\xe0\xa5";
            // Ten digits from 0xA6 end at 0xAF, so only the last byte ever changes: 5 gives 0xAB.
            out += static_cast<char>(0xa6 + (c - '0'));
        } else {
            out += c;
        }
    }
    return out;
}

TEST(RandomValues, HindiReadsDevanagariDigitsAsItReadsLatinOnes) {
    std::mt19937_64 random(1745);
    for (int i = 0; i < valuesPerClass; ++i) {
        // Twelve forms a round, each read once in Latin and once in Devanagari digits. Parts are
        // drawn inside valid ranges, days only up to 28, so every date exists in whatever month is
        // drawn.
        const std::string forms[] = {
            std::to_string(drawnBetween(random, 0, 23)) + ":" + twoDigits(drawnBetween(random, 0, 59)),
            std::to_string(drawnBetween(random, 0, 23)) + ":" + twoDigits(drawnBetween(random, 0, 59)) + ":" + twoDigits(drawnBetween(random, 1, 59)),
            twoDigits(drawnBetween(random, 1, 28)) + "-" + twoDigits(drawnBetween(random, 1, 12)),
            twoDigits(drawnBetween(random, 1, 28)) + "/" + twoDigits(drawnBetween(random, 1, 12)) + "/" + std::to_string(drawnBetween(random, 1100, 2099)),
            std::to_string(drawnBetween(random, 1100, 2099)) + "-" + twoDigits(drawnBetween(random, 1, 12)) + "-" + twoDigits(drawnBetween(random, 1, 28)),
            "सुबह " + std::to_string(drawnBetween(random, 1, 12)) + ":" + twoDigits(drawnBetween(random, 0, 59)) + " बजे",
            "1800-" + std::to_string(drawnBetween(random, 100, 999)) + "-" + std::to_string(drawnBetween(random, 1000, 9999)),
            "सन " + std::to_string(drawnBetween(random, 1100, 2099)),
            std::to_string(drawnBetween(random, 1100, 1999)) + "-" + twoDigits(drawnBetween(random, 10, 99)) + " तक",
            std::to_string(drawnBetween(random, 1, 999)) + " ई. पू.",
            std::to_string(drawnBetween(random, 1, 999999999)),
            "₹" + std::to_string(drawnBetween(random, 1, 99999)),
        };
        for (const auto& latin : forms) {
            const auto spoken = spokenBy(latin, "hi");
            // Needed beside the comparison below: a reader that merely turned Devanagari digits
            // into Latin ones would give two equal answers without saying any number.
            EXPECT_EQ(spoken.find_first_of("0123456789"), std::string::npos) << latin << " → " << spoken;
            EXPECT_EQ(spokenBy(devanagari(latin), "hi"), spoken) << latin;
        }
    }
    // A number grouped by threes reads as the same number grouped the Indian way.
    for (int i = 0; i < valuesPerClass; ++i) {
        const auto n = drawnBetween(random, 1000, 999999999);
        std::string western = std::to_string(n);
        // Same walk from the right as in `groupedBySpaces`: "1234567" becomes "1,234,567". The
        // answer is compared with the reading of the plain digits, so the loop shows that commas
        // change nothing, not that the words themselves are right.
        for (auto at = static_cast<std::ptrdiff_t>(western.size()) - 3; at > 0; at -= 3) western.insert(static_cast<std::size_t>(at), ",");
        EXPECT_EQ(spokenBy(western, "hi"), spokenBy(std::to_string(n), "hi")) << western;
    }
}

// The Hindi digit words, for numbers said digit by digit.
std::string hindiDigits(const std::string& latin) {
    // Characters other than digits are skipped, so the result depends only on the digits and not
    // on how they are grouped.
    static const char* const words[] = {"शून्य", "एक", "दो", "तीन", "चार", "पाँच", "छह", "सात", "आठ", "नौ"};
    std::string out;
    for (const char c : latin)
        if (c >= '0' && c <= '9') out += (out.empty() ? "" : " ") + std::string(words[c - '0']);
    return out;
}

TEST(RandomValues, HindiQuarterHoursAreSaidByTheHourTheyStandNearest) {
    std::mt19937_64 random(1749);
    for (int i = 0; i < valuesPerClass; ++i) {
        // Ends at 22 because a time at :45 is said by the next hour, which then is at most 23.
        const int hour = static_cast<int>(drawnBetween(random, 1, 22));
        const auto h = std::to_string(hour);
        // The number words come from the reader under test, so what is checked here is the phrase
        // built around them, not the numbers themselves.
        const auto cardinal = [](int n) { return spokenBy(std::to_string(n), "hi"); };
        // Half past one and half past two have words of their own that contain the hour; from
        // three on the half is said before the hour's number.
        const std::string half = hour == 1 ? "डेढ़" : hour == 2 ? "ढाई" : "साढ़े " + cardinal(hour);
        for (const bool devanagariDigits : {false, true}) {
            const auto write = [&](const std::string& text) { return devanagariDigits ? devanagari(text) : text; };
            EXPECT_EQ(spokenBy(write(h + ":15"), "hi"), "सवा " + cardinal(hour)) << h;
            EXPECT_EQ(spokenBy(write(h + ":30"), "hi"), half) << h;
            // Names the hour to come: 7:45 is expected with the number 8.
            EXPECT_EQ(spokenBy(write(h + ":45"), "hi"), "पौने " + cardinal(hour + 1)) << h;
        }
        // Any other minute is counted: "सात बजकर इक्कीस मिनट"; a quarter hour keeps a written बजे
        // after it, a time said in बजकर or बजे does not say it twice.
        const int minute = static_cast<int>(drawnBetween(random, 1, 59));
        // 15, 30 and 45 were checked above in their own wording, and 0 is never drawn.
        if (minute % 15 != 0) {
            const auto written = h + ":" + twoDigits(static_cast<std::uint64_t>(minute));
            EXPECT_EQ(spokenBy(written, "hi"), cardinal(hour) + " बजकर " + cardinal(minute) + " मिनट");
            // The same answer as without the written बजे, which must not be added after the
            // minutes.
            EXPECT_EQ(spokenBy(written + " बजे", "hi"), cardinal(hour) + " बजकर " + cardinal(minute) + " मिनट");
        }
        EXPECT_EQ(spokenBy(h + ":00 बजे", "hi"), cardinal(hour) + " बजे");
        EXPECT_EQ(spokenBy(h + ":15 बजे", "hi"), "सवा " + cardinal(hour) + " बजे");
    }
}

TEST(RandomValues, HindiTelephoneAndAddressNumbersAreSaidDigitByDigit) {
    std::mt19937_64 random(1750);
    for (int i = 0; i < valuesPerClass; ++i) {
        // A mobile number, grouped as people write it, with or without the trunk zero or the
        // country code.
        const auto mobile = std::to_string(drawnBetween(random, 6000000000ull, 9999999999ull));
        const std::string groupings[] = {mobile, mobile.substr(0, 5) + " " + mobile.substr(5),
                                         mobile.substr(0, 3) + "-" + mobile.substr(3, 3) + "-" + mobile.substr(6)};
        for (const auto& grouped : groupings) {
            // A bare mobile number gets a शून्य that was not written, and one written with its
            // zero gets exactly one. After "+91" none is said.
            EXPECT_EQ(spokenBy("मेरा नंबर " + grouped + " है", "hi"), "मेरा नंबर शून्य " + hindiDigits(mobile) + " है") << grouped;
            EXPECT_EQ(spokenBy("0" + grouped, "hi"), "शून्य " + hindiDigits(mobile)) << grouped;
            EXPECT_EQ(spokenBy("+91 " + grouped, "hi"), "प्लस नौ एक " + hindiDigits(mobile)) << grouped;
        }
        // A landline: an area code of two to four digits after the zero, then the rest of ten.
        const auto area = static_cast<std::size_t>(drawnBetween(random, 2, 4));
        // Starts with 1 to 5, apart from the mobile numbers above. The zero, the area code and the
        // rest are said as one run, whatever hyphen or brackets part them: with a two-digit code,
        // 1123456789 is written "011-23456789" or "(011) 23456789".
        const auto landline = std::to_string(drawnBetween(random, 1000000000ull, 5999999999ull));
        const auto code = landline.substr(0, area);
        const auto rest = landline.substr(area);
        for (const auto& written : {"0" + code + "-" + rest, "(0" + code + ") " + rest})
            EXPECT_EQ(spokenBy(written, "hi"), "शून्य " + hindiDigits(landline)) << written;
        // The numbers after a word naming a part of an address.
        const auto flat = std::to_string(drawnBetween(random, 10, 9999));
        const auto sector = std::to_string(drawnBetween(random, 10, 99));
        EXPECT_EQ(spokenBy("फ्लैट " + flat + ", सेक्टर " + sector + ", नोएडा", "hi"),
                  "फ्लैट " + hindiDigits(flat) + ", सेक्टर " + hindiDigits(sector) + ", नोएडा");
        // A PIN code in either grouping, a service number before the verb that dials it.
        const auto pin = std::to_string(drawnBetween(random, 110000, 855999));
        for (const auto& written : {"पिनकोड: " + pin, "पिन " + pin.substr(0, 3) + " " + pin.substr(3)})
            EXPECT_EQ(spokenBy(written, "hi"), written.substr(0, written.find(' ')) + " " + hindiDigits(pin)) << written;
        EXPECT_EQ(spokenBy("नई दिल्ली - " + pin, "hi"), "नई दिल्ली - " + hindiDigits(pin));
        // A PIN code after a place's name alone, a city's or one with a place's ending.
        for (const std::string place : {"नई दिल्ली", "मुंबई", "लखनऊ,", "सहारनपुर", "अहमदनगर"})
            EXPECT_EQ(spokenBy(place + " " + pin, "hi"), place + " " + hindiDigits(pin)) << place;
        const auto service = std::to_string(drawnBetween(random, 100, 19999));
        EXPECT_EQ(spokenBy(service + " पर कॉल करें", "hi"), hindiDigits(service) + " पर कॉल करें") << service;
    }
}

// ---- Chinese and Japanese: the numerals read back into their values --------------------------
// The value of a Chinese or Japanese numeral: digits, 十百千 inside a group of four, the group
// words (万, 亿 or 億, 兆, 京) each ending a group (万亿 counts 10^12); 零 and 两 as Chinese writes
// them. nullopt for anything else.
std::optional<std::uint64_t> numeralValue(std::string_view text) {
    // Each entry is one of three kinds, and `numeralValue` tests them in the order of the fields.
    // `digit` is -1 for the others because 0 is a real digit, 零.
    struct Word {
        std::string_view text;
        int digit;              // 0-9, or -1
        std::uint64_t small;    // 10, 100, 1000, or 0
        std::uint64_t group;    // 10^4, 10^8, 10^12, 10^16, or 0
    };
    static const Word words[] = {
        {"零", 0, 0, 0}, {"一", 1, 0, 0}, {"二", 2, 0, 0}, {"两", 2, 0, 0}, {"三", 3, 0, 0}, {"四", 4, 0, 0},
        {"五", 5, 0, 0}, {"六", 6, 0, 0}, {"七", 7, 0, 0}, {"八", 8, 0, 0}, {"九", 9, 0, 0},
        {"十", -1, 10, 0}, {"百", -1, 100, 0}, {"千", -1, 1000, 0},
        {"万", -1, 0, 10000ull}, {"亿", -1, 0, 100000000ull}, {"億", -1, 0, 100000000ull},
        {"兆", -1, 0, 1000000000000ull}, {"京", -1, 0, 10000000000000000ull},
    };
    // `total` holds the groups closed so far, `largest` the largest group word among them.
    std::uint64_t total = 0, largest = 0, section = 0, digit = 0;
    bool any = false;
    // Traced on "十二万五千亿": 十 makes the section 10, 二 waits as a digit, and 万 closes 12 × 10,000
    // into the total. 五千 opens a section of 5,000. 亿 is larger than 万, so it scales everything so
    // far: 125,000 × 10^8, or 12,500,000,000,000.
    while (!text.empty()) {
        // No entry begins with another, so at most one matches, and the order of the table does
        // not matter.
        const Word* found = nullptr;
        for (const auto& word : words)
            if (text.substr(0, word.text.size()) == word.text) found = &word;
        // A digit left unread, a space or any other word ends the reading with nullopt, which
        // equals no value and so fails the test that compares it.
        if (!found) return std::nullopt;
        text.remove_prefix(found->text.size());
        any = true;
        if (found->digit >= 0) {
            // Replaces the waiting digit instead of adding to it, so a 零 disappears when the next
            // digit comes: 一百零五 leaves 100 in the section and 5 waiting, 105.
            digit = static_cast<std::uint64_t>(found->digit);
        } else if (found->small) {
            // A multiplier with no digit before it counts once, so 十五 is 15. The digit is used up
            // here and must be cleared, or it would be added again at the end.
            section += (digit ? digit : 1) * found->small;
            digit = 0;
        } else {
            // A group word larger than every one before it scales them all ("一万亿", "十二万五千亿").
            if (found->group > largest) total = (total + section + digit) * found->group;
            else total += (section + digit) * found->group;
            // Kept for the next group word: in 一亿二万, 万 is smaller than 亿, so it adds 20,000 to the
            // total instead of scaling it.
            largest = std::max(largest, found->group);
            section = digit = 0;
        }
    }
    // Empty text is no number, which keeps it apart from 零, whose value is 0.
    if (!any) return std::nullopt;
    // What follows the last group word is the lowest group, and a final digit has no multiplier to
    // move it into the section: 二十三 ends with 20 and 3.
    return total + section + digit;
}

std::string fullWidth(const std::string& ascii) {
    std::string out;
    // Expects digits alone, since any other character would be turned into unrelated bytes. 7
    // becomes EF BC 97.
    for (const char c : ascii) {
        // U+FF10 + digit: EF BC 90..99.
        out += "\xef\xbc";
        out += static_cast<char>(0x90 + (c - '0'));
    }
    return out;
}

TEST(RandomValues, ChineseAndJapaneseNumeralsReadBackAsTheirValues) {
    struct Language {
        const char* code;
        std::uint64_t largest;
    };
    // The Japanese range goes beyond 10^16, where 京 is needed; the Chinese one stops just below
    // it.
    const Language languages[] = {{"zh", 9999999999999999ull}, {"ja", 9999999999999999999ull}};
    std::mt19937_64 random(1746);
    for (const auto& language : languages)
        for (int i = 0; i < valuesPerClass; ++i) {
            // Of every size, and with runs of zeros inside.
            auto value = drawnBetween(random, 1, language.largest);
            // Evenly drawn values nearly all have close to the largest number of digits, so up to
            // 18 divisions by ten spread the lengths. Stopping below 10 keeps the first digit and
            // never reaches zero.
            for (auto shift = drawnBetween(random, 0, 18); shift > 0 && value >= 10; --shift) value /= 10;
            // Clears the thousands and ten-thousands digits in every third round: 7,654,321 loses
            // 54,000 and becomes 7,600,321. The gap lies across the border between two groups of
            // four.
            if (i % 3 == 0) value -= value % 100000 - value % 1000;
            // The line above can leave nothing: 12,000 loses all of its 12,000.
            if (value == 0) value = 1;
            const auto digits = std::to_string(value);
            // Eleven digits from 13 on are a Chinese mobile number, said digit by digit (below).
            if (std::string_view(language.code) == "zh" && digits.size() == 11 && digits[0] == '1' && digits[1] >= '3') continue;
            const auto spoken = spokenBy(digits, language.code);
            EXPECT_EQ(numeralValue(spoken), value) << language.code << ": " << digits << " → " << spoken;
            EXPECT_EQ(spokenBy(fullWidth(digits), language.code), spoken) << language.code << ": " << digits;
        }
}

// Chinese digit strings: each digit said, a 1 as 幺.
std::string yaoDigits(const std::string& digits) {
    // Slot 1 holds 幺 in place of 一, and nothing is put between the digits: "110" gives 幺幺零.
    static const char* const words[] = {"零", "幺", "二", "三", "四", "五", "六", "七", "八", "九"};
    std::string out;
    for (const char c : digits) out += words[c - '0'];
    return out;
}

TEST(RandomValues, ChineseTelephoneRoomServiceAndPostcodeNumbersAreSaidDigitByDigitWithYao) {
    std::mt19937_64 random(1964);
    for (int i = 0; i < valuesPerClass; ++i) {
        // Eleven digits starting with 13 to 19, the range that the test of plain numerals leaves
        // out for Chinese.
        const auto mobile = std::to_string(drawnBetween(random, 13000000000ull, 19999999999ull));
        for (const auto& written : {mobile, mobile.substr(0, 3) + " " + mobile.substr(3, 4) + " " + mobile.substr(7),
                                    mobile.substr(0, 3) + "-" + mobile.substr(3, 4) + "-" + mobile.substr(7)}) {
            EXPECT_EQ(spokenBy("我的手机是" + written + "。", "zh"), "我的手机是" + yaoDigits(mobile) + "。") << written;
            // The country code is said digit by digit after 加, and the space behind it is dropped.
            EXPECT_EQ(spokenBy("+86 " + written, "zh"), "加八六" + yaoDigits(mobile)) << written;
        }
        // A landline after its area code, a service number after the word that dials it, a room.
        const auto area = "0" + std::to_string(drawnBetween(random, 10, 999));
        const auto local = std::to_string(drawnBetween(random, 20000000, 89999999));
        EXPECT_EQ(spokenBy(area + "-" + local, "zh"), yaoDigits(area + local)) << area << "-" << local;
        // Three to five digits, used again at the end of the round before 个人, where the very same
        // digits must not be spelled out. The verb makes the difference, not the length.
        const auto service = std::to_string(drawnBetween(random, 110, 99999));
        EXPECT_EQ(spokenBy("请拨打" + service + "。", "zh"), "请拨打" + yaoDigits(service) + "。") << service;
        // A postcode after its word and 是 or 为.
        const auto postcode = std::to_string(drawnBetween(random, 100000, 859999));
        EXPECT_EQ(spokenBy("邮编是" + postcode, "zh"), "邮编是" + yaoDigits(postcode)) << postcode;
        EXPECT_EQ(spokenBy("邮政编码为" + postcode + "。", "zh"), "邮政编码为" + yaoDigits(postcode) + "。") << postcode;
        // Three or four digits, read singly only because of the 室 after them: 101 gives 幺零幺室.
        const auto room = std::to_string(drawnBetween(random, 101, 2999));
        EXPECT_EQ(spokenBy("他住在" + room + "室", "zh"), "他住在" + yaoDigits(room) + "室") << room;
        // The same digits as a count stay a count.
        EXPECT_NE(spokenBy(service + "个人", "zh"), yaoDigits(service) + "个人") << service;
    }
}

}  // namespace six_languages
}  // namespace
