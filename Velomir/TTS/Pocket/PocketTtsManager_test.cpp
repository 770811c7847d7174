// The manager on the generated pack served by the test hub: whole-text synthesis to a file, the
// session factory's voice prefill, and voices cloned with the generated encoder.
#include "Velomir/TTS/Pocket/PocketTtsManager.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Audio/AudioWAV.hpp"
#include "Velomir/Foundation/Audio/AudioPostProcessor.hpp"
#include "Velomir/Foundation/testdata/HostileFiles.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSession.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSessionFactory.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSynthesis.hpp"
#include "Velomir/TTS/Pocket/PocketTtsVoiceCloner.hpp"
#include "Velomir/TTS/Pocket/testdata/ErrorText.hpp"
#include "Velomir/TTS/Pocket/testdata/PocketPackHub.hpp"

#include <gmock/gmock.h>

#include <regex>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using testing::failure;

// Builds managers on the fixture's own models directory, with "azelma" as the default voice that a
// nullopt voice resolves to. The placement is the one setting that tests vary.
class PocketTtsManagerTest : public testing::PocketPackHubTest {
protected:
    PocketTtsManager manager(PocketTtsModelPlacement placement = PocketTtsModelPlacement::gpu) {
        return {"azelma", PocketTtsLanguage::english, root(), PocketTtsPrecision::fp16, placement};
    }
    // A ramp that repeats after 97 samples, from 0 up to 96/97. Since 97 doesn't divide the frame
    // length of 1920, neighbouring frames start with different values, and a test can tell them
    // apart.
    static std::vector<float> tone(std::size_t count) {
        std::vector<float> samples(count);
        for (std::size_t index = 0; index < count; ++index) samples[index] = static_cast<float>(index % 97) / 97.0f;
        return samples;
    }
    static std::size_t frameCount(const std::vector<float>& samples) { return samples.size() / 1920; }
};

TEST_F(PocketTtsManagerTest, SynthesizingToAFileNeedsInitializeAndWritesTheWholeWavOnlyThen) {
    auto voice = manager();
    const fs::path out = folder.path() / "out.wav";
    // The old content is the witness: it must survive the call that fails before initialize.
    foundation::writeFileAtomically(out, std::string_view("kept"));
    EXPECT_EQ(failure<PocketTTSError>([&] { voice.synthesizeToFile("Hello there.", out, std::nullopt, true, 50, 0.7f); }),
              "Model PocketTTS model not initialized not found");
    EXPECT_EQ(foundation::readFileText(out), "kept");

    voice.initialize();
    voice.synthesizeToFile("Hello there.", out, std::nullopt, true, 50, 0.7f);
    const auto synthesizer = log.messages("PocketTtsSynthesizer");
    std::smatch generated;
    const auto line = std::find_if(synthesizer.begin(), synthesizer.end(), [&](const std::string& text) {
        // The smatch points into the matched string, so the lambda takes the log line by
        // reference; a copy would be gone before the count is read.
        return std::regex_match(text, generated, std::regex(R"(Generated (\d+) frames in \d+\.\d\ds)"));
    });
    ASSERT_NE(line, synthesizer.end());
    std::regex_match(*line, generated, std::regex(R"(Generated (\d+) frames in \d+\.\d\ds)"));
    const auto frames = std::stoul(generated[1]);
    EXPECT_GT(frames, 0u);
    // A 44-byte WAV header, then 1920 two-byte samples per frame: 10 frames would make 44 + 38400
    // = 38444 bytes.
    EXPECT_EQ(fs::file_size(out), 44 + 2 * 1920 * frames);
    EXPECT_TRUE(std::any_of(synthesizer.begin(), synthesizer.end(), [](const std::string& text) {
        return std::regex_match(text, std::regex(R"(Audio duration: \d+\.\d\ds)"));
    }));
    EXPECT_THAT(log.messages("PocketTtsManager"), Contains("Saved synthesized audio to: out.wav"));

    // The store still holds its models after cleanup, so this failure comes from the manager's
    // flag alone.
    voice.cleanup();
    EXPECT_EQ(failure<PocketTTSError>([&] { voice.makeSession(std::nullopt, 1, 0.7f); }),
              "Model PocketTTS model not initialized not found");
}

TEST_F(PocketTtsManagerTest, TheOutputFilterOnlyHighPassesTwoSamplesAndShelvesLongerOnes) {
    // The filter works in place, so the reference copy is taken before either call changes the
    // samples.
    std::vector<float> two{0.5f, -0.25f}, expected = two;
    AudioPostProcessor::highPass(expected, 24000, 80);
    PocketTtsSynthesizer::applyOutputFilter(two);
    EXPECT_EQ(two, expected);
    std::vector<float> three{0.5f, -0.25f, 0.75f}, highPassed = three;
    AudioPostProcessor::highPass(highPassed, 24000, 80);
    PocketTtsSynthesizer::applyOutputFilter(three);
    // Three samples are the shortest input on which the second filter stage shows.
    EXPECT_NE(three, highPassed);
    // The first sample has no earlier samples to draw on, so the second stage can only scale it,
    // and one ratio is enough to check it.
    EXPECT_FLOAT_EQ(three[0], 0.84139514f * highPassed[0]);
}

// The first call goes to the synthesizer directly, with no ModelStoreBinding alive; the second
// goes through the manager, which makes one.
TEST_F(PocketTtsManagerTest, AStreamingSynthesisOutsideABindingFailsAndInsideCarriesNoUtteranceIndex) {
    EXPECT_EQ(failure<PocketTTSError>([] { PocketTtsSynthesizer::synthesizeStreaming("Hi.", "azelma", {}); }),
              "Processing failed: PocketTtsSynthesizer requires a model store context.");
    auto voice = manager();
    voice.initialize();
    auto frames = voice.synthesizeStreaming("Hello there. Again and again.", std::nullopt, 50, 0.7f);
    int count = 0;
    // The frames are pulled after synthesizeStreaming has returned, so this also shows that the
    // stream outlives the manager's binding.
    while (auto frame = frames.next()) {
        EXPECT_FALSE(frame->utteranceIndex);
        ++count;
    }
    // Without this check an empty stream would pass, because the loop's expectation would never
    // run.
    EXPECT_GT(count, 0);
}

TEST_F(PocketTtsManagerTest, OnTheStatefulPlacementTheWholeTextIsOnePieceOfASession) {
    auto voice = manager(PocketTtsModelPlacement::aneState);
    voice.initialize();
    auto frames = voice.synthesizeStreaming("Hello there.", std::nullopt, 50, 0.7f);
    int count = 0;
    while (auto frame = frames.next()) {
        // An unset index doesn't compare equal to 0, so this also requires that the index is
        // present.
        EXPECT_EQ(frame->utteranceIndex, 0);
        ++count;
    }
    EXPECT_GT(count, 0);
    EXPECT_THAT(log.messages("PocketTtsSession"), Contains("Session state voice snapshot ready at position 4"));
}

TEST_F(PocketTtsManagerTest, TheSessionStartsAfterTheVoicePrefillWithTheRoomItLeavesForText) {
    auto voice = manager();
    voice.initialize();
    auto session = voice.makeSession(std::nullopt, 42, 0.7f);
    EXPECT_THAT(log.messages("PocketTtsSynthesizer"), Contains("Session voice prefill at position 4"));
    EXPECT_EQ(session->voiceCachePosition(), 4);
    // The voice takes 4 positions and the text may take 507, together 511, one less than the 512
    // in the cache shape that PocketTtsLayerKeys looks for.
    EXPECT_EQ(session->maxTokensPerChunk(), 507);
}

TEST_F(PocketTtsManagerTest, AClonedVoiceTakesTheFramesThatCoverItsAudioAndSpeaksAfterItsPrefill) {
    auto voice = manager();
    // One sample under the minimum of 24000. The length of 23999 / 24000 s rounds to 1.0 in the
    // message, so both figures read the same. No initialize has run yet, as cloning doesn't need
    // it.
    EXPECT_EQ(failure<PocketTTSError>([&] { voice.cloneVoiceFromSamples(tone(23999)); }),
              "Processing failed: Audio too short for voice cloning: 1.0s (minimum 1.0s required)");
    const auto clone = voice.cloneVoiceFromSamples(tone(24000));
    // A partly filled last frame counts as a whole one: 24000 / 1920 = 12.5 gives 13, and 30000 /
    // 1920 = 15.625 gives 16 below.
    EXPECT_EQ(clone.promptLength, 13);
    EXPECT_EQ(clone.audioPrompt.size(), 13u * 1024);
    // The generated encoder passes a frame's first sample through as its first value. Here that is
    // 1920 % 97 = 77, so 77/97, while frame 0 starts with 0; swapped frames would show.
    EXPECT_EQ(clone.audioPrompt[1024], tone(24000)[1920]);  // frame 1 starts at sample 1920
    EXPECT_EQ(voice.cloneVoiceFromSamples(tone(30000)).promptLength, 16);

    const fs::path file = folder.path() / "clone.f32";
    voice.saveVoice(clone, file);
    // 13 frames of 1024 floats at 4 bytes each are 53248 bytes, which is exactly the 52 KB of the
    // log line.
    EXPECT_EQ(fs::file_size(file), 53248u);
    EXPECT_THAT(log.messages("PocketTtsVoiceCloner"), Contains("Saved voice to clone.f32 (52 KB)"));
    const auto loaded = voice.loadVoice(file);
    // Exact equality is right here, because the floats are stored as raw bytes and not as rounded
    // text.
    EXPECT_EQ(loaded.audioPrompt, clone.audioPrompt);
    EXPECT_EQ(loaded.promptLength, 13);

    voice.initialize();
    auto session = voice.makeSessionWithVoiceData(loaded, 7, 0.7f);
    // The position is one more than the 13 frames of the prompt.
    EXPECT_THAT(log.messages("PocketTtsSynthesizer"), Contains("Session voice prefill at position 14"));
    session->send("Hello there.");
    // Ends the input before the loop below drains the frames, which runs until next() yields
    // nothing.
    session->finishInput();
    std::size_t frames = 0;
    while (session->frames().next()) ++frames;
    EXPECT_GT(frames, 0u);
}

TEST_F(PocketTtsManagerTest, VoiceFilesMustHoldWholeFramesAndNoMoreThanAHundredTwentyFive) {
    // The fill byte comes last so that most rows can leave it out and get a file of zeros, which
    // reads as valid floats.
    struct Case {
        std::size_t bytes;
        std::string expected;  // the error, or "frames <n>"
        char fill = '\0';
    };
    // Folds success and both error types into one string, so a single comparison covers each row.
    // A file error must name the very file under test to count as "unread"; otherwise its own text
    // is returned and the comparison fails.
    const auto outcomeOf = [](const fs::path& file) -> std::string {
        try {
            return "frames " + std::to_string(PocketTtsVoiceCloner::loadVoice(file).promptLength);
        } catch (const PocketTTSError& error) {
            return error.what();
        } catch (const foundation::Error& error) {
            return error.filePath() == file ? "unread" : error.what();
        }
    };
    // Sizes are counted in whole floats: 4097 bytes hold 1024 and the odd byte is ignored, while
    // 4100 hold 1025 and don't fill frames. Zero bytes are refused although 0 divides evenly. 126
    // frames are one over the limit, and four 0xFF bytes read as a float are not a number.
    for (const auto& [bytes, expected, fill] : std::vector<Case>{
             {4097, "frames 1"},
             {4100, "Processing failed: Invalid voice file size: 4100 bytes (not divisible by embedding dim 1024)"},
             {0, "Processing failed: Invalid voice file size: 0 bytes (not divisible by embedding dim 1024)"},
             {126 * 4096, "Processing failed: Voice file too large: 126 frames (max 125)"},
             {4096, "Processing failed: Voice file holds a value that is not a finite number", '\xFF'}}) {
        // The byte count differs in each row, so it gives each case a file of its own and also
        // labels a failure.
        const fs::path file = folder.path() / ("voice-" + std::to_string(bytes));
        foundation::writeFileAtomically(file, std::string(bytes, fill));
        EXPECT_EQ(outcomeOf(file), expected) << bytes;
    }
    // A huge file (sparse, past the largest voice) is told by its size before it is read.
    for (const auto& hostile : testing::hostileFiles(folder.path() / "hostile", "voice.f32", 125 * 4096 + 3))
        EXPECT_EQ(outcomeOf(hostile.path), hostile.kind == "huge" ? "Processing failed: Invalid voice file size: 512004 "
                                                                    "bytes (not divisible by embedding dim 1024)"
                                                                  : "unread")
            << hostile.kind;
}

}  // namespace
}  // namespace velomir
