// "--pocket-test": its arguments, and the whole mode through the program against the test hub's
// generated voice pack.
#include "Sources/Quendra/Shell/PocketTest.hpp"

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "tools/mlbundle/PocketBundles.hpp"
#include "tools/testhub/TestHub.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>

#include <regex>

namespace quendra {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// parseOptions skips the first two arguments, so the program's name and the mode option are put in
// front. The list is taken by value, which leaves the caller's words unchanged.
std::vector<std::string> arguments(std::vector<std::string> words) {
    words.insert(words.begin(), {"quendra", "--pocket-test"});
    return words;
}

TEST(PocketTestOptions, TheRunsCountIsTheNumberAfterRunsAndOnlyItsPlainFormLeavesTheText) {
    struct Case {
        std::vector<std::string> words;
        long long runs;
        std::vector<std::string> text;
    };
    // A count that is no number ("many") leaves the default 3 and stays in the text. "05", "+4"
    // and "-0" are read as 5, 4 and 0 but differ from the plain forms "5", "4" and "0", so they
    // stay as words too. The lone "3" goes because it equals the default count's plain form. In
    // the last row nothing follows "--runs", so the default holds.
    for (const auto& [words, runs, text] : std::vector<Case>{
             {{"--runs", "2", "hello", "there"}, 2, {"hello", "there"}},
             {{"--runs", "2"}, 2, {}},
             {{"--runs", "many", "words"}, 3, {"many", "words"}},
             {{"--runs", "05", "hi"}, 5, {"05", "hi"}},
             {{"3", "hi"}, 3, {"hi"}},
             {{"--runs", "+4"}, 4, {"+4"}},
             {{"--runs", "-0"}, 0, {"-0"}},
             {{"--memory", "--loud", "hi", "--runs"}, 3, {"hi"}},
         }) {
        const auto options = PocketTest::parseOptions(arguments(words));
        EXPECT_EQ(options.runs, runs) << words.front();
        EXPECT_EQ(options.words, text) << words.front();
    }
    // Default options hold no words, which selects the two built-in texts. Their names and the
    // byte count below change with any edit of the long text.
    const auto builtIn = PocketTest::textsToRun({});
    ASSERT_EQ(builtIn.size(), 2u);
    EXPECT_EQ(builtIn[0].name, "1 sentence");
    EXPECT_EQ(builtIn[1].name, "139 words");
    EXPECT_EQ(builtIn[1].text.size(), 716u);
    EXPECT_EQ(PocketTest::savedFileName("139 words", 3), "139-words-3.wav");
    // 3u << 20 is 3 × 1048576 bytes, so the line has to show exactly 3 MB.
    EXPECT_EQ(PocketTest::memoryLine("loaded, idle", 3u << 20, 5u << 20),
              "pocket-test: memory loaded, idle: phys_footprint 3 MB, peak 5 MB");
}

// Starts the real program as a child process against a local hub. The hub and the folders are
// shared by the whole suite, so a pack installed by one test is there for the next. The test that
// expects "download done" therefore has to run before the others that install the pack in the same
// process.
class PocketTestMode : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shared_ = std::make_unique<Shared>();
        // The generated bundles go below the folder the hub is given, at the repository's remote
        // path, before the hub is made.
        mlbundle::writePocketBundles(shared_->folder.path() / "hub" / velomir::remotePath(velomir::Repo::pocketTts));
        shared_->hub = std::make_unique<testhub::TestHub>(shared_->folder.path() / "hub");
    }
    static void TearDownTestSuite() { shared_.reset(); }

    // Going through `env` gives the variables to the child alone and leaves the test process's
    // environment as it is. Home, settings, packs and saved audio all land below the shared
    // temporary folder, and both model addresses point at the local hub.
    foundation::ProcessResult run(const std::vector<std::string>& words) const {
        const fs::path base = shared_->folder.path();
        // Succeeds when the folder already exists, so each test can go through here.
        fs::create_directories(base / "saved");
        std::vector<std::string> command = {"env",
                                            "HOME=" + (base / "home").string(),
                                            "XDG_DATA_HOME=" + (base / "data").string(),
                                            "XDG_STATE_HOME=" + (base / "state").string(),
                                            "XDG_CONFIG_HOME=" + (base / "config").string(),
                                            // The speaker's sound-server client makes its runtime
                                            // folder here, not in the system's temporary folder.
                                            "TMPDIR=" + base.string(),
                                            "QUENDRA_MODELS=" + shared_->hub->baseURL(),
                                            "QUENDRA_MODELS_FALLBACK=" + shared_->hub->baseURL(),
                                            "QUENDRA_POCKET_DIR=" + (base / "packs").string(),
                                            "QUENDRA_POCKET_SAVE=" + (base / "saved").string(),
                                            QUENDRA_EXECUTABLE,
                                            "--pocket-test"};
        command.insert(command.end(), words.begin(), words.end());
        return foundation::runProcess(command);
    }
    // Cuts the output at line breaks and keeps the lines that match from end to end; a pattern
    // whose tail may vary has to finish in ".*". std::min lets a last line without a line break
    // count as well.
    static std::vector<std::string> linesMatching(const std::string& output, const std::string& pattern) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < output.size()) {
            const auto end = std::min(output.find('\n', start), output.size());
            const auto line = output.substr(start, end - start);
            if (std::regex_match(line, std::regex(pattern))) lines.push_back(line);
            start = end + 1;
        }
        return lines;
    }

    // Members are destroyed in reverse order, so the hub goes before the folder it serves.
    // Swapping the two would delete the files under a live hub.
    struct Shared {
        testhub::TemporaryFolder folder;
        std::unique_ptr<testhub::TestHub> hub;
    };
    static inline std::unique_ptr<Shared> shared_;
};

// The first run must fetch the pack, load it and print one timing line for each of the two runs.
// The second finds the pack on disk and must not need the hub.
TEST_F(PocketTestMode, DownloadsLoadsAndTimesEachRunThenFindsThePackThereTheSecondTime) {
    const auto first = run({"--runs", "2", "hello", "there"});
    ASSERT_EQ(first.exitStatus, 0) << first.standardError << first.standardOutput;
    const std::string& out = first.standardOutput;
    EXPECT_EQ(linesMatching(out, "pocket-test: folder .*/Models/pocket-tts/v2\\.1/english").size(), 1u) << out;
    EXPECT_EQ(linesMatching(out, "natural voice: en downloaded and checked \\(9 files\\), \\d+ bytes in \\d+\\.\\ds").size(), 1u);
    EXPECT_EQ(linesMatching(out, "pocket-test: download done in \\d+\\.\\ds, \\d+ bytes on disk").size(), 1u);
    EXPECT_EQ(linesMatching(out, "natural voice: en loaded in \\d+\\.\\d\\ds \\(units gpu,gpu,gpu,cpu\\)").size(), 1u);
    EXPECT_THAT(linesMatching(out, "pocket-test: text run (\\d): first audio \\d+\\.\\d{3}s, made \\d+\\.\\d\\ds of audio in "
                                   "\\d+\\.\\d\\ds, RTF \\d+\\.\\d{3}, CPU \\d+%"),
                ::testing::SizeIs(2));

    // The words form one text named "text", and each run adds its number to the file name.
    for (const char* name : {"text-1.wav", "text-2.wav"}) {
        avfoundation::AVAudioFile file(shared_->folder.path() / "saved" / name);
        EXPECT_EQ(file.processingFormat().sampleRate(), 24000) << name;
        EXPECT_EQ(file.processingFormat().channelCount(), 1u) << name;
        const auto frames = file.length();
        EXPECT_GT(frames, 0) << name;
        // The audio arrives in steps of 1920 samples, 0.08 s at 24000 samples a second, so a
        // length that is no multiple means part of a step was lost.
        EXPECT_EQ(frames % 1920, 0) << name;
        const auto buffer = avfoundation::AVAudioPCMBuffer::make(file.processingFormat(), static_cast<uint64_t>(frames));
        ASSERT_TRUE(buffer);
        file.read(*buffer, static_cast<uint32_t>(frames));
        const float* samples = buffer->floatChannelData()[0];
        // One sample other than zero is enough to rule out a file of pure silence.
        EXPECT_TRUE(std::any_of(samples, samples + buffer->frameLength(), [](float value) { return value != 0; })) << name;
    }

    // Counted between the two runs, so the comparison at the end shows that the second one sent
    // the hub no request at all.
    const auto requests = shared_->hub->requests().size();
    const auto again = run({"--runs", "1", "hi"});
    ASSERT_EQ(again.exitStatus, 0) << again.standardError;
    EXPECT_EQ(linesMatching(again.standardOutput, "pocket-test: download \\(already there\\) \\d+\\.\\ds, \\d+ bytes on disk").size(), 1u);
    EXPECT_EQ(shared_->hub->requests().size(), requests);
}

// The count is refused before the log is switched to standard output and before the pack is looked
// up, so that stream must stay empty.
TEST_F(PocketTestMode, NoRunsIsAUsageError) {
    const auto result = run({"--runs", "0", "hi"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_THAT(result.standardError, ::testing::StartsWith("Usage: quendra --pocket-test"));
}

// Both words make up a single text with a single run, so one read is expected and each line
// appears once. The "read aloud voice" lines come from the log, which the mode sends to standard
// output.
TEST_F(PocketTestMode, SpeakReadsEachTextThroughTheSpeakerAfterItsRuns) {
    const auto result = run({"--runs", "1", "--speak", "hello", "there"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError << result.standardOutput;
    const std::string& out = result.standardOutput;
    EXPECT_EQ(linesMatching(out, "read aloud voice: pocket \\(en\\)").size(), 1u) << out;
    EXPECT_EQ(linesMatching(out, "read aloud voice: Pocket finished in \\d+\\.\\ds").size(), 1u) << out;
    EXPECT_EQ(linesMatching(out, "pocket-test: text read through Speaker in \\d+\\.\\d\\ds").size(), 1u) << out;
}

TEST_F(PocketTestMode, PiecesSaysTheWholeTextsAndReadsThePiecesThroughTheSpeaker) {
    const auto result = run({"--pieces"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError << result.standardOutput;
    const std::string& out = result.standardOutput;
    EXPECT_EQ(linesMatching(out, "pocket-test: voice azelma conditioning takes \\d+ of 512 cache positions").size(), 1u) << out;
    // 238 counts characters, not bytes: the dots and the arrow in the header take more than one
    // byte each in UTF-8.
    EXPECT_EQ(linesMatching(out, "pocket-test: whole owner's first sentence \\(238 chars, \\d+ units\\): ok, \\d+\\.\\ds of audio")
                  .size(),
              1u)
        << out;
    // "600-char" is just the text's label; its counted length is 624.
    EXPECT_EQ(linesMatching(out, "pocket-test: whole 600-char sentence \\(624 chars, \\d+ units\\): ok, .*").size(), 1u);
    EXPECT_EQ(linesMatching(out, "pocket-test: reading clip .*/en-azelma-reading\\.f32: \\d+\\.\\d\\ds").size(), 1u) << out;
    EXPECT_EQ(linesMatching(out, "pocket-test: owner's first sentence: 238 chars in \\d+ pieces, largest \\d+ units").size(), 1u);
    // Two lines because runPieces reads two texts through the Speaker, both with the cue turned
    // on.
    EXPECT_EQ(linesMatching(out, "read aloud: \"Reading\\.\" from the natural voice's clip").size(), 2u) << out;
    EXPECT_EQ(linesMatching(out, "pocket-test: 1300-char text read through Speaker in \\d+\\.\\ds \\(any failure .*").size(), 1u);
    // The mode prints its "read through Speaker" line whether or not the voice failed, so the log
    // has to be searched for a failure as well.
    EXPECT_TRUE(linesMatching(out, "read aloud voice: Pocket failed.*").empty()) << out;
}

}  // namespace
}  // namespace quendra
