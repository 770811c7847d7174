/*
 * Pins the sentence splitting, the preferred language code and the language choice, with real
 * sentences on one side and names and titles on the other. The language rows run through the
 * actual recognizer, so they depend on its confidence as well as on the thresholds and word lists.
 */
#include "Sources/Quendra/ReadAloud/ReadLanguage.hpp"

#include <gtest/gtest.h>

#include "Platform/Foundation/Locale.hpp"

namespace quendra::ReadAloud {
namespace {

TEST(ReadLanguage, SentencesAreTrimmedAndNeverAnEmptyList) {
    using List = std::vector<std::string>;
    EXPECT_EQ(sentences("Hello there. How are you? Fine!"), (List{"Hello there.", "How are you?", "Fine!"}));
    EXPECT_EQ(sentences("  First.\n\n  Second one\n"), (List{"First.", "Second one"}));
    EXPECT_EQ(sentences(""), (List{""}));
    // Blank text is returned unchanged rather than trimmed to nothing.
    EXPECT_EQ(sentences(" \n\t"), (List{" \n\t"}));
}

TEST(ReadLanguage, PreferredCodeIsTheFirstLanguageElseTheSystemVoices) {
    EXPECT_EQ(preferredLanguageCode(foundation::FixedLanguagePreferences({"de-AT", "en-US"}), "en-US"), "de");
    EXPECT_EQ(preferredLanguageCode(foundation::FixedLanguagePreferences({"sv"}), "en-US"), "sv");
    EXPECT_EQ(preferredLanguageCode(foundation::FixedLanguagePreferences({}), "fr-CA"), "fr");
    // The first entry has no language part before its hyphen, so the system voice's language is
    // used instead.
    EXPECT_EQ(preferredLanguageCode(foundation::FixedLanguagePreferences({"-x"}), "pt-BR"), "pt");
    EXPECT_EQ(preferredLanguageCode(foundation::FixedLanguagePreferences({}), ""), "");
}

TEST(ReadLanguage, ReadsTheLanguageOfSentencesAndParagraphs) {
    struct Row { const char* text; const char* preferred; const char* language; };
    // In each row the preferred language differs from the expected one, so falling back can't pass
    // by accident. The French row has 25 lower-case letters and needs its common words (la, est,
    // à, demain). Swedish and Polish have no word list, so those rows must be long enough to
    // succeed on the first guess.
    const Row rows[] = {
        {"The build passed and every check is green. Next I will hand it to you for review.", "ja", "en"},
        // "Ich" and "Termin" fall out of the first guess; the common words carry it.
        {"Ich habe den Termin verschoben.", "en", "de"},
        {"La réunion est reportée à demain.", "en", "fr"},
        {"El informe está listo para mañana.", "en", "es"},
        {"Vi har flyttat mötet till fredag eftermiddag. Alla i gruppen har fått en inbjudan via kalendern. "
         "Hör av dig om tiden inte passar för dig.",
         "en", "sv"},
        {"Przenieśliśmy spotkanie na piątek po południu. Wszyscy w zespole dostali zaproszenie w kalendarzu. "
         "Daj znać, jeśli ta godzina ci nie pasuje.",
         "en", "pl"},
    };
    for (const auto& row : rows) EXPECT_EQ(language(row.text, row.preferred), row.language) << row.text;
}

TEST(ReadLanguage, NamesAndTitlesReadInThePreferredLanguage) {
    struct Row { const char* text; const char* preferred; };
    // Here the fallback is the expected result. The same window title appears with two preferred
    // languages to show that the preference decides, not the text. The row with "und" has only 7
    // lower-case letters and a single German hit.
    const Row rows[] = {
        {"Marta Kowalska - Firefox", "en"},  // a window title: a name and a browser
        {"Marta Kowalska - Firefox", "de"},
        {"Ingrid Johansson, Design Lead; Jürgen Weber, Backend; Amélie Laurent, Research", "en"},
        {"Meeting with Klaus Becker und Sabine Hoffmann", "en"},  // one German word among names
        {"Yesterday Anna Schmidt from Siemens sent the contract back.", "en"},
        {"", "fr"},
    };
    for (const auto& row : rows) EXPECT_EQ(language(row.text, row.preferred), row.preferred) << row.text;
}

}  // namespace
}  // namespace quendra::ReadAloud
