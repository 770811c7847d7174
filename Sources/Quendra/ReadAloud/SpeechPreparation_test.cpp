/*
 * Runs tables of written and expected spoken texts through `prepareForSpeech`, one table for each
 * style and one more for the times of the optimized style. `expectRows` feeds each row to
 * `prepared`, which turns the style into the two flags and supplies a fixed zone and moment, so
 * results don't depend on the machine or the day. Many rows expect no change; they guard ordinary
 * words, numbers and dates against rules that reach too far. The last test calls `looksLikeCode`
 * directly.
 */
#include "Sources/Quendra/ReadAloud/SpeechPreparation.hpp"

#include <gtest/gtest.h>

#include "Platform/Foundation/Calendar/TimeZone.hpp"

namespace quendra::ReadAloud {
namespace {

struct Row {
    const char* text;
    const char* spoken;  // nullptr: the text itself
};

// Stands for the two flags: off sets neither, and the fourth combination, both set, is tried by a
// direct call in the literal test.
enum class Style { off, optimized, literal };

std::string prepared(std::string_view text, Style style) {
    static const auto tokyo = *foundation::TimeZone::named("Asia/Tokyo");
    // This is noon on 31 October in Tokyo, so the date is the same in UTC and in the user's zone,
    // and JST counts as the user's own zone.
    static const auto now = *foundation::parseISO8601("2026-10-31T03:00:00Z");
    return prepareForSpeech(text, style == Style::optimized, style == Style::literal, tokyo, now);
}

void expectRows(Style style, std::initializer_list<Row> rows) {
    // The written text is printed on failure, as the rows share one line number.
    for (const Row& row : rows) EXPECT_EQ(prepared(row.text, style), row.spoken ? row.spoken : row.text) << row.text;
}

TEST(SpeechPreparation, OffSaysLinksPathsAndMarkupPlainly) {
    // "decade" and "facade" are all hex letters but have only six characters and no digit, so they
    // stay. The last row shows that chat headers are left alone in this style. "1,234" and "1.0.9"
    // never form a token of seven characters.
    expectRows(Style::off, {
        {"## Steps\n1. Run **swift build**\n- See [the guide](https://x.dev/g) or https://docs.example.com/a/b?q=1",
         "Steps\nRun swift build\nSee the guide or docs.example.com"},
        {"Read https://www.example.org/very/long/path/to/page.html.", "Read example.org."},
        {"Open http://localhost:8080/api/v1?x=2 now", "Open localhost now"},
        {"Saved to /Users/a/b/report.md", "Saved to report.md"},
        {"in ~/Documents/notes/plan.txt, then", "in plan.txt, then"},
        {"Edit src/app/main.cpp first", "Edit main.cpp first"},
        {"commit 5f7c320", "commit"},
        {"Owner approved (#59592) both changes.", "Owner approved both changes."},
        {"Task t_6svlp5gg is done.", "Task is done."},
        {"run 123e4567-e89b-12d3-a456-426614174000 ended", "run ended"},
        {"On 2026-10-28 it read 1,234 words in 1.0.9 on Windows11.", nullptr},
        {"A decade of facade work.", nullptr},
        {"Use one and/or the other.", nullptr},
        {"Ana Silva-Reis 04:29:11 JST ↳ replying to @sam\nSure.", nullptr},
    });
}

TEST(SpeechPreparation, OptimizedDropsHeadersIdsAndStamps) {
    // Long digit runs have no letter, so `looksLikeCode` refuses them and the NonSpeech steps must
    // take them out: 11 and 12 digits go, while 20261028 and 123456789 stay. The same holds for
    // "ABCDEFGHIJ0123456789", whose digits all follow its letters, and for the hyphenated key with
    // letters beyond F. "(commit 08e4eab)" goes whole, but "(run 40818510770)" keeps its "(run)".
    // "GPT-4o" is one character too short to be a token.
    expectRows(Style::optimized, {
        {"Ana Silva-Reis Bot-Team 04:29:11 JST ↳ replying to @sam\nThe window was 04:39-04:45 today.",
         "The window was 4:39 to 4:45 a.m. today."},
        {"Ana Silva-Reis #58786 04:29:11 JST ↳ replying to #58783 @sam\nPartly. TL;DR: The rule exists.",
         "Partly. TL;DR: The rule exists."},
        {"Ana Silva-Reis 04:29:11 JST replying to TL;DR At your desk (04:48:30-04:49:45): 12 Powers, 11 woke.",
         "TL;DR At your desk (4:48 to 4:49 a.m.): 12 Powers, 11 woke."},
        {"Quendra Bot #58768 04:29:11 JST\ntask t_qfvfowc updated: status todo -> review",
         "task updated: status todo -> review"},
        {"Settings by voice: new task t_a4ekfzx, on t_wvsy4uz and t_ychmvdes too.",
         "Settings by voice: new task, on and too."},
        {"What's new in build 202610281151 compared with the one you had this morning (202610281046), and what to "
         "check:",
         "What's new in build compared with the one you had this morning, and what to check:"},
        {"REVIEW: none run commit: 08e4eab hash: 08e4eab", "REVIEW: none run"},
        {"Full write-up: MD /Users/a/research/notes.md (commit 08e4eab). I checked it.",
         "Full write-up: MD notes.md. I checked it."},
        {"[2026-10-26T07:14:39Z] read aloud: 95 chars", "read aloud: 95 chars"},
        {"Deployed 2026-10-30T18:25:14Z fine.", "Deployed fine."},
        {"Thanks. @sam-lee Next one.", "Thanks. Next one."},
        {"the corrected build is on GitHub (run 40818510770). hash: 40818510770",
         "the corrected build is on GitHub (run)."},
        {"about $0.50, your AWS account 314727362374, within the $5/day cap",
         "about $0.50, your AWS account, within the $5/day cap"},
        {"keeping everything else. hash: 202610291334 hash: hash: 7bc074f", "keeping everything else."},
        {"Open \xEF\xBF\xBC   docs.example.com today", "Open docs.example.com today"},
        {"Key ABCDEFGHIJ0123456789 expired.", "Key expired."},
        {"Use A1B2-C3D4-E5F6-G7H8-J9K0 once.", "Use once."},
        {"Session 3f2a9c1e-7b4d-4e2a-9c1e-7b4d4e2a9c1e ended.", "Session ended."},
        {"Done at 04:29.", "Done at 4:29 a.m."},
        {"They were loud (-3 to -6 dB), so close to the mic.", nullptr},
        {"Public 1.0.8 was built today; build 2 is next.", nullptr},
        {"Revenue went from 38.3bn to 61.75bn won between 2020 and 2021, with a 34.5% operating margin.", nullptr},
        {"On 2026-10-28 it read 1,234 words in 1.0.9 on Windows11.", nullptr},
        {"The task is done: commit the change, then hash it out.", nullptr},
        {"Order 20261028 arrived at 10:42 AM.", nullptr},
        {"It costs 1,234,567 yen or 123456789 points, the #1 reason.", nullptr},
        {"Which commit: the first or the second?", nullptr},
        {"Internationalization and counterrevolutionaries are long words.", nullptr},
        {"Write to ana.silva@example.com by noon.", nullptr},
        {"GPT-4o, COVID-19 and Windows11 came up, and 0.8B models take 1.3 GB.", nullptr},
        {"Put it in the release-notes folder for Quendra 2.1.", nullptr},
    });
}

TEST(SpeechPreparation, OptimizedSaysTimesNaturally) {
    // Seconds are dropped and JST goes unsaid, while a Z time is not converted: 18:25:14Z stays
    // 6:25 p.m. and is said with its UTC. A range across noon names both halves of the day, where
    // 04:39-04:45 above says "a.m." once. "1:23:45" is a duration and "10:42 AM" already has its
    // half, so both stay.
    expectRows(Style::optimized, {
        {"Seen at 042911 JST.", "Seen at 4:29 a.m."},
        {"Seen at 04:29:11 JST.", "Seen at 4:29 a.m."},
        {"Deployed 18:25:14Z, then checked.", "Deployed 6:25 p.m. UTC, then checked."},
        {"Deployed 182514Z, then checked.", "Deployed 6:25 p.m. UTC, then checked."},
        {"The call is 11:30-12:15 tomorrow.", "The call is 11:30 a.m. to 12:15 p.m. tomorrow."},
        {"We met at 13:45:46 JST to talk.", "We met at 1:45 p.m. to talk."},
        {"It took 1:23:45 in all.", nullptr},
        {"Order 20261028 arrived at 10:42 AM.", nullptr},
    });
}

TEST(SpeechPreparation, LiteralKeepsWhatIsWritten) {
    // Hashes, keys and message numbers stay because this style skips the code tokens and the
    // seventh markup rule; the bold and backtick marks still go, in the final tidying.
    expectRows(Style::literal, {
        {"Session 3f2a9c1e-7b4d-4e2a-9c1e-7b4d4e2a9c1e ended.", nullptr},
        {"Fixed in 5f7c320 (#59592) with key a1b2c3d4e5f6g7h8i9.", nullptr},
        {"**Done** and `ok`", "Done and ok"},
        {"042911 JST, 04:29:11 JST, 04:29 JST, 04:29, 18:25:14Z, 18:25 UTC, 2026-10-30T18:25:14Z, "
         "20261030T101027Z, 12:00, 10:30-11:00.",
         nullptr},
    });
    // With both flags set the time stays as written, so literal outranks skip.
    EXPECT_EQ(prepareForSpeech("At 04:29.", true, true, foundation::TimeZone::utc(),
                               *foundation::parseISO8601("2026-10-31T03:00:00Z")),
              "At 04:29.");
}

TEST(SpeechPreparation, CodeTokens) {
    // "t_6svlp5gg" has letters beyond F and passes by its digit before a letter; the others pass
    // as hex.
    for (const char* code : {"t_6svlp5gg", "5f7c320", "123e4567-e89b", "a1b2c3d4", "decade1"})
        EXPECT_TRUE(looksLikeCode(code)) << code;  // all hex digits with a letter and a digit
    // Each fails for its own reason: "Windows11" has its digits last, "Python3" has one digit,
    // "COVID-19" and "-abc1234" are stopped by the hyphen, and the last two have no digit.
    for (const char* word : {"Windows11", "COVID-19", "Python3", "-abc1234", "abcdefgh", "Internationalization"})
        EXPECT_FALSE(looksLikeCode(word)) << word;
}

}  // namespace
}  // namespace quendra::ReadAloud
