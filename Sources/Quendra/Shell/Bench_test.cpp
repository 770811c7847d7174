/*
 * Exercises the benchmark's helpers by direct calls and its whole mode through the program
 * fixture's run, which gives back the exit status and both outputs. Direct calls are held to exact
 * values. The program's times and memory differ from run to run, so they are matched as patterns,
 * while the number of files, the seconds of audio and the repeats must be exact.
 */
#include "Sources/Quendra/Shell/Bench.hpp"

#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Settings/AppProfile.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/Shell/testdata/HubProgram.hpp"

#include <gmock/gmock.h>

namespace quendra {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using velomir::testing::Slot;

TEST(Bench, PercentileIsTheNearestRankWithHalvesRoundedUp) {
    struct Row {
        std::vector<double> values;
        double percent, expected;
    };
    // The values come unsorted, since percentile sorts them itself. For 40, 10, 30, 20 at 50
    // percent the index is ⌊50 × 3 / 100 + 0.5⌋ = 2, the third smallest, 30; in the next row it is
    // ⌊2.85 + 0.5⌋ = 3, the last.
    const Row rows[] = {
        {{}, 50, 0},           {{40, 10, 30, 20}, 50, 30}, {{10, 20, 30, 40}, 95, 40},
        {{5, 1, 4, 2, 3}, 95, 5}, {{5, 1, 4, 2, 3}, 50, 3}, {{7}, 95, 7},
    };
    for (const Row& row : rows) EXPECT_EQ(Bench::percentile(row.values, row.percent), row.expected) << row.percent;
}

TEST(Bench, AudioFilesAreTakenByExtensionInAnyCaseAndSortedByCodePoint) {
    audiofixtures::TemporaryFolder folder;
    // Upper-case extensions and a leading dot are accepted, while ".aif" is not taken for ".aiff".
    for (const char* name : {"b.mp3", "A.m4a", "a.wav", "c.AIFF", "d.aif", "notes.txt", ".hidden.WAV"})
        foundation::writeFileAtomically(folder / name, "x");
    std::vector<std::string> names;
    for (const auto& file : Bench::audioFiles(folder.path())) names.push_back(file.filename().string());
    EXPECT_THAT(names, ElementsAre(".hidden.WAV", "A.m4a", "a.wav", "b.mp3", "c.AIFF"));
}

TEST(Bench, FinishingUsesTheUsersBenchProfileOnlyWhenItSetsSomething) {
    audiofixtures::TemporaryFolder folder;
    MemoryStore store;
    SideFiles sideFiles{folder.path()};
    Settings settings{store, sideFiles, [] { return false; }};
    // No user profile exists yet, so the built-in one lowers the H and drops the period.
    EXPECT_EQ(Bench::finishText("Hello there.", settings), "hello there");

    AppProfile idle;
    idle.bundleID = "bench";
    // A profile with nothing but its identifier sets nothing, so the built-in one still applies.
    settings.appProfiles = std::vector<AppProfile>{idle};
    EXPECT_EQ(Bench::finishText("Hello there.", settings), "hello there");

    // One set field is enough for the user's profile to replace the built-in one whole; the two
    // are not merged, so the H stays a capital.
    AppProfile periodOnly = idle;
    periodOnly.noFinalPeriod = true;
    settings.appProfiles = std::vector<AppProfile>{periodOnly};
    EXPECT_EQ(Bench::finishText("Hello there.", settings), "Hello there");
}

class BenchProgram : public testing::HubProgramTest {
protected:
    // Five seconds of the scripted "Hello world again."
    static void writeRecording(const fs::path& file) {
        // 80000 samples at 16000 a second make the 5 s that the summary must report.
        const auto samples = velomir::testing::scriptedSamples(
            80000, {{10, Slot::hel}, {11, Slot::lo}, {14, Slot::world}, {40, Slot::again}, {41, Slot::fullStop}});
        avfoundation::WAVFileWriter writer(file, 16000, 1, avfoundation::WAVFileWriter::SampleFormat::float32);
        writer.write(samples);
        writer.close();
    }
};

TEST_F(BenchProgram, OneRecordingIsTimedForEachRepeat) {
    const fs::path recordings = folder / "recordings";
    fs::create_directories(recordings);
    EXPECT_EQ(run({"--bench", recordings.string()}).standardOutput, "no audio in " + recordings.string() + "\n");
    writeRecording(recordings / "a.WAV");
    foundation::writeFileAtomically(recordings / "notes.txt", "not audio");
    const std::string number = "[0-9]+", decimal = "[0-9]+\\.[0-9]";
    struct Row {
        std::vector<std::string> repeats;
        std::string figures;
    };
    // Zero and negative repeats still load the model and print the line; with no times taken, the
    // percentiles are 0. A word that is no number counts as absent and gives 5.
    const Row rows[] = {
        {{}, "x 5 \\| model load " + decimal + "s \\| asr p50 " + number + " p95 " + number + " ms \\| text p50 " + decimal +
                 "[0-9] p95 " + decimal + "[0-9] ms"},
        {{"three"}, "x 5 \\| .*"},
        {{"0"}, "x 0 \\| model load " + decimal + "s \\| asr p50 0 p95 0 ms \\| text p50 0.00 p95 0.00 ms"},
        {{"-2"}, "x 0 \\| model load " + decimal + "s \\| asr p50 0 p95 0 ms \\| .*"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> arguments = {"--bench", recordings.string()};
        arguments.insert(arguments.end(), row.repeats.begin(), row.repeats.end());
        const auto result = run(arguments);
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_THAT(result.standardOutput,
                    MatchesRegex("bench: 1 files \\(5s audio\\) " + row.figures + " \\| memory start " + number +
                                 " MB, end " + number + " MB, peak " + number + " MB\n"));
    }
}

TEST_F(BenchProgram, AnErrorThatStopsItGoesToStandardErrorWithoutASummary) {
    const fs::path recordings = folder / "recordings";
    fs::create_directories(recordings);
    // The extension alone gets this file listed; it fails once its contents are read, before
    // anything has gone to standard output.
    foundation::writeFileAtomically(recordings / "broken.wav", "not a recording");
    const auto broken = run({"--bench", recordings.string()});
    EXPECT_EQ(broken.exitStatus, 1);
    EXPECT_EQ(broken.standardOutput, "");
    EXPECT_EQ(broken.standardError.rfind("bench: ", 0), 0u) << broken.standardError;

    const auto missing = run({"--bench", (folder / "missing").string()});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(missing.standardOutput, "");
}

}  // namespace
}  // namespace quendra
