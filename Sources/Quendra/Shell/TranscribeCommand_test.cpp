/*
 * Checks the "--transcribe" mode at two levels: the parsing, summary and saving functions are
 * called directly, then the built program is run as a child process and its exit status and both
 * output streams are compared. The direct calls build a full command line through one helper,
 * while the program runs put the executable's path in front and spell out the mode themselves.
 * Program runs here all end in failure, so no speech model has to be present. Tests that write
 * files make their own temporary folders and can run in any order.
 */
#include "Sources/Quendra/Shell/TranscribeCommand.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Platform/Foundation/testdata/ProcessLocale.hpp"
#include "Sources/Quendra/Shell/CommandLine.hpp"
#include "Sources/Quendra/Transcription/Transcript.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using audiofixtures::TemporaryFolder;

// Compared whole, so a new format or a reworded message must be changed here too. The program's
// row adds the line break that the parser's message lacks.
const std::string unknownFormat = "Unknown format. Use one of: text, timestamped, markdown, srt, vtt";

// The parser takes the argument list as a program receives it, its own name first. The list is
// passed by value, so the table row it came from stays as written.
std::vector<std::string> command(std::vector<std::string> words) {
    words.insert(words.begin(), {"quendra", "--transcribe"});
    return words;
}

// The rows also fix that format names are case-sensitive ("SRT" is refused), that an option after
// --output is not taken as its file name, and that a stray word is ignored rather than refused.
TEST(TranscribeCommand, ArgumentsAndTheirMessages) {
    TemporaryFolder folder;
    const std::string talk = (folder / "talk.wav").string();
    // Four bytes are enough: the parser accepts this file without decoding it, as the last row
    // shows.
    foundation::writeFileAtomically(talk, "RIFF");
    // Must exist before parsing: the rows name it without a trailing slash, so the argument alone
    // doesn't tell a folder from a file called "out".
    std::filesystem::create_directories(folder / "out");
    const std::string missing = (folder / "missing.wav").string();
    struct Row {
        std::vector<std::string> words;
        std::string message;  // empty: accepted
    } rows[] = {
        {{talk, "--format"}, unknownFormat},
        {{talk, "--format", "SRT"}, unknownFormat},
        {{missing, "--format", "txt"}, unknownFormat},  // the format is checked first
        {{missing}, "Can't read " + missing},
        {{talk, "--output"}, "--output needs a file or folder."},
        {{talk, "--output", "--verbose"}, "--output needs a file or folder."},
        {{talk, "--verbose", "--format", "vtt", "stray", "--output", (folder / "out").string()}, ""},
    };
    for (const auto& row : rows) {
        auto parsed = parseTranscribeArguments(command(row.words));
        if (row.message.empty()) {
            // The streamed message is evaluated only when the assertion fails, so std::get doesn't
            // throw on an accepted request.
            ASSERT_TRUE(std::holds_alternative<TranscribeRequest>(parsed)) << std::get<std::string>(parsed);
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << row.words[0];
            EXPECT_EQ(std::get<std::string>(parsed), row.message);
        }
    }
    auto request = std::get<TranscribeRequest>(
        parseTranscribeArguments(command({talk, "--speakers", "--format", "vtt", "--output", (folder / "out").string()})));
    EXPECT_EQ(request.format, TranscriptFormat::vtt);
    // A folder as output receives the input's base name with the format's extension: talk.wav with
    // vtt becomes out/talk.vtt.
    EXPECT_EQ(request.output, folder / "out" / "talk.vtt");
    EXPECT_TRUE(request.speakers);
    EXPECT_FALSE(request.verbose);
}

// The message gives the absolute path, although the argument was relative. The test relies on no
// such file being in the folder it runs from.
TEST(TranscribeCommand, RelativeInputIsReportedFromTheCurrentFolder) {
    auto parsed = parseTranscribeArguments(command({"no-such-recording.m4a"}));
    EXPECT_EQ(std::get<std::string>(parsed),
              "Can't read " + (std::filesystem::current_path() / "no-such-recording.m4a").string());
}

TEST(TranscribeCommand, SummaryLine) {
    Transcript transcript;
    transcript.duration = 600;
    transcript.processingTime = 12.04;
    transcript.words = {{"a", 0, 1, {}}, {"b", 1, 2, {}}};
    transcript.speakerCount = 2;
    // 600 / 12.04 is 49.8, shown as 50x; the time itself is rounded to one decimal, 12.0.
    EXPECT_EQ(transcriptionSummaryLine(transcript), "audio=600.0s total=12.0s (50x real time) words=2 speakers=2\n");
}

// A first run, slower than real time, says how much slower instead of "0x".
TEST(TranscribeCommand, SummaryLineGivesSlowSpeedsTheirDecimals) {
    struct Row {
        double audio, total;
        const char* speed;
    };
    // 4.2 / 20.6 is 0.204 and gives 0.2x, while 1 / 50 needs a second decimal to be more than
    // zero. 95 / 10 keeps one decimal, and from 10 on the speed is a whole number.
    const Row rows[] = {{4.2, 20.6, "0.2x"}, {1, 50, "0.02x"}, {10, 2.5, "4.0x"}, {95, 10, "9.5x"}, {100, 10, "10x"}};
    for (const auto& row : rows) {
        Transcript transcript;
        transcript.duration = row.audio;
        transcript.processingTime = row.total;
        const std::string line = transcriptionSummaryLine(transcript);
        // The opening bracket anchors the match, so an expected "0.2x" can't be found inside
        // "10.2x".
        EXPECT_NE(line.find(std::string(" (") + row.speed + " real time) "), std::string::npos) << line;
    }
}

class TranscribeCommandUnderLocale : public ::testing::TestWithParam<const char*> {};

// Formatting that followed the process locale could write 1234,5 or group the thousands; the line
// has to read the same under every locale in the list.
TEST_P(TranscribeCommandUnderLocale, SummaryLineKeepsThePoint) {
    QUENDRA_UNDER_LOCALE(locale, GetParam());
    Transcript transcript;
    transcript.duration = 1234.5;
    transcript.processingTime = 2.5;
    transcript.words = {{"a", 0, 1, {}}};
    transcript.speakerCount = 1;
    // 1234.5 / 2.5 = 493.8
    EXPECT_EQ(transcriptionSummaryLine(transcript), "audio=1234.5s total=2.5s (494x real time) words=1 speakers=1\n");
}

INSTANTIATE_TEST_SUITE_P(NationalLocales, TranscribeCommandUnderLocale,
                         ::testing::ValuesIn(foundation::testing::kNationalLocales),
                         foundation::testing::localeTestName);

TEST(TranscribeCommand, SaveFailureKeepsWhatWasThere) {
    TemporaryFolder folder;
    const auto target = folder / "notes.txt";
    EXPECT_EQ(saveTranscript("first\n", target), std::nullopt);
    EXPECT_EQ(foundation::readFileText(target), "first\n");
    // A file where the folder should be: no user, root included, can write below it.
    foundation::writeFileAtomically(folder / "plain", "x");
    const auto blocked = folder / "plain" / "notes.txt";
    auto failure = saveTranscript("second\n", blocked);
    // Stops the test here on an unexpected success, before the empty optional would be
    // dereferenced.
    ASSERT_TRUE(failure);
    // rfind with position 0 tests for a prefix. The reason in brackets comes from the failure
    // itself, so its wording is left open.
    EXPECT_EQ(failure->rfind("Couldn't save " + blocked.string() + " (", 0), 0u) << *failure;
    EXPECT_EQ(failure->back(), ')');
}

foundation::ProcessResult runQuendra(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), QUENDRA_EXECUTABLE);
    return foundation::runProcess(arguments);
}

// The program itself: every usage failure says why on standard error, exits 1 and writes nothing.
TEST(TranscribeCommand, UsageFailuresOfTheProgram) {
    TemporaryFolder folder;
    const std::string talk = (folder / "talk.wav").string();
    // A real, short tone, so that the failures below come from the arguments and not from the
    // recording.
    audiofixtures::writeToneWAV(talk, 16000, {440}, 0.2);
    // The trailing slash names a folder that doesn't exist yet; the entry count at the end shows
    // that a refused command doesn't create it.
    const std::string out = (folder / "out").string() + "/";
    const std::string usage = usageText() + "\n";
    struct Row {
        std::vector<std::string> arguments;
        std::string standardError;
    } rows[] = {
        {{"--transcribe"}, usage},
        {{"--transcribe", "--verbose", talk}, usage},
        {{"--transcribe", talk, "--format", "docx", "--output", out}, unknownFormat + "\n"},
        {{"--transcribe", (folder / "gone.wav").string(), "--output", out},
         "Can't read " + (folder / "gone.wav").string() + "\n"},
        {{"--transcribe", talk, "--output", "--verbose"}, "--output needs a file or folder.\n"},
    };
    for (const auto& row : rows) {
        auto result = runQuendra(row.arguments);
        EXPECT_EQ(result.exitStatus, 1) << row.standardError;
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError, row.standardError);
    }
    EXPECT_EQ(folder.entryCount(), 1u);  // the recording alone: nothing was written
}

// No recognizer is asked for when the sound cannot be read: the conversion's reason is given.
TEST(TranscribeCommand, AVideoWithoutSoundFailsAndLeavesNoTemporaryFile) {
    TemporaryFolder folder;
    // Kept apart from the video's folder, so that whatever is counted in it was left by the
    // program.
    TemporaryFolder temporary;
    const auto video = folder / "picture.mp4";
    audiofixtures::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-pix_fmt", "yuv420p",
                              "-c:v", "mpeg4", video.string()});
    // env sets TMPDIR for the child alone; this process keeps its own.
    auto result = foundation::runProcess({"env", "TMPDIR=" + temporary.path().string(), QUENDRA_EXECUTABLE,
                                          "--transcribe", video.string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "Couldn't transcribe picture.mp4. Is it an audio or video file? (This file has no "
                                    "sound to transcribe.)\n");
    EXPECT_EQ(temporary.entryCount(), 0u);

    // --verbose shows the stages that ran before the failure, then the failure.
    auto verbose = foundation::runProcess({"env", "TMPDIR=" + temporary.path().string(), QUENDRA_EXECUTABLE,
                                           "--transcribe", video.string(), "--verbose"});
    EXPECT_EQ(verbose.exitStatus, 1);
    EXPECT_EQ(verbose.standardError.rfind("  Reading the audio\u2026 ", 0), 0u) << verbose.standardError;
    // The "s" and line break before the message show that the stage's line was finished with its
    // seconds, so the failure starts on a line of its own.
    EXPECT_NE(verbose.standardError.find("s\nCouldn't transcribe picture.mp4."), std::string::npos) << verbose.standardError;
}

}  // namespace
}  // namespace quendra
