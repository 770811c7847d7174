#include "Sources/Quendra/Transcription/Transcriber.hpp"

#include "Platform/CoreML/MLModelBackend.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Transcription/ModelCompare.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace quendra {
namespace {

namespace fs = std::filesystem;
using velomir::AsrModelVersion;
using velomir::testing::Slot;

// The scripted joint's probability of a token frame: logit 10 against 1 for the blank and 0 for
// the four other slots.
const double kTokenScore = std::round(100 * double(float(std::exp(10.0) / (std::exp(10.0) + std::exp(1.0) + 4.0)))) / 100;

class TranscriberTest : public ::testing::Test {
protected:
    // A loader of the generated model set that counts its calls and fails while `failing` holds.
    Transcriber::ModelLoader scriptedLoader() {
        return [this](AsrModelVersion version) {
            ++loads;
            if (failing) throw std::runtime_error("no models");
            return velomir::testing::makeScriptedModelSet(home.root() / "set", version);
        };
    }
    testing::TemporaryHome home;
    std::atomic<int> loads{0};
    std::atomic<bool> failing{false};
};

TEST_F(TranscriberTest, ScriptedSamplesGiveTheirTextAndScores) {
    Transcriber transcriber(AsrModelVersion::v3, scriptedLoader());
    // Each scripted frame holds two samples of 1: eight in 16,000 give a mean square of 0.0005.
    const auto samples = velomir::testing::scriptedSamples(
        16000, {{2, Slot::hel}, {3, Slot::lo}, {6, Slot::world}, {7, Slot::fullStop}});
    const auto [text, scores] = transcriber.transcribeScored(samples);
    EXPECT_EQ(text, "Hello world.");
    ASSERT_TRUE(scores.has_value());
    EXPECT_THAT(scores->words, ::testing::ElementsAre(HeardScores::Word{"Hello", kTokenScore},
                                                      HeardScores::Word{"world.", kTokenScore}));
    EXPECT_NEAR(scores->overall, kTokenScore, 0.005);
    EXPECT_EQ(scores->level, -33);
    EXPECT_FALSE(scores->dictionaryChanged);
    EXPECT_EQ(transcriber.transcribe(samples), "Hello world.");  // a fresh decoder state each call
    EXPECT_EQ(loads, 1);
}

// A dictation on a set that asks for 0.48 s of silence before it: with that silence one just under
// a window long is decoded in chunks and one just under a piece (87 frames) long is not, so the
// chunks and pieces decoded while it was recorded are taken and only the one at the end of the
// sound is left after the stop, read at its own length, with the transcript of decoding it all
// after the stop. A recognition while the recording goes on (the live checks', here of all of it)
// takes them only when it is longer than a window: one no longer is decoded whole. The encoder's
// predictions are counted with their frames (187 a whole window).
TEST_F(TranscriberTest, ADictationChunkedOnlyWithItsLeadingSilenceTakesWhatWasDecodedWhileRecording) {
    struct Case {
        const char* label;
        std::size_t samples;
        int lastWordFrame;
        std::vector<std::int64_t> fileRoad, whileRecording, whileItGoesOn, afterTheStop;
    };
    const Case cases[] = {
        // The first window complete before the stop; the second chunk from its own start (frame
        // 112 of the 191 heard with the silence) to the end.
        {"speech to the end", 236800, 184, {187, 187}, {87, 87, 187}, {79}, {79}},
        // The sound ends inside the first window: that window is the whole plan, in pieces; the
        // one reaching the end of the sound (from frame 62) reads on to the window's end, the
        // silence after the sound included.
        {"the sound ending inside the first window", 240000, 140, {187, 187}, {87}, {126}, {126}},
        // With the silence no longer than a piece: decoded once, whole.
        {"shorter than a piece", 102400, 76, {86}, {}, {86}, {86}},
        // Inside a window but longer than a piece: in pieces only once it ended.
        {"ten seconds", 160000, 120, {131}, {87}, {131}, {70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::mutex mutex;
        std::vector<std::int64_t> frames;
        const auto taken = [&] {
            std::lock_guard lock(mutex);
            return std::exchange(frames, {});
        };
        const fs::path folder = home.root() / "silence-led";
        fs::remove_all(folder);
        mlbundle::writeRecognizerBundles(folder, velomir::testing::scriptedLayout());
        velomir::testing::askForLeadingSilence(folder, "0.48");
        const Transcriber::ModelLoader loader = [&](AsrModelVersion version) {
            auto models = velomir::testing::loadModelSet(folder, version);
            const auto encoder = models.encoder;
            models.encoder = coreml::MLModel::make(coreml::makeFunctionBackend(
                encoder->modelDescription(), [&, encoder](const coreml::MLFeatureProvider& input, coreml::MLState*) {
                    {
                        std::lock_guard lock(mutex);
                        frames.push_back(input.featureValue("mel")->multiArrayValue()->shape().back());
                    }
                    const auto output = encoder->prediction(input);
                    std::map<std::string, coreml::MLFeatureValue> values;
                    for (const auto& name : output->featureNames()) values.emplace(name, *output->featureValue(name));
                    return values;
                }));
            return models;
        };
        std::vector<velomir::testing::ScriptedToken> script;
        for (int frame = 2; frame <= c.lastWordFrame; frame += 6) script.push_back({frame, Slot(frame / 6 % 5)});
        const auto samples = velomir::testing::scriptedSamples(c.samples, script);

        Transcriber transcriber(AsrModelVersion::v3, loader);
        const std::string fileRoad = transcriber.transcribe(samples);  // no recording: decoded whole
        ASSERT_EQ(taken(), c.fileRoad);
        // Handed over every half second as a recorder fills it, and whole at the stop.
        transcriber.recordingStarted();
        for (std::size_t heard = 8000;; heard = std::min(heard + 8000, samples.size())) {
            if (transcriber.recordingWants(heard))
                transcriber.recordingHeard({samples.begin(), samples.begin() + std::ptrdiff_t(heard)});
            while (transcriber.recordingBusy()) std::this_thread::yield();
            if (heard == samples.size()) break;
        }
        EXPECT_EQ(taken(), c.whileRecording);
        EXPECT_EQ(transcriber.transcribe(samples), fileRoad);
        EXPECT_EQ(taken(), c.whileItGoesOn);
        transcriber.recordingEnded(false);
        EXPECT_EQ(transcriber.transcribe(samples), fileRoad);
        EXPECT_EQ(taken(), c.afterTheStop);
        EXPECT_FALSE(fileRoad.empty());
    }
}

TEST_F(TranscriberTest, ConcurrentCallersShareOneLoadAndAFailureLetsTheNextCallTryAgain) {
    for (bool fail : {true, false}) {
        failing = fail;
        loads = 0;
        Transcriber transcriber(AsrModelVersion::v3, scriptedLoader());
        std::vector<std::future<bool>> calls;
        for (int i = 0; i < 4; ++i)
            calls.push_back(std::async(std::launch::async, [&] {
                try {
                    transcriber.load();
                    return true;
                } catch (const std::runtime_error&) {
                    return false;
                }
            }));
        for (auto& call : calls) EXPECT_EQ(call.get(), !fail);
        EXPECT_GE(loads, 1);
        if (!fail) {
            EXPECT_EQ(loads, 1);  // loaded is final: no second fetch
            transcriber.load();
            EXPECT_EQ(loads, 1);
            continue;
        }
        const int afterFailure = loads;
        failing = false;
        transcriber.load();  // a new load, not the failed one again
        EXPECT_EQ(loads, afterFailure + 1);
    }
}

TEST_F(TranscriberTest, WarmUpNeverFailsAndLeavesAFailedLoadUndone) {
    failing = true;
    Transcriber transcriber(AsrModelVersion::v3, scriptedLoader());
    transcriber.warmUp();
    EXPECT_EQ(loads, 1);
    EXPECT_THROW(transcriber.transcribe({}), std::runtime_error);
    EXPECT_EQ(loads, 2);
    failing = false;
    transcriber.warmUp();
    EXPECT_EQ(transcriber.transcribe(velomir::testing::scriptedSamples(16000, {{2, Slot::again}})), "again");
    EXPECT_EQ(loads, 3);
}

TEST_F(TranscriberTest, ComparisonAddsALineOnlyForKeptDictationsWithText) {
    Transcriber comparison(AsrModelVersion::v3, scriptedLoader());
    const auto samples = velomir::testing::scriptedSamples(32000, {{2, Slot::world}});
    const fs::path file = home.root() / "model-compare.jsonl";
    const ModelCompare::Result typed{"ultra", "world", 120, 0.9};
    ModelCompare::compare(&comparison, samples, typed, "Notes", false, file);  // Keep history off
    ModelCompare::compare(&comparison, samples, {"ultra", "", 120, 0.9}, "Notes", true, file);
    ModelCompare::compare(nullptr, samples, typed, "Notes", true, file);
    EXPECT_FALSE(fs::exists(file));

    ModelCompare::compare(&comparison, samples, typed, "Notes", true, file);
    const auto line = nlohmann::json::parse(foundation::readFileText(file));
    EXPECT_EQ(line["typed"]["model"], "ultra");
    EXPECT_EQ(line["compared"]["model"], "v3");
    EXPECT_EQ(line["compared"]["text"], "world");
    EXPECT_TRUE(line["compared"].contains("confidence"));
    EXPECT_EQ(line["audio"], 2);
    EXPECT_EQ(line["app"], "Notes");

    failing = true;
    Transcriber broken(AsrModelVersion::v3, scriptedLoader());
    const auto before = foundation::readFileText(file);
    ModelCompare::compare(&broken, samples, typed, "Notes", true, file);
    EXPECT_EQ(foundation::readFileText(file), before);
}

}  // namespace
}  // namespace quendra
