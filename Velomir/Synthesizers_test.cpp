// The synthesizers through the synthesizers' one face, on the generated sets a test hub serves:
// the face's samples and rate are those of the engine's own call with the options mapped as the
// adapter says (voice, speed, seed, language). The engines left out here are spoken through their
// adapters by their say commands' tests (tools/velomir-dev): Chatterbox, Chatterbox Nano and NeuTTS
// decode for seconds each even on their generated sets.
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/TTS/Lorimel/LorimelSpeechSynthesizer.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsSpeechSynthesizer.hpp"
#include "Velomir/TTS/Ostrel/OstrelSpeechSynthesizer.hpp"
#include "Velomir/TTS/Kokoro/KokoroSpeechSynthesizer.hpp"
#include "Velomir/TTS/Pocket/PocketSpeechSynthesizer.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2SpeechSynthesizer.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3NoisyLatent.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3SpeechSynthesizer.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Audio/AudioWAV.hpp"
#include "tools/mlbundle/GeneratedSets.hpp"
#include "tools/mlbundle/SupertonicBundles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

// A namespace of its own: the folder's other tests share a unity batch with these.
namespace velomir::synthesizerfaces {
namespace {

namespace fs = std::filesystem;

struct Spoken {
    SynthesizedSpeech ownCall;
    SynthesizedSpeech throughTheFace;
};

class SynthesizersThroughTheFace : public testing::ModelHubTest {
protected:
    void serve(const char* set) { mlbundle::findGeneratedSet(set)->write(folder.path() / "hub"); }
    // A 180 Hz tone at 24 kHz, the reference recording a voice is taken from.
    fs::path referenceRecording() const {
        std::vector<float> tone(12000);
        for (std::size_t n = 0; n < tone.size(); ++n)
            tone[n] = 0.4f * float(std::sin(2 * std::numbers::pi * 180.0 * double(n) / 24000.0));
        const auto file = folder.path() / "reference.wav";
        foundation::writeFileAtomically(file, AudioWAV::pcm16Data(tone, 24000, false));
        return file;
    }
};

TEST_F(SynthesizersThroughTheFace, SpeakAsEachEnginesOwnCall) {
    const std::string text = "Hello there.";
    struct Case {
        const char* engine;
        std::function<Spoken()> speak;
    };
    const std::vector<Case> cases = {
        {"Kokoro",
         [&] {
             serve("kokoro");
             KokoroAneManager manager;
             manager.initialize();
             const auto own = manager.synthesizeDetailed(text, std::nullopt, 1.25f);
             SynthesisOptions options;
             options.speed = 1.25f;
             return Spoken{{own.samples, double(own.sampleRate)}, KokoroSpeechSynthesizer(manager).synthesize(text, options)};
         }},
        {"the natural voice (Pocket), drawing nothing at temperature 0",
         [&] {
             serve("pocket");
             PocketTtsManager manager("azelma", PocketTtsLanguage::english, folder.path() / "root", PocketTtsPrecision::fp16,
                                      PocketTtsModelPlacement::gpu);
             manager.initialize();
             const auto own = manager.synthesizeDetailed(text, std::nullopt, true, PocketTtsConstants::chunkTargetTokens, 0);
             PocketSpeechSynthesizer face(manager, {true, PocketTtsConstants::chunkTargetTokens, 0});
             return Spoken{{own.samples, double(PocketTtsConstants::sampleRate)}, face.synthesize(text, {})};
         }},
        {"StyleTTS2",
         [&] {
             serve("styletts2");
             StyleTTS2Manager manager;
             manager.initialize();
             const auto reference = referenceRecording();
             SynthesisOptions options;
             options.seed = 42;
             StyleTTS2SpeechConfig config;
             config.referenceRecording = reference;
             return Spoken{{manager.synthesize(text, reference, 42), double(StyleTTS2Constants::sampleRate)},
                           StyleTTS2SpeechSynthesizer(manager, config).synthesize(text, options)};
         }},
        {"Lorimel",
         [&] {
             serve("lorimel");
             LorimelManager manager;
             manager.initialize();
             SynthesisOptions options;
             options.seed = 7;
             options.speed = 0.8f;
             return Spoken{{manager.synthesize(text, 7, 0.8f), double(LorimelManager::sampleRate())},
                           LorimelSpeechSynthesizer(manager).synthesize(text, options)};
         }},
        {"Ostrel",
         [&] {
             serve("ostrel");
             const auto manager = OstrelManager::make(OstrelVariant::micro);
             SynthesisOptions options;
             options.seed = 3;
             return Spoken{{manager->synthesize(text, 3), double(OstrelManager::sampleRate)},
                           OstrelSpeechSynthesizer(*manager).synthesize(text, options)};
         }},
        {"LuxTTS",
         [&] {
             serve("luxtts");
             LuxTtsManager manager(std::nullopt, LuxTtsManager::defaultVariant());
             manager.initialize();
             const auto prompt = referenceRecording();
             auto own = manager.synthesize(text, prompt, "This is my voice.", 4, LuxTtsConstants::defaultMaxRedraws, 1.1f);
             SynthesisOptions options;
             options.seed = 4;
             options.speed = 1.1f;
             return Spoken{{std::move(own.samples), double(own.sampleRate)},
                           LuxTtsSpeechSynthesizer(manager, {prompt, "This is my voice."}).synthesize(text, options)};
         }},
        {"Supertonic",
         [&] {
             const auto models = folder.path() / "models";
             mlbundle::writeSupertonicBundles(models / "supertonic-3");
             const auto voice = models / "supertonic-3" / "voice_styles" / "F1.json";
             const auto make = [&] {
                 return Supertonic3Manager::create(models, coreml::MLComputeUnits::all, Supertonic3VectorEstimator::defaultOption(),
                                                   seededRandomBits(42));
             };
             auto own = make()->synthesize(text, "en", Supertonic3VoiceStyle::load(voice), 2, 1.0f, 0.3f);
             const auto manager = make();
             SynthesisOptions options;
             options.language = "en";
             return Spoken{{std::move(own.samples), double(manager->store()->config().ae.sampleRate)},
                           Supertonic3SpeechSynthesizer(*manager, {voice, 2, 0.3f}).synthesize(text, options)};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        const auto spoken = c.speak();
        EXPECT_FALSE(spoken.ownCall.samples.empty());
        EXPECT_GT(spoken.ownCall.sampleRate, 0);
        EXPECT_EQ(spoken.throughTheFace, spoken.ownCall);
    }
}

}  // namespace
}  // namespace velomir::synthesizerfaces
