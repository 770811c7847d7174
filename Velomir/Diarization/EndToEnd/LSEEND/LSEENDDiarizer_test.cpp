/*
 * Tests the LS-EEND diarizer end to end on model bundles written to a temporary folder for each
 * test. The fixture builds a model, makes recordings in which two voices take turns, and reads
 * back the finalized segments by slot. The tests compare turns, frame counts, progress, snapshots,
 * finalization and enrollment with what the script of each recording leads one to expect. The
 * voices are made at 16000 Hz while the model runs at 8000 Hz, so those paths also go through
 * resampling.
 */
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDDiarizer.hpp"
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDError.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"
#include "tools/mlbundle/LSEENDBundle.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace velomir {
namespace {

using ::testing::HasSubstr;

std::vector<float> floats(const coreml::MLMultiArray& array) {
    const float* data = array.data<float>();
    return {data, data + coreml::storageExtent(array.shape(), array.strides())};
}

class LSEENDDiarizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so it needs a writable array and
        // not a literal.
        char pattern[] = "/tmp/lseend-test-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::shared_ptr<LSEENDModel> model(const mlbundle::LSEENDBundle& layout = {}) {
        const auto path = folder_ / ("m" + std::to_string(++bundles_) + ".mlmodelc");
        mlbundle::writeLSEENDBundle(path, layout);
        return std::make_shared<LSEENDModel>(path, coreml::MLComputeUnits::cpuOnly);
    }
    // Each turn is a voice and its length in seconds, with -1 for silence: {-1, 1}, {0, 2} is one
    // silent second, then two seconds of voice 0.
    static std::vector<float> voices(const std::vector<mlbundle::VoiceTurn>& turns) {
        return mlbundle::twoVoiceRecording({}, turns);
    }
    // The tests read the first element of this state array as a running count. It is 0 after a
    // session reset, so it shows whether the model state was advanced, put back or cleared.
    static float predictionCount(const LSEENDFeatureProvider& session) {
        return session.input().state().encRetScale()->data<float>()[0];
    }
    // Each slot's finalized segments as (start, end) seconds.
    static std::map<std::int64_t, std::vector<std::pair<float, float>>> segments(const DiarizerTimeline& timeline) {
        // A slot gets an entry just when it has a segment, so the size of the map is the number of
        // slots heard.
        std::map<std::int64_t, std::vector<std::pair<float, float>>> all;
        for (const auto& [index, speaker] : timeline.speakers())
            for (const auto& segment : speaker->finalizedSegments())
                all[index].push_back({segment.startTime(), segment.endTime()});
        return all;
    }
    std::filesystem::path folder_;
    int bundles_ = 0;
};

TEST_F(LSEENDDiarizerTest, AModelWithoutConfigIsRefused) {
    try {
        model({.withConfig = false});
        FAIL();
    } catch (const LSEENDError& error) {
        EXPECT_EQ(error.errorCase(), LSEENDError::Case::initializationFailed);
        EXPECT_STREQ(error.what(), "No `config` found in model metadata");
    }
}

TEST_F(LSEENDDiarizerTest, StreamsTwoVoicesIntoTheirSlotsAtTheModelsRate) {
    LSEENDDiarizer diarizer(model());
    EXPECT_EQ(diarizer.targetSampleRate(), 8000);
    EXPECT_EQ(diarizer.numSpeakers(), 4);
    // Seven seconds in all: voice 0 speaks from 1 to 3 and from 5 to 7, voice 1 from 3 to 5. The
    // pieces of 5000 samples do not line up with chunks or turns, so the result must not depend on
    // how the audio arrives.
    const auto audio = voices({{-1, 1}, {0, 2}, {1, 2}, {0, 2}});
    for (std::size_t at = 0; at < audio.size(); at += 5000)
        diarizer.process(std::span(audio).subspan(at, std::min<std::size_t>(5000, audio.size() - at)), 16000.0);
    diarizer.finalizeSession();
    const auto found = segments(*diarizer.timeline());
    ASSERT_EQ(found.size(), 2u);
    ASSERT_EQ(found.at(0).size(), 2u);
    ASSERT_EQ(found.at(1).size(), 1u);
    const std::vector<std::pair<float, float>> expectedA{{1, 3}, {5, 7}}, expectedB{{3, 5}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(found.at(0)[i].first, expectedA[i].first, 0.25);
        EXPECT_NEAR(found.at(0)[i].second, expectedA[i].second, 0.25);
    }
    EXPECT_NEAR(found.at(1)[0].first, expectedB[0].first, 0.25);
    EXPECT_NEAR(found.at(1)[0].second, expectedB[0].second, 0.25);
}

// Every voice is heard, the one that opens a recording too, whose band the running mean makes
// its own baseline: the turns come out in their slots, each within a quarter second (the first
// 0.3 s and the last 0.2 s are context only).
TEST_F(LSEENDDiarizerTest, HearsEveryTurnTheOpeningOneIncluded) {
    using Turns = std::vector<mlbundle::VoiceTurn>;
    using Segments = std::vector<std::pair<float, float>>;
    struct Case {
        Turns turns;
        Segments a, b;
    };
    // The expected segments are running sums of the turn lengths: in the fourth case 2 s of voice
    // 0 and 1 s of silence put voice 1 at 3 to 5. In the last case voice 0 does not speak, so slot
    // 0 must stay empty.
    const Case cases[] = {
        {{{0, 4}, {1, 4}}, {{0, 4}}, {{4, 8}}},
        {{{1, 4}, {0, 4}}, {{4, 8}}, {{0, 4}}},
        {{{0, 2}, {1, 2}, {0, 2}, {1, 2}}, {{0, 2}, {4, 6}}, {{2, 4}, {6, 8}}},
        {{{0, 2}, {-1, 1}, {1, 2}}, {{0, 2}}, {{3, 5}}},
        {{{1, 3}, {-1, 1}, {1, 1}}, {}, {{0, 3}, {4, 5}}},
    };
    for (const auto& c : cases) {
        const auto audio = voices(c.turns);
        LSEENDDiarizer diarizer(model());
        diarizer.process(audio, 16000.0);
        diarizer.finalizeSession();
        const auto found = segments(*diarizer.timeline());
        const auto seconds = float(audio.size()) / 16000.0f;
        const auto label = ::testing::PrintToString(found);
        for (const auto& [slot, expected] : {std::pair{0, c.a}, std::pair{1, c.b}}) {
            const auto& got = found.contains(slot) ? found.at(slot) : Segments{};
            ASSERT_EQ(got.size(), expected.size()) << "slot " << slot << ": " << label;
            for (std::size_t i = 0; i < got.size(); ++i) {
                // Expected times are cut to the part the model can report: in an 8 s recording a
                // start of 0 is compared as 0.3 and an end of 8 as 7.8.
                EXPECT_NEAR(got[i].first, std::max(expected[i].first, 0.3f), 0.25) << "slot " << slot << ": " << label;
                EXPECT_NEAR(got[i].second, std::min(expected[i].second, seconds - 0.2f), 0.25) << "slot " << slot << ": " << label;
            }
        }
        EXPECT_LE(found.size(), 2u) << label;
    }
}

TEST_F(LSEENDDiarizerTest, TheFirstChunkAfterAResetDropsTheConvolutionDelay) {
    LSEENDDiarizer diarizer(model());
    const std::vector<float> silence(8000 * 3, 0.0f);
    // Feeds the model first so that the reset has a nonzero framesFedToModel_ to clear; if it
    // stayed, the warm-up would not be applied again.
    diarizer.process(silence, std::nullopt);
    diarizer.reset();
    EXPECT_EQ(diarizer.numFramesProcessed(), 0);
    // One chunk of audio is 3200 samples (40 mel frames); the first model chunk needs 51.
    std::vector<std::int64_t> frames;
    for (int piece = 0; piece < 4; ++piece) {
        diarizer.process(std::span(silence).first(3200), std::nullopt);
        frames.push_back(diarizer.numFramesProcessed());
    }
    // The first pieces yield nothing, being held as context or dropped as warm-up; later a piece
    // of 3200 samples adds 4 frames, from 2 to 6.
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0, 0, 2, 6}));
    EXPECT_EQ(predictionCount(*diarizer.session()), 2);

    std::vector<std::array<std::int64_t, 3>> progress;
    diarizer.processComplete(silence, std::nullopt, std::nullopt, true,
                             [&](std::int64_t done, std::int64_t total, std::int64_t chunks) {
                                 progress.push_back({done, total, chunks});
                             });
    ASSERT_GE(progress.size(), 2u);
    // Progress is counted in samples at the model's rate, as chunks times 3200.
    EXPECT_EQ(progress[0][0], 3200);
    EXPECT_EQ(progress[0][2], 1);
    EXPECT_EQ(progress[1][0], 6400);
    EXPECT_EQ(progress[1][2], 2);
}

TEST_F(LSEENDDiarizerTest, InputsCheckTheirSizesAndCountTheMasksWarmUp) {
    const auto m = model()->metadata();
    LSEENDInput input(m);
    const std::vector<float> features(std::size_t(m.inputMelFrames() * m.nMels), 0.5f);
    // Warm-up is the run of leading zeros in the mask. -0.0 equals 0 though its bits differ, so
    // the zeros have to be counted by value.
    input.load(features, std::vector<float>{0, -0.0f, 0, 1});
    EXPECT_EQ(input.warmupFrames(), 3);
    try {
        // The features are the right size, so the error must come from the mask of 3 where 4 are
        // expected.
        input.load(features, std::vector<float>{1, 1, 1});
        FAIL();
    } catch (const LSEENDError& error) {
        EXPECT_EQ(error.errorCase(), LSEENDError::Case::invalidInputSize);
        EXPECT_STREQ(error.what(), "Input size mismatch: new=3 expected=4");
    }
}

TEST_F(LSEENDDiarizerTest, ARestoredSnapshotGivesTheSameNextInput) {
    const auto shared = model();
    const auto audio = voices({{0, 1}, {1, 1}});
    const auto extra = voices({{1, 1}});
    // Collects what the session offers after the first half of the audio, with or without a detour
    // through other audio that a snapshot undoes. The detour both queues samples and advances the
    // model state, so restoring has to bring back both.
    auto nextOf = [&](bool withDetour) {
        LSEENDFeatureProvider session(shared->metadata());
        session.addAudio(std::span(audio).first(audio.size() / 2), 16000.0, true);
        shared->predict(*session.nextChunkInput());
        if (withDetour) {
            auto snapshot = session.snapshot();
            session.addAudio(extra, 16000.0, true);
            while (auto* input = session.nextChunkInput()) shared->predict(*input);
            session.restore(std::move(snapshot), false);
        }
        session.addAudio(std::span(audio).subspan(audio.size() / 2), 16000.0, true);
        const auto& input = *session.nextChunkInput();
        // Copied as values, since the input belongs to the session and a later nextChunkInput or
        // predict can change it.
        std::vector<std::vector<float>> seen{floats(*input.melFeatures()), floats(*input.decoderMask()),
                                             {float(input.warmupFrames())}};
        for (const auto& array : input.state().arrays()) seen.push_back(floats(*array));
        shared->predict(*session.nextChunkInput());  // the state restored is the one predicted into
        seen.push_back({predictionCount(session)});
        return seen;
    };
    EXPECT_EQ(nextOf(true), nextOf(false));

    LSEENDFeatureProvider session(shared->metadata());
    session.addAudio(audio, 16000.0, true);
    // The same address after the reset shows that the array is cleared in place, not replaced.
    const auto* kept = session.input().state().encRetScale().get();
    shared->predict(*session.nextChunkInput());
    session.reset();
    EXPECT_EQ(session.input().state().encRetScale().get(), kept);
    EXPECT_EQ(predictionCount(session), 0);
}

TEST_F(LSEENDDiarizerTest, FinalizingTwiceFlushesOnceAndLaterAudioStillRuns) {
    LSEENDDiarizer empty;
    // Empty audio is let through without a model, but process needs one and throws.
    empty.addAudio({}, std::nullopt);
    EXPECT_THROW(empty.process(), LSEENDError);

    LSEENDDiarizer diarizer(model());
    diarizer.process(voices({{0, 1}}), 16000.0);
    EXPECT_TRUE(diarizer.finalizeSession());
    const auto frames = diarizer.numFramesProcessed();
    EXPECT_FALSE(diarizer.finalizeSession());
    EXPECT_EQ(diarizer.numFramesProcessed(), frames);
    diarizer.process(voices({{1, 1}}), 16000.0);
    EXPECT_GT(diarizer.numFramesProcessed(), frames);
}

TEST_F(LSEENDDiarizerTest, EnrollmentNamesTheClipsSlotOrPutsEverythingBack) {
    LSEENDDiarizer diarizer(model());
    // Gives the diarizer some history first, so the checks below show that a successful enrollment
    // clears it while keeping the name.
    diarizer.process(voices({{-1, 1}, {1, 1}}), 16000.0);
    const auto ann = diarizer.enrollSpeaker(voices({{0, 2}}), 16000.0, "Ann", false);
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->index(), 0);
    EXPECT_EQ(ann->name(), "Ann");
    EXPECT_EQ(diarizer.numFramesProcessed(), 0);
    EXPECT_FALSE(diarizer.timeline()->hasSegments());
    EXPECT_EQ(diarizer.framesFedToModel(), 0);

    // Moves the counters away from zero, so a refused enrollment that merely reset them would be
    // noticed.
    diarizer.process(voices({{1, 1}}), 16000.0);
    const auto fedBefore = diarizer.framesFedToModel();
    const auto framesBefore = diarizer.timeline()->finalizedPredictions();
    const auto countBefore = predictionCount(*diarizer.session());
    auto unchanged = [&] {
        EXPECT_EQ(diarizer.framesFedToModel(), fedBefore);
        EXPECT_EQ(diarizer.timeline()->finalizedPredictions(), framesBefore);
        EXPECT_EQ(predictionCount(*diarizer.session()), countBefore);
        EXPECT_EQ(diarizer.timeline()->speakers().at(0)->name(), "Ann");
    };
    // This clip has the voice already named Ann, and without overwriting the slot is not renamed.
    EXPECT_FALSE(diarizer.enrollSpeaker(voices({{0, 2}}), 16000.0, "Bob", false));
    unchanged();
    // A silent clip leads to no slot, so nothing can be named.
    EXPECT_FALSE(diarizer.enrollSpeaker(std::vector<float>(16000, 0.0f), 16000.0, "Cy", false));
    unchanged();
    // The clip refused above, now with overwriting allowed, renames slot 0.
    const auto bob = diarizer.enrollSpeaker(voices({{0, 2}}), 16000.0, "Bob", true);
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->index(), 0);
    EXPECT_EQ(diarizer.timeline()->speakers().at(0)->name(), "Bob");
}

}  // namespace
}  // namespace velomir
