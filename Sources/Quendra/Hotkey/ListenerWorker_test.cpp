/*
 * Drives the listener's worker with made-up recordings and a detector that goes by loudness, and
 * checks wakes, callbacks, stats and log text. The fixture queues all chunks up front and runs the
 * worker on the test's own thread, so results can be read as soon as the run returns. Transcripts
 * come from a stub that also records how long each recognised stretch was, which shows when checks
 * took place. Cases in a loop get a fresh listener, so the stub and callbacks must be set again
 * before each run. The remaining tests cover file listening, the paced soak and the level
 * adjustment.
 */
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/Hotkey/ListenerTestSupport.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace quendra {
namespace {

// 4096 samples, which is 0.256 s at 16 kHz; the chunk counts and seconds expected below follow
// from it.
constexpr int chunkLength = WakeSegmenter::kChunk;

using testing::loudnessDetector;

std::vector<float> recording(int silent, int speech, int after) {
    return testing::loudnessRecording(silent, speech, after);
}

struct ListenerFixture : ::testing::Test {
    testing::TemporaryHome home;
    std::unique_ptr<Listener> listener = std::make_unique<Listener>();
    std::vector<size_t> transcribed;  // sizes of the stretches recognised
    int wakes = 0;

    // The n-th recognition hears the n-th text, and the last text repeats from then on. The list
    // must not be empty, since the index is its size less one. Clearing transcribed starts again
    // at the first text.
    void hears(std::vector<std::string> texts) {
        listener->transcribe = [this, texts](const std::vector<float>& samples) -> std::optional<std::string> {
            transcribed.push_back(samples.size());
            return texts[std::min(transcribed.size(), texts.size()) - 1];
        };
        listener->onWake = [this] { ++wakes; };
    }
    // Finishing the queue before the worker starts is what lets runWorker return. Samples beyond
    // the last whole chunk are left out.
    void run(const std::vector<float>& samples) {
        Listener::Chunks chunks;
        for (size_t at = 0; at + chunkLength <= samples.size(); at += chunkLength)
            chunks.send(std::vector<float>(samples.begin() + long(at), samples.begin() + long(at + chunkLength)));
        chunks.finish();
        listener->runWorker(chunks, "power", loudnessDetector());
    }
};

TEST_F(ListenerFixture, AHeldLooseMatchWakesAtTheNextEarlyCheck) {
    hears({"Tower"});
    run(recording(30, 6, 4));  // speech in chunks 31 to 36
    // The first check hears only a loose match and holds it; the second hears it again and wakes,
    // so two transcriptions give one wake.
    EXPECT_EQ(wakes, 1);
    ASSERT_EQ(transcribed.size(), 2u);  // the early checks at 33 and 34, then no more
    const std::string log = testing::appLogText();
    EXPECT_NE(log.find("listen test: voice detector ready (bundled)"), std::string::npos);
    // The delay is the audio heard since the stretch began (0.256 s: chunks 33 to 34) plus the
    // time the checks took, which depends on the machine.
    EXPECT_THAT(log, ::testing::ContainsRegex("listen test: WAKE [0-9]+\\.[0-9]{2}s after speech started \\(while "
                                              "speaking, held one check, peak"));
    ASSERT_TRUE(listener->lastWakeDelay());
    EXPECT_GE(*listener->lastWakeDelay(), 0.256);
    // The speech goes on for two chunks after the wake at chunk 34, and its end is reported as not
    // checked instead of being recognised again.
    EXPECT_NE(log.find("listen test: speech not checked (it already woke, "), std::string::npos);
    // The recording the wake starts begins with the segment's first chunk (pre-roll included).
    EXPECT_EQ(listener->wakeAudioStart(), 26LL * chunkLength);
    EXPECT_FALSE(listener->lastWakeAfterSpeech());
    EXPECT_EQ(listener->checked()->decision, "wake");
}

// The outcome depends on the words, the length of the speech and whether the owner takes the
// utterance. The long case lasts 28 * 0.256 = 7.168 s, and the expected text leaves the decimal
// open.
TEST_F(ListenerFixture, WhatFinalChecksDecide) {
    struct Case {
        std::string heard;
        int speechChunks;
        bool handled;  // the owner takes the utterance
        int wakes;
        std::string logged;  // empty: no line about the outcome
    } cases[] = {
        {"Power, write this down.", 6, false, 1, "listen test: WAKE"},
        {"Tower", 2, false, 1, "(after it ended, peak"},  // a loose match wakes a final check at once
        {"Nothing to see.", 2, false, 0, ""},
        {"Nothing to see.", 28, false, 0, "listen test: no wake, long speech 7."},
        {"Nothing to see.", 28, true, 0, ""},
        {"", 6, false, 0, "listen test: speech not checked (no transcript, 2.8s)"},
    };
    for (const auto& c : cases) {
        // A new home per case keeps the log lines of earlier cases out of the searches below.
        testing::TemporaryHome caseHome;
        listener = std::make_unique<Listener>();
        wakes = 0;
        transcribed.clear();
        // Early checks hear nothing; the final check (with the chunk that ends speech) hears the text.
        listener->transcribe = [&](const std::vector<float>& samples) -> std::optional<std::string> {
            transcribed.push_back(samples.size());
            // A final stretch holds four pre-roll chunks, the speech and the quiet chunk that ends
            // it: for 6 speech chunks that is 11, above the limit of 10, while early checks stay
            // at or below it. An empty text is still a present value, unlike the nullopt of early
            // checks.
            return samples.size() > size_t(4 + c.speechChunks) * chunkLength ? std::optional(c.heard) : std::nullopt;
        };
        listener->onWake = [&] { ++wakes; };
        // Returning true claims the utterance, and then even long speech leaves no "no wake" line.
        listener->onUtterance = [&](const std::string&) { return c.handled; };
        run(recording(10, c.speechChunks, 6));
        EXPECT_EQ(wakes, c.wakes) << c.heard << " " << c.speechChunks;
        const std::string log = testing::appLogText();
        // The log holds other lines, such as the detector being ready, so the absence of an
        // outcome is checked by its two wordings.
        if (c.logged.empty()) {
            EXPECT_EQ(log.find("listen test: WAKE"), std::string::npos) << log;
            EXPECT_EQ(log.find("no wake"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.heard << "\n" << log;
        }
    }
}

// A read or send phrase heard in an early check acts at the next early check of the same
// stretch, once; with reading off the read phrase is answered that reading is off.
TEST_F(ListenerFixture, ReadAndSendPhrasesActOnTheSecondLook) {
    struct Case {
        const char* heard;
        bool readOn;
        const char* acted;
        const char* logged;
    } cases[] = {
        {"Power read.", true, "read", "listen test: read phrase heard [0-9]+\\.[0-9]{2}s after speech started \\(while "
                                      "speaking\\), no dictation"},
        {"Power read.", false, "read off", "listen test: read phrase heard \\(Power Read is off\\) [0-9]+\\.[0-9]{2}s "
                                           "after speech started \\(while speaking\\), no dictation"},
        {"Power send.", true, "send", "listen test: send phrase heard [0-9]+\\.[0-9]{2}s after speech started \\(while "
                                      "speaking\\), no dictation"},
    };
    for (const auto& c : cases) {
        testing::TemporaryHome caseHome;
        listener = std::make_unique<Listener>();
        transcribed.clear();
        // With a single text, both early checks hear the same phrase, which is what the second
        // look needs.
        hears({c.heard});
        std::vector<std::string> acted;
        listener->phrases = [&] {
            Listener::Phrases phrases;
            phrases.others = {"power done", "power send", "power read"};
            phrases.activeSendPhrase = "power send";
            phrases.readPhrase = "power read";
            phrases.readOn = c.readOn;
            return phrases;
        };
        listener->onRead = [&] { acted.push_back("read"); };
        listener->onReadOff = [&] { acted.push_back("read off"); };
        listener->onSend = [&] { acted.push_back("send"); };
        run(recording(30, 6, 4));
        // Exactly one entry shows both that the right callback ran and that it ran once, although
        // the phrase was heard twice.
        EXPECT_THAT(acted, ::testing::ElementsAre(c.acted)) << c.heard;
        // These phrases begin with the wake word too, so they must be told apart from a plain
        // wake.
        EXPECT_EQ(wakes, 0) << c.heard;
        EXPECT_EQ(transcribed.size(), 2u) << c.heard;  // two early checks, then no more
        EXPECT_THAT(testing::appLogText(), ::testing::ContainsRegex(c.logged));
    }
}

TEST_F(ListenerFixture, BusyChecksAreCountedAndNotActedOn) {
    hears({"Power, this is the dictation."});
    listener->busyReason = [] { return std::optional<std::string>("dictating"); };
    run(recording(10, 6, 4));
    EXPECT_EQ(wakes, 0);
    // The busy reason is asked before recognition, so no transcription is spent on speech that
    // can't wake.
    EXPECT_TRUE(transcribed.empty());
    EXPECT_EQ(listener->stats().ignored, 1);
    // Four pre-roll chunks, six of speech and the one that ends it are 11 * 0.256 = 2.816 s.
    EXPECT_NE(testing::appLogText().find("listen test: speech not checked for a wake (dictating, 2.8s)"), std::string::npos);

    // During a hands-free dictation the wake phrase at its start is passed on, an end phrase not.
    for (auto [heard, passed] : {std::pair{"Power done", false}, std::pair{"Power, next one.", true}}) {
        listener = std::make_unique<Listener>();
        transcribed.clear();
        hears({heard});
        int whileBusy = 0;
        listener->busyReason = [] { return std::optional<std::string>("dictating hands-free"); };
        listener->phrases = [] { Listener::Phrases phrases;
            phrases.others = {"power done", "power send", "power read"};
            return phrases; };
        listener->onWakeWhileBusy = [&] { ++whileBusy; };
        // Twenty loud chunks are 5.12 s, long enough for the 3 s that the check takes.
        run(recording(10, 20, 4));
        EXPECT_EQ(whileBusy, passed ? 1 : 0) << heard;
        ASSERT_EQ(transcribed.size(), 1u);
        // 3 s * 16000 samples, which isn't a whole number of chunks: the stretch is cut to length.
        EXPECT_EQ(transcribed[0], 48000u);  // the first 3 s
        EXPECT_EQ(wakes, 0);
    }
}

TEST_F(ListenerFixture, ADetectorThatFailsToLoadEndsTheRun) {
    std::exception_ptr reported;
    listener->onLoadFailed = [&](std::exception_ptr error) { reported = error; };
    Listener::Chunks chunks;
    // This loud chunk is waiting in the queue, so the zero count below shows that the worker
    // returned without reading it.
    chunks.send(std::vector<float>(chunkLength, 0.3f));
    listener->runWorker(chunks, "power", [](std::string&) -> Listener::Detector {
        throw std::runtime_error("no model here");
    });
    // The error has arrived by the time runWorker returns, so the test needs no waiting.
    EXPECT_TRUE(reported);
    EXPECT_EQ(listener->stats().chunks, 0);
    EXPECT_NE(testing::appLogText().find("listen test: voice detector failed to load, so the wake word can't work: "),
              std::string::npos);
}

TEST_F(ListenerFixture, AListenTestFeedsWholeChunksAndTwoSecondsOfSilence) {
    listener->listenFile(std::vector<float>(10000, 0.0f), "power", loudnessDetector());
    // 10000 samples hold two whole chunks, and the eight silent ones make ten.
    EXPECT_EQ(listener->stats().chunks, 10);
    EXPECT_EQ(testing::appLogText().find("listen test (stopped)"), std::string::npos);  // done within 6 s
    EXPECT_FALSE(listener->summaryLine(true));
}

TEST_F(ListenerFixture, ASoakReplaysTheFileAtAMicrophonesPaceWithALinePerMinute) {
    // One whole chunk and a remainder: every chunk played starts the file over.
    std::vector<float> samples(5000);
    // Each sample tells its own position, so a chunk's first sample shows where in the file it was
    // taken from: 0 at the start, 0.4096 had the remainder been played.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i) / 10000;
    std::vector<float> firstSamples;
    auto recordingDetector = [&](std::string& source) {
        source = "bundled";
        return Listener::Detector([&](std::span<const float> chunk) {
            firstSamples.push_back(chunk[0]);
            return Listener::DetectorStep{};
        });
    };
    std::vector<std::string> lines;
    Listener::Soak soak;
    soak.minutes = 3;
    // Shortens a soak minute to 0.4 s, so the three take 1.2 s, the least time expected below.
    soak.secondsPerMinute = 0.4;
    soak.print = [&](const std::string& line) { lines.push_back(line); };
    soak.memoryMB = [] { return 120.4; };
    soak.peakMemoryMB = [] { return 130.0; };
    const auto started = std::chrono::steady_clock::now();
    listener->listenSoak(samples, "power", soak, recordingDetector);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(took, 1.2);
    ASSERT_FALSE(firstSamples.empty());
    // Paced: no more chunks than 1.2 s holds at 0.256 s each, counting the first at once.
    EXPECT_LE(firstSamples.size(), 5u);
    for (float first : firstSamples) EXPECT_EQ(first, 0.0f);
    ASSERT_GE(lines.size(), 1u);
    // At most one line per soak minute; a slow machine may print fewer, so the exact count isn't
    // fixed.
    EXPECT_LE(lines.size(), 3u);
    // A find from the end limited to position 0 tests for a prefix. The 120.4 MB reading is shown
    // without decimals.
    EXPECT_EQ(lines[0].rfind("soak: minute 1, memory 120 MB (peak 130 MB), CPU ", 0), 0u) << lines[0];

    Listener tooShort;
    // 4000 samples are less than one chunk, so there is nothing to play and the soak must return
    // rather than start the file over forever.
    tooShort.listenSoak(std::vector<float>(4000), "power", soak, recordingDetector);
    EXPECT_EQ(tooShort.stats().chunks, 0);
}

TEST(ListenerLevelsTest, QuietStretchesAreRaisedAtMost20Fold) {
    struct Case {
        float peak;
        float gain;
        double peakDB;
    } cases[] = {{0.5f, 1, -6.02}, {0.01f, 20, -40}, {0.1f, 5, -20}, {0.0001f, 1, -80}};
    for (const auto& c : cases) {
        auto levelled = Listener::levelForRecognition({0.0f, c.peak, -c.peak / 2});
        EXPECT_NEAR(levelled.samples[1], c.peak * c.gain, 1e-6) << c.peak;
        // The level reported is the one before the gain: 0.1 gives -20 dB even though it is raised
        // to 0.5.
        EXPECT_NEAR(levelled.peakDB, c.peakDB, 0.01) << c.peak;
    }
    // Without samples the peak is 0, and the 1e-6 floor gives -120 dB instead of minus infinity.
    EXPECT_NEAR(Listener::levelForRecognition({}).peakDB, -120, 1e-9);
}

}  // namespace
}  // namespace quendra
