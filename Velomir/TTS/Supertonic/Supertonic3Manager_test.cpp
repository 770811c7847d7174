/*
 * Runs the manager end to end on small generated models whose output can be computed by hand. The
 * generated predictor gives 0.1 s per token, so expected durations follow from counting
 * characters, the language tags included. Seeded random bits make the starting noise repeatable,
 * which lets expectedSpeech() rebuild the samples independently. The remaining tests cover the
 * joining of chunks, the limits of speed and pause, and the errors for bad input or broken model
 * files.
 */
#include "Velomir/TTS/Supertonic/Supertonic3Manager.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3ModelStore.hpp"
#include "tools/mlbundle/SupertonicBundles.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using coreml::MLComputeUnits;
using ::testing::Contains;
using VE = Supertonic3VectorEstimator;

// Shared by manager() and expectedSpeech(); the comparison holds only while both draw from the
// same seed.
constexpr std::uint64_t kSeed = 42;

// The generated set already in the models folder, so nothing here asks the (empty) test hub.
class Supertonic3ManagerTest : public velomir::testing::ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        // The bundles are written before a test creates its manager, since create() loads them at
        // once.
        mlbundle::writeSupertonicBundles(repository());
    }
    fs::path models() const { return folder.path() / "models"; }
    fs::path repository() const { return models() / "supertonic-3"; }
    Supertonic3VoiceStyle voice(int index) const {
        // The index follows this order: 0 is F1, 3 is F4 and 9 is M5. Values outside 0 to 9 would
        // read past the array.
        const char* names[] = {"F1", "F2", "F3", "F4", "F5", "M1", "M2", "M3", "M4", "M5"};
        return Supertonic3VoiceStyle::load(repository() / "voice_styles" / (std::string(names[index]) + ".json"));
    }
    std::unique_ptr<Supertonic3Manager> manager(VE option = VE::defaultOption()) {
        // Each call seeds a new source, so the first chunk of a new manager starts from the noise
        // that expectedSpeech() draws. Later chunks of the same manager don't have that guarantee.
        return Supertonic3Manager::create(models(), MLComputeUnits::all, option, seededRandomBits(kSeed));
    }
    std::vector<std::string> lines() const { return log.messages("Supertonic3Manager"); }
};

// What the generated set speaks for `tokens` tokens after `steps` steps in voice `voice`: the
// seeded latent pulled toward the voice's level, each frame's channel mean times the tone.
std::vector<float> expectedSpeech(int tokens, int steps, int voice) {
    // 18 tokens give 1.8 s.
    const float duration = static_cast<float>(tokens) * 0.1f;
    const auto latent = makeNoisyLatent(std::vector<float>{duration}, 44100, 512, 6, 24, seededRandomBits(kSeed));
    const float level = mlbundle::supertonicVoiceLevel(voice);
    std::vector<float> samples;
    for (std::int64_t frame = 0; frame < latent.latentLength; ++frame) {
        double mean = 0;
        for (std::int64_t channel = 0; channel < latent.channels; ++channel) {
            // The noise is stored channel by channel, so a frame's values lie `latentLength`
            // apart.
            float value = latent.noise[static_cast<std::size_t>(channel * latent.latentLength + frame)];
            // Each step halves the distance to the voice's level: after 3 steps an eighth of the
            // noise is left and seven eighths of the level.
            for (int step = 0; step < steps; ++step) value = value * 0.5f + level * 0.5f;
            mean += value;
        }
        mean /= static_cast<double>(latent.channels);
        // `n` restarts with each frame, so the 220 Hz tone begins again at its peak instead of
        // running on across frames.
        for (std::int64_t n = 0; n < mlbundle::kSupertonicFrameSamples; ++n)
            samples.push_back(static_cast<float>(mean * std::cos(2 * std::numbers::pi * 220 * static_cast<double>(n) / 44100)));
    }
    // Whole frames overshoot the duration; the cut leaves 79,380 samples for 1.8 s.
    samples.resize(static_cast<std::size_t>(duration * 44100.0f));
    return samples;
}

// A failed ASSERT returns from this helper only, so the calling test goes on. The sizes come first
// because the loop indexes both vectors by the length of `got`, and back() needs at least one
// sample.
void expectSpeech(const std::vector<float>& got, const std::vector<float>& expected, float tolerance) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); i += 97) ASSERT_NEAR(got[i], expected[i], tolerance) << i;
    EXPECT_NEAR(got.back(), expected.back(), tolerance);
}

TEST_F(Supertonic3ManagerTest, SpeaksTheSeededLatentDenoisedThroughEveryEstimator) {
    // "<en>Hi there.</en>": 18 tokens, 1.8 s, 26 frames; the buckets widen them to 128.
    const auto bucketed = manager()->synthesize("Hi there", "en", voice(3), 3, 1.0f, 0.3f);
    EXPECT_NEAR(bucketed.duration, 1.8f, 1e-6f);
    expectSpeech(bucketed.samples, expectedSpeech(18, 3, 3), 1e-5f);
    expectSpeech(manager(VE::fp16Dynamic())->synthesize("Hi there", "en", voice(3), 3, 1.0f, 0.3f).samples,
                 expectedSpeech(18, 3, 3), 1e-5f);
    // With 0 steps the denoising loop in expectedSpeech() never runs, so the seeded noise reaches
    // the vocoder unchanged and the voice index has no effect on the expected samples.
    expectSpeech(manager(VE::dynamic(Supertonic3Quantization::int8))->synthesize("Hi there", "en", voice(9), 0, 1.0f, 0).samples,
                 expectedSpeech(18, 0, 9), 1e-5f);
    EXPECT_THAT(lines(), Contains("Supertonic-3 ready (compute units: all)"));
}

TEST_F(Supertonic3ManagerTest, JoinsChunksWithThePause) {
    const auto speaker = manager();
    // The blank lines separate the chunks. "<en>One.</en>" has 13 characters, hence 1.3 s, and
    // "<en>Three.</en>" has 15.
    const auto speech = speaker->synthesize("One.\n\nTwo.\n\nThree.", "en", voice(0), 2, 1.0f, 0.25f);
    // 1.3 s, 1.3 s and 1.5 s of speech, two pauses of 11,025 samples.
    EXPECT_NEAR(speech.duration, 1.3f + 1.3f + 1.5f + 0.5f, 1e-5f);
    // Collects the lengths of runs of exact zeros. This finds the pauses because the tone itself
    // is not expected to hit 0.0f; a single such sample would add a run of 1 and fail the
    // comparison.
    std::vector<std::size_t> zeroRuns;
    std::size_t run = 0;
    for (const float sample : speech.samples) {
        if (sample == 0.0f) ++run;
        else if (run) zeroRuns.push_back(std::exchange(run, 0));
    }
    // A run still open here would mean silence after the last chunk.
    EXPECT_EQ(run, 0u);
    EXPECT_EQ(zeroRuns, (std::vector<std::size_t>{11025, 11025}));
    // 1.3 s is 57,330 samples and 1.5 s is 66,150, so the total is 202,860.
    EXPECT_EQ(speech.samples.size(), 57330u + 57330u + 66150u + 2 * 11025u);

    // One chunk: its samples alone, whatever the pause.
    EXPECT_EQ(speaker->synthesize("Two.", "en", voice(0), 2, 1.0f, 5.0f).samples.size(), 57330u);
    // A pause shorter than a sample adds no sample but still counts in the duration.
    const auto tiny = speaker->synthesize("One.\n\nTwo.", "en", voice(0), 2, 1.0f, 0.00001f);
    EXPECT_EQ(tiny.samples.size(), 2 * 57330u);
    EXPECT_NEAR(tiny.duration, 2.6f + 0.00001f, 1e-6f);
    const auto none = speaker->synthesize("One.\n\nTwo.", "en", voice(0), 2, 1.0f, 0);
    EXPECT_EQ(none.samples.size(), 2 * 57330u);
}

TEST_F(Supertonic3ManagerTest, TheSpeedScalesTheDurations) {
    const auto speaker = manager();
    // 0, a negative speed and NaN all expect the result of speed 0.05, that is 1.2 / 0.05 = 24 s.
    // At the other end, 100 expects 0.05 s, not the 0.012 s of a plain division.
    const struct {
        float speed, duration;
    } rows[] = {{1.0f, 1.2f}, {2.0f, 0.6f}, {0.5f, 2.4f}, {0.0f, 24.0f}, {-3.0f, 24.0f}, {100.0f, 0.05f},
                {std::numeric_limits<float>::quiet_NaN(), 24.0f}};
    for (const auto& row : rows) {
        const auto speech = speaker->synthesize("Hi", "en", voice(0), 0, row.speed, 0);  // "<en>Hi.</en>": 12 tokens
        EXPECT_NEAR(speech.duration, row.duration, 1e-5f) << row.speed;
        // The expected size uses the reported duration, so samples and duration must agree to the
        // sample.
        EXPECT_EQ(speech.samples.size(), static_cast<std::size_t>(speech.duration * 44100.0f)) << row.speed;
    }
}

TEST_F(Supertonic3ManagerTest, ChunksKoreanAndJapaneseShorter) {
    const auto speaker = manager();
    // With " b" the text has 62 characters, which fits the limit of 70 for "en" but not the 57 for
    // "ja". The long word is over 57 by itself and still stays whole: with a full stop and tags it
    // makes 70 tokens, or 7.0 s, and "b." makes 11.
    const std::string text(60, 'a');  // one word of 60 characters, then one more
    const auto english = speaker->synthesize(text + " b", "en", voice(0), 0, 1.0f, 1.0f);
    const auto japanese = speaker->synthesize(text + " b", "ja", voice(0), 0, 1.0f, 1.0f);
    EXPECT_NEAR(english.duration, 7.2f, 1e-4f);               // "<en>a...a b.</en>" whole
    EXPECT_NEAR(japanese.duration, 7.0f + 1.1f + 1.0f, 1e-4f);  // two chunks and a pause
}

TEST_F(Supertonic3ManagerTest, RefusesWhatItCannotSpeak) {
    Supertonic3Manager fresh(models(), MLComputeUnits::cpuOnly, VE::defaultOption(), seededRandomBits(1));
    try {
        fresh.synthesize("Hello", "en", voice(0), 1, 1.0f, 0);
        ADD_FAILURE() << "spoke uninitialized";
    } catch (const Supertonic3Error& error) {
        EXPECT_STREQ(error.what(), "Supertonic3 manager has not been initialized. Call initialize() first.");
    }
    // cleanup() must also work on a manager that holds no store.
    fresh.cleanup();
    EXPECT_FALSE(fresh.isInitialized());
    // The second call has to return early; the count below proves it, as a full run logs the ready
    // line again.
    fresh.initialize();
    fresh.initialize();
    const auto logged = lines();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Supertonic-3 ready (compute units: cpuOnly)"), 1);

    // Turns the outcome into text: the message of a Supertonic3Error, an argument error marked
    // "invalid: ", or "(spoke)" on success. An exception of another type escapes and fails the
    // test.
    const auto code = [&](const std::string& text, const std::string& language, float pause, int steps = 1,
                          const Supertonic3VoiceStyle* style = nullptr) -> std::string {
        try {
            fresh.synthesize(text, language, style ? *style : voice(0), steps, 1.0f, pause);
        } catch (const Supertonic3Error& error) {
            return error.what();
        } catch (const std::invalid_argument& error) {
            return std::string("invalid: ") + error.what();
        }
        return "(spoke)";
    };
    EXPECT_EQ(code(" \n\t ", "en", 0), "Supertonic3 received empty text after normalization.");
    // rfind() from position 0 tests for a prefix, so the rest of the language list may change.
    // "KO" is refused although "ko" is supported: codes are case-sensitive.
    EXPECT_EQ(code("Hello", "KO", 0).rfind("Supertonic3 unsupported language 'KO'. Available: en, ko, ja,", 0), 0u);
    // The pause is checked before any chunk is spoken, so before the language.
    for (const float pause : {-0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e9f})
        EXPECT_EQ(code("Hello", "KO", pause).rfind("invalid: Supertonic3 pause of ", 0), 0u) << pause;
    EXPECT_EQ(code("Hello", "en", 0, -1), "Supertonic3 vector_estimator inference failed: negative step count -1");
    auto shortStyle = voice(0);
    // The shape still promises 1 × 50 × 256 = 12,800 values, and only 100 are left.
    shortStyle.ttlValues.resize(100);
    EXPECT_EQ(code("Hello", "en", 0, 1, &shortStyle),
              "Supertonic3 tensor tensor shape mismatch: expected [1, 50, 256], got len=100 (Supertonic3 makeFloat32 "
              "tensor shape mismatch: expected 12800 (shape [1, 50, 256]), got 100)");
    // Speed 0 divides by 0.05: "<en>Hello, ...</en>" of 80 tokens lasts 160 s, past the largest bucket.
    try {
        // 70 characters just fit one chunk. The added full stop and nine tag characters make 80
        // tokens, or 8 s at normal speed, and 8 / 0.05 = 160.
        fresh.synthesize(std::string(70, 'x'), "en", voice(0), 1, 0.0f, 0);
        ADD_FAILURE() << "spoke past the largest bucket";
    } catch (const Supertonic3Error& error) {
        EXPECT_STREQ(error.what(), "Supertonic3 vector_estimator inference failed: latent length 2297 exceeds largest "
                                   "ANE bucket 512; use a dynamic VectorEstimator");
    }

    // After cleanup() the manager must answer as if it had never been initialized.
    fresh.cleanup();
    EXPECT_EQ(code("Hello", "en", 0), "Supertonic3 manager has not been initialized. Call initialize() first.");
}

TEST_F(Supertonic3ManagerTest, AMissingOutputNamesItsStage) {
    const struct {
        const char* output;
        const char* message;
    } rows[] = {
        {"duration", "Supertonic3 duration_predictor inference failed: missing 'duration' output"},
        {"text_emb", "Supertonic3 text_encoder inference failed: missing 'text_emb' output"},
        {"denoised_latent", "Supertonic3 vector_estimator inference failed: missing 'denoised_latent' output"},
        {"wav", "Supertonic3 vocoder inference failed: missing 'wav' output"},
    };
    for (const auto& row : rows) {
        // Removes the intact set that SetUp() or the previous row left, so that the renamed output
        // is the one loaded.
        fs::remove_all(repository());
        mlbundle::writeSupertonicBundles(repository(), {.renamedOutput = row.output});
        try {
            // Each row needs a new manager, because models already loaded would not notice the
            // replaced files. One step makes the vector estimator run.
            manager()->synthesize("Hello", "en", voice(0), 1, 1.0f, 0);
            ADD_FAILURE() << row.output;
        } catch (const Supertonic3Error& error) {
            EXPECT_STREQ(error.what(), row.message);
        }
    }
}

TEST_F(Supertonic3ManagerTest, ABrokenIndexerLeavesTheManagerUninitialized) {
    // Valid JSON of the wrong kind: an object where the table must be an array. The models
    // themselves load, so the failure comes late in initialize().
    foundation::writeFileAtomically(repository() / "unicode_indexer.json", "{\"a\": 1}");
    Supertonic3Manager broken(models(), MLComputeUnits::all, VE::defaultOption());
    try {
        broken.initialize();
        ADD_FAILURE() << "initialized";
    } catch (const Supertonic3Error& error) {
        EXPECT_STREQ(error.what(), "Supertonic3 unicode_indexer.json load failed: not a JSON array");
    }
    EXPECT_FALSE(broken.isInitialized());
    // The store had loaded by then but was still a local of initialize(), so it must not be
    // visible here.
    EXPECT_EQ(broken.store(), nullptr);
}

TEST_F(Supertonic3ManagerTest, TheConfigurationsRateSetsThePauseAndTheCutAndBothDialectsSpeak) {
    fs::remove_all(repository());
    // The rate now differs from the 44,100 default, so a default used for the pause or the cut
    // would change the sizes below.
    mlbundle::writeSupertonicBundles(repository(), {.opset = "ios18", .sampleRate = 24000});
    const auto speech = manager()->synthesize("One.\n\nTwo.", "en", voice(2), 2, 1.0f, 0.25f);
    // 1.3 s at 24,000 is 31,200 samples (the vocoder's 11 frames give more); the pause 6,000.
    EXPECT_EQ(speech.samples.size(), 2 * 31200u + 6000u);
    // Samples 31,200 to 37,199 are the pause; checking both ends and the sample after them fixes
    // its position, not just its length.
    EXPECT_EQ(speech.samples[31200], 0.0f);
    EXPECT_EQ(speech.samples[31200 + 5999], 0.0f);
    EXPECT_NE(speech.samples[31200 + 6000], 0.0f);
}

}  // namespace
}  // namespace velomir
