#include "Sources/Quendra/Shell/ParagraphDemo.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"

namespace quendra::ParagraphBench {
namespace {

struct DemoRun {
    std::string output;
    std::vector<int> passWords;
};

DemoRun runDemo(double speed) {
    DemoRun run;
    Cleaner::setTestFormatter([](const std::string& text) { return text; });
    demo(speed, [&run](const std::string& text) { run.output += text; });
    // Clears the formatter and the time limit that demo leaves set, so neither carries over into
    // later tests of the same process.
    Cleaner::setTestFormatter({});
    setTimeLimitOverride(std::nullopt);
    std::regex pass("pass: (\\d+) words heard");
    // The default-made `end` is the iterator's end marker, and group 1 holds the digits.
    for (std::sregex_iterator at(run.output.begin(), run.output.end(), pass), end; at != end; ++at)
        run.passWords.push_back(std::stoi((*at)[1]));
    return run;
}

TEST(ParagraphDemo, TheTextIsTheBuiltInDictation) {
    EXPECT_EQ(demoText().size(), 1142u);
    EXPECT_EQ(unicode::splitOmittingEmpty(demoText(), ' ').size(), 216u);
}

TEST(ParagraphDemo, PassesFallOnTheSameWordsAtAnySpeed) {
    // Talk time at 2.5 words/s: words 65, 98, 143, 185 and 216 end sentences at 26.0, 39.2, 57.2, 74.0
    // and 86.4 s, the first at or after 25 s and each at least 8 s after the one before.
    const std::vector<int> wanted{65, 98, 143, 185, 216};
    // Neither speed waits noticeably: -1 makes the due times negative, and 1000 gives 2500
    // words/s, so all 216 words are due within 0.09 s.
    for (double speed : {-1.0, 1000.0}) {
        auto run = runDemo(speed);
        EXPECT_EQ(run.passWords, wanted) << run.output;
        EXPECT_NE(run.output.find("speech ended\n"), std::string::npos);
        EXPECT_NE(run.output.find("--- output ---\n"), std::string::npos);
        EXPECT_NE(run.output.find("; via ai for "), std::string::npos) << run.output;
    }
}

TEST(ParagraphDemo, TheHeaderAtSpeedOneAndTwo) {
    EXPECT_EQ(demoHeader(216, 1), "demo: 216 words at 2.5 words/s (86 s of talking), passes at sentence ends (pauses)");
    EXPECT_EQ(demoHeader(216, 2), "demo: 216 words at 5.0 words/s (43 s of talking), passes at sentence ends (pauses)");
    // rfind with position 0 can match only at the very start, so this tests the output's
    // beginning.
    EXPECT_EQ(runDemo(-1).output.rfind("demo: 216 words at -2.5 words/s", 0), 0u);
}

}  // namespace
}  // namespace quendra::ParagraphBench
