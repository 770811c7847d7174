// The recognizer on the generated end-of-utterance sets (tools/mlbundle's EouBundles), as
// compiled bundles read by the interpreter: the scripted recording's words, times and end.
#include "Velomir/ASR/Streaming/StreamingEouAsrManager.hpp"

#include "Velomir/ASR/Streaming/RnntDecoder.hpp"
#include "Velomir/ASR/Streaming/StreamingEouModels.hpp"
#include "Velomir/ASR/Streaming/testdata/MicrophoneBuffers.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "tools/mlbundle/EouBundles.hpp"
#include "Velomir/Foundation/testdata/ScratchFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <unistd.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;

using testing::ScratchFolder;

// Sets or clears the fused-decoder variable for one scope and puts the old state back at its end.
// The variable is read while models load, so the switch must be created before loadModels.
class FusedSwitch {
public:
    explicit FusedSwitch(const char* value) {
        // The old value is copied into a string because the setenv or unsetenv that follows may
        // invalidate the pointer from getenv.
        if (const char* old = std::getenv("ORVEL_EOU_FUSED")) saved_ = old;
        value ? ::setenv("ORVEL_EOU_FUSED", value, 1) : ::unsetenv("ORVEL_EOU_FUSED");
    }
    ~FusedSwitch() { saved_ ? ::setenv("ORVEL_EOU_FUSED", saved_->c_str(), 1) : ::unsetenv("ORVEL_EOU_FUSED"); }

private:
    // Empty when the variable was not set at all, which the destructor restores by unsetting it; a
    // variable set to empty text is kept apart from that.
    std::optional<std::string> saved_;
};

// Writes a bundle set whose window, shift and frame counts come from the same geometry as the
// chunk size under test, so a manager of that size can load it. Returns the folder so the call can
// sit inside loadModels.
fs::path writeSet(const fs::path& folder, StreamingChunkSize size, bool fused = true, std::string opset = "ios17") {
    const auto shape = geometry(size);
    mlbundle::writeEouBundles(folder, {.windowSamples = shape.windowSamples, .shiftSamples = shape.shiftSamples,
                                       .melFrames = shape.melFrames, .encoderFrames = shape.encoderFrames,
                                       .preCacheFrames = shape.preCacheFrames, .opset = opset, .fused = fused});
    return folder;
}

// The default of 4 s gives 64000 samples. The last token falls at 720 ms, and the rest leaves room
// for the debounce even at the largest chunk size, which confirms only at 3840 ms.
std::vector<float> recording(double seconds = 4) {
    return mlbundle::eouScriptedAudio(mlbundle::eouRecordingScript(), std::size_t(seconds * 16000));
}

// Pushes the samples in 100 ms buffers, as a microphone does.
void stream(StreamingEouAsrManager& manager, const std::vector<float>& samples) {
    testing::pushInTenths(samples, [&](const avfoundation::AVAudioPCMBuffer& buffer) { manager.process(buffer); });
}

TEST(StreamingEouGeneratedSetTest, EveryChunkSizeHearsTheWordsTheirTimesAndTheEnd) {
    struct Case {
        StreamingChunkSize size;
        const char* confirmation;
        std::vector<std::string> partials;  // a chunk's words arrive together
    };
    // Chunk numbers start at 0, so the confirmed times are (32 + 1) × 80, (8 + 1) × 320 and (2 +
    // 1) × 1280 ms. The partials follow the token times: at ms320, 160 and 240 fall in the first
    // chunk, 400 in the second, 640 and 720 in the third, which gives three texts.
    const std::vector<Case> cases = {
        {StreamingChunkSize::ms160, "EOU confirmed at chunk 32 (2640ms)",
         {"Hel", "Hello", "Hello world", "Hello world again", "Hello world again."}},
        {StreamingChunkSize::ms320, "EOU confirmed at chunk 8 (2880ms)", {"Hello", "Hello world", "Hello world again."}},
        {StreamingChunkSize::ms1280, "EOU confirmed at chunk 2 (3840ms)", {"Hello world again."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.size)));
        ScratchFolder scratch;
        LogCapture log("StreamingEOU");
        // Clears a value inherited from the environment, so the case runs the separate decoder and
        // joint wherever the test is started.
        FusedSwitch off(nullptr);
        StreamingEouAsrManager manager(coreml::MLModelConfiguration{}, c.size);
        manager.loadModels(writeSet(scratch.path(), c.size));
        std::vector<std::string> partials, ends;
        manager.setPartialCallback([&](const std::string& text) { partials.push_back(text); });
        manager.setEouCallback([&](const std::string& text) { ends.push_back(text); });
        stream(manager, recording());
        EXPECT_EQ(partials, c.partials);
        EXPECT_EQ(ends, (std::vector<std::string>{"Hello world again."}));
        // The times are the same for each size because they count encoder frames from the stream's
        // start, not the moment a chunk was processed.
        EXPECT_EQ(manager.tokenTimestampsMs(), (std::vector<std::int64_t>{160, 240, 400, 640, 720}));
        EXPECT_EQ(manager.rawTokenStrings(), (std::vector<std::string>{"\u2581Hel", "lo", "\u2581world", "\u2581again", "."}));
        const auto lines = log.messages();
        // A count of exactly 1 also shows that the chunks after the confirmation do not report the
        // end again.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(c.confirmation)), 1);
        // Finishing returns the whole transcript, including the text already sent through the
        // callbacks.
        EXPECT_EQ(manager.finish(), "Hello world again.");
    }
}

TEST(StreamingEouGeneratedSetTest, TheFusedDecoderIsUsedOnlyWhenSwitchedOnExactly) {
    struct Case {
        const char* value;
        bool fusedFile;
        const char* line;  // what loading says about the fused model, if anything
    };
    // Only the exact text "1" switches the fused model on. With "1" but no file, loading warns and
    // uses the separate models; "true", "01" and an unset variable say nothing, even though the
    // file is there.
    const std::vector<Case> cases = {
        {"1", true, "ORVEL_EOU_FUSED=1: using fused decoder+joint_decision (1 dispatch per RNNT step)"},
        {"1", false, "ORVEL_EOU_FUSED=1 set but decoder_joint_decision_fused.mlmodelc not found in <D>; using reference decoder+joint path"},
        {"true", true, nullptr},
        {"01", true, nullptr},
        {nullptr, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "unset") + (c.fusedFile ? " with" : " without") + " the file");
        ScratchFolder scratch;
        LogCapture log("StreamingEOU");
        FusedSwitch on(c.value);
        const auto folder = writeSet(scratch.path(), StreamingChunkSize::ms320, c.fusedFile);
        StreamingEouAsrManager manager(coreml::MLModelConfiguration{}, StreamingChunkSize::ms320);
        manager.loadModels(folder);
        stream(manager, recording(2));
        // The transcript must be the same on both decoding paths, so this check does not depend on
        // the case.
        EXPECT_EQ(manager.finish(), "Hello world again.");
        std::vector<std::string> said;
        for (const auto& line : log.messages())
            if (line.starts_with("ORVEL_EOU_FUSED")) said.push_back(line);
        std::string expected = c.line ? c.line : "";
        // The scratch folder is known only at run time, so the expected warning carries <D> until
        // the path is filled in here.
        if (auto at = expected.find("<D>"); at != std::string::npos) expected.replace(at, 3, folder.string());
        EXPECT_EQ(said, c.line ? std::vector<std::string>{expected} : std::vector<std::string>{});
        EXPECT_EQ(log.messages()[1], "Loading CoreML models from " + folder.string() + "...");
        // A line about the fused model comes between the loading and success messages, which moves
        // the success message from index 2 to 3.
        EXPECT_EQ(log.messages()[2 + (c.line ? 1 : 0)], "Models loaded successfully.");
    }
}

TEST(StreamingEouGeneratedSetTest, TheNewerProgramDialectDecodesTheSame) {
    ScratchFolder scratch;
    FusedSwitch on("1");
    StreamingEouAsrManager manager(coreml::MLModelConfiguration{}, StreamingChunkSize::ms1280);
    manager.loadModels(writeSet(scratch.path(), StreamingChunkSize::ms1280, true, "ios18"));
    stream(manager, recording());
    // The same end time and text as the ms1280 case of the first test, here with the other opset
    // and with the fused decoder switched on.
    EXPECT_EQ(manager.eouTimestampsMs(), (std::vector<std::int64_t>{3840}));
    EXPECT_EQ(manager.finish(), "Hello world again.");
}

// Loading again replaces the decoder, the caches and the buffered audio, while the token lists
// stay, so the transcript runs on across the two loads.
TEST(StreamingEouGeneratedSetTest, ASecondLoadStartsTheDecoderAndCachesAfreshButKeepsTheTokens) {
    ScratchFolder scratch;
    FusedSwitch off(nullptr);
    const auto folder = writeSet(scratch.path(), StreamingChunkSize::ms160);
    StreamingEouAsrManager manager(coreml::MLModelConfiguration{}, StreamingChunkSize::ms160);
    manager.loadModels(folder);
    // 0.4 s is 6400 samples: one window of 2560 and three shifts of 1280. The four chunks cover
    // 320 ms, so "world" at 400 ms is not reached.
    auto samples = recording(0.4);  // "Hel" and "lo"
    stream(manager, samples);
    EXPECT_EQ(manager.currentTranscript(), "Hello");
    manager.loadModels(folder);
    EXPECT_EQ(manager.currentTranscript(), "Hello");
    // "lo" again: a decoder still holding "lo" as its last token would hold it back.
    stream(manager, mlbundle::eouScriptedAudio({{1, 1}}, 2560 + 1280));
    // The new "lo" is appended to the kept "Hello" without a space, because the token has no
    // word-start mark.
    EXPECT_EQ(manager.currentTranscript(), "Hellolo");
}

// The last constructor argument turns feature keeping on; without it the chunks would add nothing
// to the buffer that is dumped.
TEST(StreamingEouGeneratedSetTest, DumpsTheFeaturesOfEveryChunkSinceTheReset) {
    ScratchFolder scratch;
    LogCapture log("StreamingEOU");
    const auto folder = writeSet(scratch.path() / "set", StreamingChunkSize::ms160);
    StreamingEouAsrManager manager(coreml::MLModelConfiguration{}, StreamingChunkSize::ms160, 1280, true);
    manager.loadModels(folder);
    // One window and two further shifts make three chunks. Each gives 128 bands × 17 frames = 2176
    // values, and 3 × 2176 = 6528; silence is enough because only the features matter.
    stream(manager, std::vector<float>(2560 + 2 * 1280, 0.0f));
    const auto file = scratch.path() / "features.json";
    manager.dumpFeatures(file);
    const auto document = nlohmann::json::parse(foundation::readFileText(file));
    EXPECT_EQ(document["count"], 6528);
    EXPECT_EQ(document["mel_features"].size(), 6528u);
    EXPECT_EQ(log.messages().back(), "Dumped 6528 features to " + file.string());
    manager.reset();
    // The second dump replaces the same file, so a count of 0 shows that reset emptied the buffer
    // and that an empty dump is still valid JSON.
    manager.dumpFeatures(file);
    EXPECT_EQ(nlohmann::json::parse(foundation::readFileText(file))["count"], 0);
}

TEST(StreamingEouGeneratedSetTest, AConfigurationGivenToTheHubLoadIsKeptWhenTheLoadFails) {
    ScratchFolder scratch;
    // Offline mode is shared by the whole process, so its value is saved here and put back before
    // the last check.
    const bool wasOffline = ModelHub::offlineMode();
    ModelHub::setOfflineMode(true);
    StreamingEouAsrManager manager(coreml::MLModelConfiguration{}, StreamingChunkSize::ms1280);
    coreml::MLModelConfiguration cpu;
    cpu.computeUnits = coreml::MLComputeUnits::cpuOnly;
    // The scratch folder holds no models and downloads are off, so the load has to fail. The
    // EXPECT form carries on after a failure, so offline mode is restored either way.
    EXPECT_ANY_THROW(manager.loadModels(scratch.path(), cpu, {}));
    ModelHub::setOfflineMode(wasOffline);
    // The configuration is stored before the hub is asked for anything, which is why it outlives
    // the failed load.
    EXPECT_EQ(manager.configuration(), cpu);
}

}  // namespace
}  // namespace velomir
