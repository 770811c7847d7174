// Every streaming recognizer through the streaming recognizers' one face, on the engines' generated
// sets: the face hears what the engine's own calls hear (the partial transcripts and the final
// text), and a second stream started on the same engine hears it again.
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualStreamingRecognizer.hpp"
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"
#include "Velomir/ASR/Streaming/Nemotron/testdata/MultilingualTestSupport.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowStreamingRecognizer.hpp"
#include "Velomir/ASR/Streaming/StreamingAsrManagerRecognizer.hpp"
#include "Velomir/ASR/Streaming/StreamingChunkSize.hpp"
#include "Velomir/ASR/Streaming/StreamingEouAsrManager.hpp"
#include "Velomir/ASR/Streaming/Unified/StreamingUnifiedAsrManager.hpp"
#include "Velomir/ASR/Streaming/testdata/MicrophoneBuffers.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "tools/mlbundle/EouBundles.hpp"
#include "tools/mlbundle/NemotronBundles.hpp"
#include "tools/mlbundle/NemotronMultilingualBundles.hpp"
#include "tools/mlbundle/UnifiedBundles.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>

// A namespace of its own: the folder's other tests share a unity batch with these.
namespace velomir::streamingfaces {
namespace {

namespace fs = std::filesystem;

struct Heard {
    std::vector<std::string> partials;
    std::string text;
    bool operator==(const Heard&) const = default;
};

using testing::pushInTenths;

Heard hearThroughTheFace(StreamingRecognizer& recognizer, const std::vector<float>& samples) {
    Heard heard;
    std::mutex partialsLock;  // the sliding window's partials come from the adapter's thread
    recognizer.start([&](const std::string& text) {
        std::lock_guard lock(partialsLock);
        heard.partials.push_back(text);
    });
    pushInTenths(samples, [&](const auto& buffer) { recognizer.feed(buffer); });
    heard.text = recognizer.finish();
    return heard;
}

// One engine: what its own calls hear, and what the face hears twice on a second engine of the
// same set (each start begins a new stream).
struct Hearings {
    Heard ownCalls;
    std::vector<Heard> throughTheFace;
};

using Buffer = avfoundation::AVAudioPCMBuffer;

template <typename Engine>
std::unique_ptr<StreamingRecognizer> faceOf(Engine& engine) {
    if constexpr (std::is_base_of_v<StreamingAsrManager, Engine>)
        return std::make_unique<StreamingAsrManagerRecognizer>(engine);
    else
        return std::make_unique<NemotronMultilingualStreamingRecognizer>(engine);
}

// `makeEngine` gives an engine with the set loaded; `ownFeed` hands it a buffer by its own call.
template <typename Engine>
Hearings hearEngine(const std::function<std::unique_ptr<Engine>()>& makeEngine,
                    const std::function<void(Engine&, const Buffer&)>& ownFeed, const std::vector<float>& samples) {
    Hearings hearings;
    const auto own = makeEngine();
    own->setPartialCallback([&](const std::string& text) { hearings.ownCalls.partials.push_back(text); });
    pushInTenths(samples, [&](const Buffer& buffer) { ownFeed(*own, buffer); });
    hearings.ownCalls.text = own->finish();

    const auto engine = makeEngine();
    const auto recognizer = faceOf(*engine);
    for (int stream = 0; stream < 2; ++stream) hearings.throughTheFace.push_back(hearThroughTheFace(*recognizer, samples));
    return hearings;
}

template <typename Engine, typename... Arguments>
std::function<std::unique_ptr<Engine>()> loadedFrom(const fs::path& folder, Arguments... arguments) {
    return [=] {
        auto engine = std::make_unique<Engine>(arguments...);
        engine->loadModels(folder);
        return engine;
    };
}

TEST(StreamingRecognizers, TheFaceHearsWhatEachEnginesOwnCallsHear) {
    testing::ScratchFolder scratch;
    struct Case {
        const char* engine;
        std::string expectedText;  // what the engine's own calls give on its set
        std::function<Hearings()> hear;
    };
    const auto folder = [&](const char* name) { return scratch.path() / name; };
    const std::vector<Case> cases = {
        {"end of utterance", "Hello world again.",
         [&] {
             const auto shape = geometry(StreamingChunkSize::ms1280);
             mlbundle::writeEouBundles(folder("eou"), {.windowSamples = shape.windowSamples, .shiftSamples = shape.shiftSamples,
                                                       .melFrames = shape.melFrames, .encoderFrames = shape.encoderFrames,
                                                       .preCacheFrames = shape.preCacheFrames});
             return hearEngine<StreamingEouAsrManager>(
                 loadedFrom<StreamingEouAsrManager>(folder("eou"), coreml::MLModelConfiguration{}, StreamingChunkSize::ms1280),
                 [](auto& engine, const Buffer& buffer) { engine.process(buffer); },
                 mlbundle::eouScriptedAudio(mlbundle::eouRecordingScript(), 4 * 16000));
         }},
        {"English Nemotron", "Hello world again.",
         [&] {
             mlbundle::writeNemotronBundles(folder("nemotron"), mlbundle::NemotronBundles::forChunkMs(560));
             return hearEngine<StreamingNemotronAsrManager>(
                 loadedFrom<StreamingNemotronAsrManager>(folder("nemotron")),
                 [](auto& engine, const Buffer& buffer) { engine.processBuffer(buffer); }, mlbundle::nemotronRecording(32000));
         }},
        {"Parakeet Unified at 320 ms", "Hello",
         [&] {
             mlbundle::writeUnifiedBundles(folder("unified"));
             return hearEngine<StreamingUnifiedAsrManager>(
                 loadedFrom<StreamingUnifiedAsrManager>(folder("unified"), std::optional<coreml::MLModelConfiguration>(),
                                                        UnifiedConfig::standard(2, 2), UnifiedEncoderPrecision::int8),
                 [](auto& engine, const Buffer& buffer) {
                     engine.appendAudio(buffer);
                     engine.processBufferedAudio();
                 },
                 mlbundle::unifiedRecording(48000));
         }},
        {"multilingual Nemotron", "Hello world",
         [&] {
             mlbundle::writeNemotronMultilingualBundles(folder("multilingual"),
                                                        {.droppedModels = testing::modelsAllBut({"encoder", "decoder_joint"})});
             // "▁Hello" and "▁world" in 80 ms cells 5 and 17 of the set's tone script (token ids 0 and 1).
             return hearEngine<StreamingNemotronMultilingualAsrManager>(
                 loadedFrom<StreamingNemotronMultilingualAsrManager>(folder("multilingual")),
                 [](auto& engine, const Buffer& buffer) { engine.processBuffer(buffer); },
                 mlbundle::eouScriptedAudio({{5, 0}, {17, 1}}, 17920 * 5 / 2));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        const auto hearings = c.hear();
        EXPECT_EQ(hearings.ownCalls.text, c.expectedText);
        EXPECT_FALSE(hearings.ownCalls.partials.empty());
        for (const auto& heard : hearings.throughTheFace) EXPECT_EQ(heard, hearings.ownCalls);
    }
}

// The sliding-window manager decodes on a thread of its own and takes one stream: its partials
// come per window from the adapter's reader, and the face's text is the manager's.
TEST(StreamingRecognizers, TheSlidingWindowFaceHearsTheManagersWindowsAndText) {
    testing::ScratchFolder scratch;
    const auto models = testing::makeScriptedModelSet(scratch.path(), AsrModelVersion::v3);
    using testing::Slot;
    // Hello world in the first second, again in the third: one window at the end of the input.
    const auto samples = testing::scriptedSamples(
        48000, {{3, Slot::hel}, {4, Slot::lo}, {6, Slot::world}, {30, Slot::again}, {31, Slot::fullStop}});

    const auto ownCalls = [&] {
        SlidingWindowAsrManager manager;
        manager.loadModels(models);
        const auto updates = manager.transcriptionUpdates();
        manager.start(AudioSource::microphone);
        pushInTenths(samples, [&](const auto& buffer) { manager.streamAudio(buffer); });
        Heard heard;
        heard.text = manager.finish();
        manager.cancel();  // ends the update stream
        while (const auto update = updates->next()) heard.partials.push_back(update->text);
        return heard;
    }();
    EXPECT_EQ(ownCalls.text, "Hello world again.");

    SlidingWindowAsrManager manager;
    manager.loadModels(models);
    std::vector<std::string> windows;
    SlidingWindowStreamingRecognizer recognizer(manager, AudioSource::microphone,
                                                [&](const SlidingWindowTranscriptionUpdate& update) { windows.push_back(update.text); });
    const auto heard = hearThroughTheFace(recognizer, samples);
    EXPECT_EQ(heard.text, ownCalls.text);
    EXPECT_EQ(windows, ownCalls.partials);
    // One window: the transcript so far is that window's text.
    EXPECT_EQ(heard.partials, ownCalls.partials);
    EXPECT_THROW(recognizer.start({}), ASRError);

    // What a callback throws on the adapter's thread comes back from finish.
    SlidingWindowAsrManager failing;
    failing.loadModels(models);
    SlidingWindowStreamingRecognizer refusing(failing);
    refusing.start([](const std::string&) { throw std::runtime_error("the listener broke"); });
    pushInTenths(samples, [&](const auto& buffer) { refusing.feed(buffer); });
    try {
        refusing.finish();
        ADD_FAILURE() << "finish kept the callback's failure to itself";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the listener broke");
    }
}

}  // namespace
}  // namespace velomir::streamingfaces
