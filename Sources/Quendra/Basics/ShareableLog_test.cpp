/*
 * Checks the filter on single lines and on whole log texts, then the file that shareableCopy
 * writes. The first two tests work on strings alone. The last one uses a temporary home and goes
 * through the states in order: no log, then a log with one harmless entry and one dictated line,
 * with the copy's mode loosened in between.
 */
#include "Sources/Quendra/Basics/ShareableLog.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quendra {
namespace {

TEST(ShareableLog, TheExampleLogLosesItsDictatedLinesAndTheLearnedWords) {
    const std::string log =
        "[2026-10-25T06:54:21Z] listen test: no wake (peak -30 dB)\n"
        "  heard: hello there\n"
        "  mic-levels: overall=-45dB\n"
        "  raw: What's the time in Hawaii now? Power send.\n"
        "  out: What's the time in Hawaii now?\n"
        "  kept: What's the time\n"
        "\n"
        "[2026-10-25T04:39:51Z] learn: 1 correction in Notes: teh → the\n"
        "[2026-10-25T04:39:52Z] learn: 2 corrections in Mail: a → b, c → d\n"
        "[2026-10-25T04:40:00Z] model failed to load: out of memory\n";
    // Learned entries are cut at the first colon and blank after " in ", so the application's name
    // stays and the word pairs go. The mic-levels line is indented too but has no dictated label,
    // and the blank line is kept as a piece of its own.
    EXPECT_EQ(AppLog::withoutDictations(log),
              "[2026-10-25T06:54:21Z] listen test: no wake (peak -30 dB)\n"
              "  mic-levels: overall=-45dB\n"
              "\n"
              "[2026-10-25T04:39:51Z] learn: 1 correction in Notes\n"
              "[2026-10-25T04:39:52Z] learn: 2 corrections in Mail\n"
              "[2026-10-25T04:40:00Z] model failed to load: out of memory\n");
}

TEST(ShareableLog, OnlySpaceIndentedLabelsInTheirExactCaseAreDropped) {
    struct Case {
        const char* line;
        bool kept;
    };
    // A label counts only after at least one leading blank, and a tab is not a blank. An empty
    // line has no first character to test and is kept.
    const Case cases[] = {
        {"raw: at the very start", true},       {"\traw: after a tab", true},
        {"  Raw: capitalised", true},           {"    selection: the words", false},
        {" text: read aloud", false},           {"  final: a candidate", false},
        {"  skipped: a candidate", false},      {"  retry: hello", false},
        {"  mic-levels: overall=-45dB", true},  {"", true},
    };
    for (const auto& c : cases) EXPECT_EQ(AppLog::shareableLine(c.line).has_value(), c.kept) << c.line;
    // Nothing after " in ": the entry stays whole, as does a count without digits.
    EXPECT_EQ(AppLog::shareableLine("[t] learn: 1 correction in "), "[t] learn: 1 correction in ");
    // The learned-entry rule needs digits right after "learn: ", so this line is not recognized
    // and even its colon after Notes cuts nothing.
    EXPECT_EQ(AppLog::shareableLine("[t] learn: some corrections in Notes: a"), "[t] learn: some corrections in Notes: a");
    const std::string plain = "[t] started\n  mic-levels: overall=-45dB\n\n[t] done";
    EXPECT_EQ(AppLog::withoutDictations(plain), plain);
}

TEST(ShareableLog, TheCopyIsWrittenBesideTheLogForTheUserAlone) {
    // Must come before any log path is used, so that HOME and the XDG folders already point into
    // the scratch folder.
    testing::TemporaryHome home;
    EXPECT_EQ(AppLog::copyURL().parent_path(), AppLog::logURL().parent_path());
    EXPECT_EQ(AppLog::copyURL().filename(), "Quendra (no dictations).log");

    const auto copy = AppLog::shareableCopy();  // no log yet
    EXPECT_EQ(copy, AppLog::copyURL());
    EXPECT_EQ(foundation::readFileText(copy), "");

    // Loosens the existing copy to 0744, so the check for 0600 below proves that rewriting narrows
    // the mode again.
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    appLog("dictation 1.2 s");
    foundation::appendLine(AppLog::logURL(), "  raw: secret words");
    AppLog::shareableCopy();
    const std::string text = foundation::readFileText(copy);
    // A line feed is added only before a further kept piece, so dropping the last line leaves the
    // text ending with the first entry.
    EXPECT_TRUE(text.starts_with("[") && text.ends_with("] dictation 1.2 s")) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The full log must still hold the words: only the copy is filtered.
    EXPECT_NE(foundation::readFileText(AppLog::logURL()).find("secret"), std::string::npos);
}

}  // namespace
}  // namespace quendra
