/*
 * Tests the filter at several depths. Tags are reduced on their own first, then whole lines go
 * through the platform recognizer. Made-up hypotheses, passed in through the overload that takes a
 * recognizer, pin the certainty limits to exact numbers, and a recognizer that only notes that it
 * was asked shows where the length check stops a line. The last test runs the self-test suite and
 * reads its captured output.
 */
#include "Sources/Quendra/Bar/LivePreviewLanguageFilter.hpp"

#include "Sources/Quendra/Bar/LivePreviewLanguageFilterSelfTest.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using Languages = std::vector<std::string>;
const Languages kEnglish{"en-AU"};
// Differs from kEnglish only by French, so the same French line can be foreign to one list and at
// home in the other.
const Languages kEnglishFrench{"en-AU", "fr-FR"};
const Languages kFrench{"fr-FR"};
const char* kEnglishSentence = "so I was thinking we could move the meeting to Friday";
const char* kFrenchSentence = "Je pense que oui, on peut le faire demain";
const char* kPolishSentence = "nie wiem co to jest";
const char* kJapaneseSentence = "お疲れさまです。明日の打ち合わせの件ですが、資料は今日中に共有します。";

TEST(BaseLanguageCode, DropsRegionAndScriptAndFoldsNorwegian) {
    struct Row { const char* identifier; const char* code; };
    // Empty pieces are passed over: "-de-AT" gives "de", and "_-" has no piece at all, so its code
    // is empty. Case is folded as well, so "FR" gives "fr".
    const Row rows[] = {
        {"en-US", "en"}, {"en_AU", "en"}, {"zh-Hans-CN", "zh"}, {"FR", "fr"}, {"-de-AT", "de"},
        {"no", "nb"},    {"nn-NO", "nb"}, {"nb_NO", "nb"},      {"", ""},     {"_-", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(baseLanguageCode(row.identifier), row.code) << row.identifier;
}

TEST(ShouldShowLiveLine, SkipsOnlyARedoInALanguageTheUserDoesNotUse) {
    struct Row {
        const char* text;
        Languages languages;
        std::optional<std::string> dictationLanguage;
        std::optional<std::string> skipped;
    };
    // The last field is the code the filter returns, or nothing when the line shows. "12:30,
    // 14:45!" has no letters, so it counts 0 of the 8 needed. The Polish sentence is long enough,
    // yet shows with an empty list, because that ends the check first.
    const Row rows[] = {
        // another language than the user's is skipped with its code
        {kPolishSentence, kEnglish, std::nullopt, "pl"},
        {"Это", kEnglish, std::nullopt, "ru"},  // three letters of another script are judged
        {"Это", kEnglishFrench, std::nullopt, "ru"},
        {"perché dopo", kEnglish, std::nullopt, "it"},
        {kEnglishSentence, kFrench, std::nullopt, "en"},
        {kJapaneseSentence, kEnglish, std::nullopt, "ja"},
        // the user's own languages show
        {kEnglishSentence, kEnglish, std::nullopt, std::nullopt},
        {"what about the café on the corner", kEnglish, std::nullopt, std::nullopt},
        {"… we could move the meeting", kEnglish, std::nullopt, std::nullopt},
        {kFrenchSentence, kEnglishFrench, std::nullopt, std::nullopt},
        {kEnglishSentence, kEnglishFrench, std::nullopt, std::nullopt},
        {kFrenchSentence, kFrench, std::nullopt, std::nullopt},
        // region and script subtags do not matter
        {kEnglishSentence, {"en-US"}, std::nullopt, std::nullopt},
        {"我们明天再讨论这个问题", {"zh-Hans-CN"}, std::nullopt, std::nullopt},
        // too short to judge, or nothing to judge by
        {"Okay so", kEnglish, std::nullopt, std::nullopt},
        {"dva", kEnglish, std::nullopt, std::nullopt},
        {"ja", kEnglish, std::nullopt, std::nullopt},
        {"", kEnglish, std::nullopt, std::nullopt},
        {"12:30, 14:45!", kEnglish, std::nullopt, std::nullopt},
        {kPolishSentence, {}, std::nullopt, std::nullopt},
        {"Это", {}, std::nullopt, std::nullopt},
        // Japanese shows when the user dictates or reads it, kanji alone too
        {kJapaneseSentence, kEnglish, "ja", std::nullopt},
        {"東京都庁", kEnglish, "ja", std::nullopt},
        {kJapaneseSentence, {"en-US", "ja-AU"}, std::nullopt, std::nullopt},
        {"東京都庁", {"en-US", "ja-AU"}, std::nullopt, std::nullopt},
    };
    // The text is printed with a failure, as it is what tells the rows apart.
    for (const auto& row : rows)
        EXPECT_EQ(shouldShowLiveLine(row.text, row.languages, row.dictationLanguage), row.skipped) << row.text;
}

TEST(ShouldShowLiveLine, SkipsOnlyWhenTheRecognizerIsNearlyCertain) {
    using Hypotheses = std::vector<naturallanguage::LanguageHypothesis>;
    struct Row { Hypotheses hypotheses; std::optional<std::string> skipped; };
    // Both limits are inclusive: de at 0.95 alone is skipped, and so is de at 0.96 with en at
    // exactly 0.02, while en-GB at 0.021 keeps the line on the bar.
    const Row rows[] = {
        {{{"de", 0.96}, {"en", 0.02}, {"nl", 0.02}}, "de"},
        {{{"de-AT", 0.95}}, "de"},
        {{{"de", 0.949}, {"nl", 0.051}}, std::nullopt},             // not certain enough
        {{{"de", 0.96}, {"en-GB", 0.021}}, std::nullopt},           // the user's language has weight
        {{{"de", 0.96}, {"en", 0.01}, {"fr", 0.015}}, std::nullopt},  // both user languages add up
        {{{"en", 0.5}, {"de", 0.5}}, std::nullopt},                 // a tie keeps the first as the top
        {{{"fr", 0.01}, {"de", 0.98}}, "de"},                       // the top need not come first
        {{{"nn", 0.99}}, std::nullopt},                             // Norwegian meets "nb"
        {{}, std::nullopt},
    };
    const Languages languages{"en-AU", "fr-FR", "nb-NO"};
    // Has 32 Latin letters, well over the 8 needed, and the list holds no Japanese, so each row
    // gets as far as the recognizer.
    const char* line = "ein ganz gewöhnlicher Satz zum Zeigen";
    for (const auto& row : rows) {
        auto recognize = [&](std::string_view text) {
            // The line must arrive unchanged. The verdict itself rests on the row's hypotheses,
            // not on the wording.
            EXPECT_EQ(text, line);
            return row.hypotheses;
        };
        EXPECT_EQ(shouldShowLiveLine(line, languages, std::nullopt, recognize), row.skipped)
            << (row.hypotheses.empty() ? "none" : row.hypotheses.front().language);
    }
}

TEST(ShouldShowLiveLine, ShortLinesNeverReachTheRecognizer) {
    struct Row { const char* text; bool judged; };
    // The larger script sets the limit, but all letters count towards it: "Эabcdefg" has 7 Latin
    // and 1 other, which makes the 8 needed; "Эabcdef" has 7 in all and stops.
    const Row rows[] = {
        {"abcdefg", false},   // 7 Latin letters
        {"abcdefgh", true},   // 8
        {"Эт", true},         // two letters of another script are enough
        {"Э", false},
        {"Эabcdefg", true},   // Latin letters are the most: 8 letters in all
        {"Эabcdef", false},
        {"ÀÉÎõüẞḀ", false},  // Latin Extended letters count as Latin
    };
    for (const auto& row : rows) {
        bool asked = false;
        auto recognize = [&](std::string_view) {
            asked = true;
            // No hypotheses means the line shows, the same result as for a short line, so the flag
            // is what tells the two apart.
            return std::vector<naturallanguage::LanguageHypothesis>{};
        };
        shouldShowLiveLine(row.text, kEnglish, std::nullopt, recognize);
        EXPECT_EQ(asked, row.judged) << row.text;
    }
}

TEST(LivePreviewLanguageFilterSelfTest, PrintsOneOkLinePerCheck) {
    // Must exist before the suite runs, or the suite's lines would not be caught.
    SelfTest::OutputCapture capture;
    EXPECT_TRUE(LivePreviewLanguageFilter::selfTest()) << capture.text();
    const std::string& text = capture.text();
    size_t lines = 0;
    // The step of one moves past the start of the hit; without it find would return the same place
    // for ever.
    for (size_t at = 0; (at = text.find("ok   preview language: ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 24u) << text;
    EXPECT_NE(text.find("ok   preview language: English only: Russian \"Это\" is skipped\n"), std::string::npos);
    EXPECT_NE(text.find("ok   preview language: empty list: Russian shows\n"), std::string::npos);
}

}  // namespace
}  // namespace quendra
