/*
 * Runs a fixed table of lines through shouldShowLiveLine with the platform recognizer and compares
 * each verdict, written as a string, with the one expected. The loop does not stop at a mismatch;
 * the failure count is read once, after the last row. The verdicts of the longer lines rest on the
 * recognizer, so a change in its judgement can fail a row while the filter's code is the same.
 */
#include "Sources/Quendra/Bar/LivePreviewLanguageFilterSelfTest.hpp"

#include "Sources/Quendra/Bar/LivePreviewLanguageFilter.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendra::LivePreviewLanguageFilter {
namespace {

using Languages = std::vector<std::string>;

// One row. The want field holds the text that outcome gives for the expected verdict, and an empty
// dictationLanguage adds nothing to the list.
struct Check {
    const char* name;
    const char* text;
    Languages languages;
    std::optional<std::string> dictationLanguage;
    const char* want;
};

// Puts decision and language in one string, so one comparison checks both: nothing gives "show",
// "ru" gives "skip ru".
std::string outcome(const std::optional<std::string>& skipped) { return skipped ? "skip " + *skipped : "show"; }

}  // namespace

bool selfTest() {
    // Tags are compared by base code, so en-AU and en-US allow the same lines; the empty list
    // makes the filter return before any recognition.
    const Languages english{"en-AU"}, englishFrench{"en-AU", "fr-FR"}, french{"fr-FR"}, american{"en-US"},
        chinese{"zh-Hans-CN"}, japaneseInList{"en-US", "ja-AU"}, none{};
    const char* englishLine = "so I was thinking we could move the meeting to Friday";
    const char* frenchLine = "Je pense que oui, on peut le faire demain";
    const char* chineseLine = "我们明天再讨论这个问题";
    const char* japaneseLine = "お疲れさまです。明日の打ち合わせの件ですが、資料は今日中に共有します。";
    const std::optional<std::string> ja = "ja";
    // Letter counts choose the path: "dva" has 3 Latin letters of the 8 needed and stops before
    // the recognizer, while "Hey Quenny" has 9 and reaches it. "Это" has 3 where 2 are enough, as
    // it is not Latin.
    const Check checks[] = {
        {"English only: Russian \"Это\" is skipped", "Это", english, {}, "skip ru"},
        {"English only: Italian \"perché dopo\" is skipped", "perché dopo", english, {}, "skip it"},
        {"English only: a full English line shows", englishLine, english, {}, "show"},
        {"English only: English with a borrowed word shows", "what about the café on the corner", english, {}, "show"},
        {"English only: two quiet English words show", "Okay so", english, {}, "show"},
        {"English only: \"Hey Quenny\" shows", "Hey Quenny", english, {}, "show"},
        {"English only: a clipped redo (\"…\") shows", "… we could move the meeting", english, {}, "show"},
        {"English only: \"dva\" is too short to judge, shows", "dva", english, {}, "show"},
        {"English only: \"ja\" is too short to judge, shows", "ja", english, {}, "show"},
        {"English only: no text shows", "", english, {}, "show"},
        {"English + French: French shows", frenchLine, englishFrench, {}, "show"},
        {"English + French: English shows", englishLine, englishFrench, {}, "show"},
        {"English + French: Russian is skipped", "Это", englishFrench, {}, "skip ru"},
        {"French only: French shows", frenchLine, french, {}, "show"},
        {"French only: stray English is skipped", englishLine, french, {}, "skip en"},
        {"French only: stray Polish is skipped", "nie wiem co to jest", french, {}, "skip pl"},
        {"en-US matches English", englishLine, american, {}, "show"},
        {"zh-Hans-CN matches Chinese", chineseLine, chinese, {}, "show"},
        {"Japanese dictation: Japanese shows on an English-only computer", japaneseLine, english, ja, "show"},
        {"Japanese dictation: kanji-only text shows", "東京都庁", english, ja, "show"},
        {"Japanese in the computer's list: Japanese shows", japaneseLine, japaneseInList, {}, "show"},
        {"Japanese in the computer's list: kanji-only text shows", "東京都庁", japaneseInList, {}, "show"},
        {"English only, no Japanese dictation: Japanese is skipped", japaneseLine, english, {}, "skip ja"},
        {"empty list: Russian shows", "Это", none, {}, "show"},
    };
    int failures = 0;
    // The prefix marks this suite's lines in the output; the unit test counts them by it.
    for (const auto& check : checks)
        SelfTest::expectString(std::string("preview language: ") + check.name,
                               outcome(shouldShowLiveLine(check.text, check.languages, check.dictationLanguage)),
                               check.want, failures);
    return failures == 0;
}

}  // namespace quendra::LivePreviewLanguageFilter
