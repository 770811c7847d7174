/*
 * Exercises reply clips against real files: the fixture points the clip folder into a temporary
 * home, and each test starts with a fresh fixture. A generated tone with silence around it stands
 * in for speech, so the trimmed lengths can be worked out exactly. Tests that need a clip in place
 * write it with saveClip, which neither trims nor checks, while keepReplyClip is used where those
 * steps and the pruning are under test.
 */
#include "Sources/Quendra/ReadAloud/ReplyClips.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Transcription/AppLogLines.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>

#include <cmath>

namespace quendra::PocketRead {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// 12,000 samples of a tone (0.4 sin(0.05 i)) with `zerosBefore` and `zerosAfter` silent samples
// around it.
std::vector<float> tone(std::size_t zerosBefore, std::size_t zerosAfter) {
    std::vector<float> samples(zerosBefore, 0.0f);
    // The first tone sample is sin(0) = 0 and so counts as silent; the second, about 0.02, is the
    // first above 0.01. The expected counts below depend on that one-sample shift.
    for (int i = 0; i < 12'000; ++i) samples.push_back(0.4f * std::sin(0.05f * float(i)));
    samples.insert(samples.end(), zerosAfter, 0.0f);
    return samples;
}

class ReplyClips : public ::testing::Test {
protected:
    // Only names the folder; the first saveClip creates it.
    void SetUp() override { environment.set("QUENDRA_CLIP_DIR", (home.root() / "clips").string()); }
    // Counts by name prefix without checking the extension or content, so an invalid clip would
    // count too. A folder not yet made gives 0.
    std::size_t filesOf(const NaturalVoice::Pack& pack) const {
        std::size_t count = 0;
        std::error_code error;
        for (fs::directory_iterator it(clipFolder(), error), end; !error && it != end; it.increment(error))
            count += it->path().filename().string().starts_with(pack.language + "-" + pack.voice + "-");
        return count;
    }
    testing::TemporaryHome home;
    testhub::ScopedEnvironment environment;
    const NaturalVoice::Pack& english = NaturalVoice::english();
    // A second pack, used to show that clips of one voice neither count for another nor vanish
    // with them.
    const NaturalVoice::Pack otherVoice{"en", "pocket", "other", 0};
};

TEST_F(ReplyClips, TheFolderComesFromTheEnvironmentElseTheDataHome) {
    EXPECT_EQ(clipFolder(), home.root() / "clips");
    // Empty and unset are separate cases for getenv, an empty string and a null pointer, and both
    // must fall back to the data home.
    environment.set("QUENDRA_CLIP_DIR", "");
    EXPECT_EQ(clipFolder(), home.root() / "data" / "Quendra" / "VoiceClips");
    environment.set("QUENDRA_CLIP_DIR", std::nullopt);
    EXPECT_EQ(clipFolder(), home.root() / "data" / "Quendra" / "VoiceClips");
}

TEST_F(ReplyClips, NamesAreThePacksWordsAndOnlyShortTextsWithWordsHaveClips) {
    struct Case {
        const char* text;
        const char* file;  // "" for no clip text
    };
    // The last two rows sit on either side of the limit, at 40 and 41 characters. In the fourth,
    // the spaces and the dash between two words become a single hyphen, and the outer whitespace
    // leaves no trace.
    for (const auto& [text, file] :
         std::vector<Case>{{"Reading.", "en-azelma-reading.f32"},
                           {"New tab", "en-azelma-new-tab.f32"},
                           {"chrome.", "en-azelma-chrome.f32"},
                           {"  Ünïcode — Straße 2 \n", "en-azelma-ünïcode-straße-2.f32"},
                           {"?!", ""},
                           {"   ", ""},
                           {"Fix the review note on pull request 4211 now", ""},
                           {"forty characters exactly: 0123456789abcd",
                            "en-azelma-forty-characters-exactly-0123456789abcd.f32"},
                           {"forty-one characters here: 0123456789abcd", ""}}) {
        EXPECT_EQ(isClipText(text), *file != '\0') << text;
        // clipURL does not check its text and would return a path even for "?!", so names are
        // compared only for clip texts.
        if (*file) {
            EXPECT_EQ(clipURL(english, text), clipFolder() / file) << text;
        }
    }
}

TEST_F(ReplyClips, OpeningCueIsNoneThenClipAfterTheReadingClipAndAppleWithoutAPack) {
    EXPECT_EQ(openingCue(english), "none");
    EXPECT_EQ(openingCue(std::nullopt), "apple");
    EXPECT_THAT(missingClips(english), ElementsAre("Reading.", "New tab", "Searching"));

    const auto samples = tone(0, 6'000);
    saveClip(samples, english, "Reading.");
    EXPECT_EQ(openingCue(english), "clip");
    // Exact equality holds because the floats are stored as raw bytes, and all 18,000 samples
    // return, silence included, since saveClip does not trim.
    EXPECT_EQ(existingClip(english, "Reading."), samples);
    EXPECT_EQ(openingCue(otherVoice), "none");
    EXPECT_EQ(openingCue(std::nullopt), "apple");
    EXPECT_THAT(missingClips(english), ElementsAre("New tab", "Searching"));
}

TEST_F(ReplyClips, AClipFileCountsOnlyWithATenthOfASecondInWholeSamples) {
    struct Case {
        std::size_t bytes;
        bool valid;
    };
    // 9,596 bytes are 2,399 samples, one short; 9,600 are exactly 2,400; 9,602 end in half a
    // sample. The zero bytes read as silence, which is valid: loudness plays no part in this
    // check.
    for (const auto& [bytes, valid] : std::vector<Case>{{9'596, false}, {9'600, true}, {9'602, false}, {0, false}}) {
        foundation::writeFileAtomically(clipURL(english, "Slack"), std::string(bytes, '\0'));
        EXPECT_EQ(existingClip(english, "Slack").has_value(), valid) << bytes;
    }
    EXPECT_FALSE(existingClip(english, "Teams"));  // no file
}

TEST_F(ReplyClips, TrimmingKeeps20msBeforeTheFirstSoundAnd60msAfterTheLast) {
    struct Case {
        std::vector<float> samples;
        std::size_t kept;
        std::size_t firstKept;  // index in the input
    };
    // In the first row the last loud sample is 11,999, so the cut ends at 13,439 and keeps 13,440.
    // Its first loud sample, 1, has fewer than 480 before it, so the start stays at 0.
    const std::vector<Case> cases{
        {tone(0, 6'000), 13'440, 0},           // the tone and 1,440 after its last loud sample
        {tone(24'000, 6'000), 13'919, 23'521},  // 480 before its first loud sample too
        {tone(0, 0), 12'000, 0},               // nothing to cut
        {std::vector<float>(5'000, 0.005f), 5'000, 0},  // nothing loud: unchanged
    };
    for (const auto& [samples, kept, firstKept] : cases) {
        const auto trimmed = trimSilence(samples);
        // Has to stop the test on a mismatch: a longer result would make the comparison below read
        // past the input's end.
        ASSERT_EQ(trimmed.size(), kept);
        EXPECT_TRUE(std::equal(trimmed.begin(), trimmed.end(), samples.begin() + std::ptrdiff_t(firstKept)));
    }
    EXPECT_TRUE(trimSilence({}).empty());
}

TEST_F(ReplyClips, KeepingMakesAClipOnceAndLeavesTheFortyNewestLearnedOnes) {
    saveClip(tone(0, 6'000), english, "Reading.");
    keepReplyClip(tone(24'000, 6'000), english, "Chrome");
    // Looked up with other case and punctuation than it was kept under, as both lead to the same
    // file.
    const auto kept = existingClip(english, "chrome.");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 13'919u);
    EXPECT_GE(fs::file_size(clipURL(english, "Chrome")), 9'600u);
    EXPECT_FALSE(existingClip(english, "Slack"));
    // 13,919 samples at 24,000 a second are 0.57996 s, shown as 0.58.
    EXPECT_EQ(testing::appLogMessages().back(), "read aloud voice: reply clip kept (6 chars, 0.58s)");

    // Kept once: a second keep of the same text leaves the clip as it was.
    keepReplyClip(tone(0, 0), english, "Chrome");
    // The second tone would have trimmed to 12,000 samples, so the old count proves the file was
    // not replaced.
    EXPECT_EQ(existingClip(english, "Chrome")->size(), 13'919u);
    // Too long a text, or too little sound once trimmed, is never kept.
    keepReplyClip(tone(0, 0), english, "Review: fix the flaky upload test (#4211) before Friday");
    // All 2,000 samples are loud, so trimming removes nothing and the 2,400 minimum alone turns
    // them away.
    keepReplyClip(std::vector<float>(2'000, 0.3f), english, "Slack");
    EXPECT_FALSE(existingClip(english, "Slack"));
    EXPECT_EQ(filesOf(english), 2u);

    // Chrome is the oldest learned clip (files written in one tick may share a date).
    fs::last_write_time(clipURL(english, "Chrome"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    // Adds 45 clips to Chrome, 46 learned in all. Pruning starts at "App 39", the 41st, which
    // pushes out Chrome; the five after it push out five more.
    for (int i = 0; i <= 44; ++i) keepReplyClip(tone(0, 0), english, "App " + std::to_string(i));
    EXPECT_EQ(filesOf(english), 41u);  // 40 learned and "Reading."
    EXPECT_TRUE(existingClip(english, "Reading."));
    EXPECT_FALSE(existingClip(english, "Chrome"));  // the oldest learned ones went
    EXPECT_TRUE(existingClip(english, "App 44"));

    // Same words under another voice: only the prefix tells the two files apart when the English
    // clips are removed.
    saveClip(tone(0, 0), otherVoice, "Chrome");
    removeClips(english);
    EXPECT_EQ(filesOf(english), 0u);
    EXPECT_TRUE(existingClip(otherVoice, "Chrome"));
}

TEST_F(ReplyClips, AClipThatCannotBeSavedIsLoggedAndTheReadGoesOn) {
    // A plain file where the folder should be makes the save fail. keepReplyClip turns that into a
    // log line, whereas saveClip called directly lets the exception out.
    foundation::writeFileAtomically(home.root() / "clips", std::string_view("a file, not a folder"));
    keepReplyClip(tone(0, 0), english, "Chrome");
    EXPECT_THAT(testing::appLogMessages().back(), ::testing::StartsWith("read aloud voice: reply clip not kept ("));
    EXPECT_THROW(saveClip(tone(0, 0), english, "Chrome"), std::exception);
}

}  // namespace
}  // namespace quendra::PocketRead
