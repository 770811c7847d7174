// The synthesizers made by the synthesizers' factory, on the generated sets a test hub serves:
// the face's samples and rate are those of the engine's own call with the options mapped as the
// adapter says (voice, speed, seed, language). The engines left out of the first table are
// spoken through the factory by their say commands' tests (tools/velomir-dev): Chatterbox,
// Chatterbox Nano and NeuTTS decode for seconds each even on their generated sets. Every engine
// the factory names streams a session of three pieces.
#include "Velomir/Engines/SpeechSynthesizers.hpp"
#include "Velomir/Engines/UnknownEngineError.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/TTS/Lorimel/LorimelManager.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsManager.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsPrompt.hpp"
#include "Velomir/TTS/Ostrel/OstrelManager.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneManager.hpp"
#include "Velomir/TTS/Pocket/PocketTtsManager.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2Manager.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Manager.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3NoisyLatent.hpp"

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

// The same text spoken twice: once by calling the engine's manager directly, once through the
// factory's synthesizer. The two are compared whole, samples and rate together.
struct Spoken {
    SynthesizedSpeech ownCall;
    SynthesizedSpeech throughTheFace;
};

class SynthesizersThroughTheFace : public testing::ModelHubTest {
protected:
    // Writes the named set to the hub folder inside the test's own folder. The name must be one of
    // the generated sets, because the lookup's result is dereferenced at once.
    void serve(const char* set) { mlbundle::findGeneratedSet(set)->write(folder.path() / "hub"); }
    // A 180 Hz tone at 24 kHz, the reference recording a voice is taken from.
    fs::path referenceRecording() const {
        // 12000 samples at 24000 a second are half a second, in which a 180 Hz tone makes 90 full
        // periods.
        std::vector<float> tone(12000);
        for (std::size_t n = 0; n < tone.size(); ++n)
            tone[n] = 0.4f * float(std::sin(2 * std::numbers::pi * 180.0 * double(n) / 24000.0));
        const auto file = folder.path() / "reference.wav";
        // The rate given to the file must stay the 24000 used in the formula above, or the tone
        // would play at another pitch. A second call in the same test writes the same content to
        // the same path.
        foundation::writeFileAtomically(file, AudioWAV::pcm16Data(tone, 24000, false));
        return file;
    }
};

// Equality can be exact because both calls get the same files, the same settings and, where the
// engine draws random numbers, the same seed. A setting the adapter dropped or passed on wrongly
// should change the samples.
TEST_F(SynthesizersThroughTheFace, SpeakAsEachEnginesOwnCall) {
    const std::string text = "Hello there.";
    // The work sits in a callable so that files are written and models loaded only when the loop
    // reaches the row, under that engine's trace. The lambdas capture the test's locals by
    // reference and must not outlive it.
    struct Case {
        const char* engine;
        std::function<Spoken()> speak;
    };
    const std::vector<Case> cases = {
        {"Kokoro",
         [&] {
             // The set has to be in place before the manager initializes, since that is when the
             // engine needs its files. The other served engines keep the same order.
             serve("kokoro");
             KokoroAneManager manager;
             manager.initialize();
             // A speed other than 1 is used on purpose in both calls: if the adapter ignored
             // options.speed, the two results would differ.
             const auto own = manager.synthesizeDetailed(text, std::nullopt, 1.25f);
             SynthesisOptions options;
             options.speed = 1.25f;
             return Spoken{{own.samples, double(own.sampleRate)}, makeSpeechSynthesizer("kokoro", {})->synthesize(text, options)};
         }},
        {"the natural voice (Pocket), drawing nothing at temperature 0",
         [&] {
             serve("pocket");
             // Here the voice is given to the manager at construction, while the face gets it per
             // call through options.voice. Both use the same root folder for their models.
             PocketTtsManager manager("azelma", PocketTtsLanguage::english, folder.path() / "root", PocketTtsPrecision::fp16,
                                      PocketTtsModelPlacement::gpu);
             manager.initialize();
             const auto own = manager.synthesizeDetailed(text, std::nullopt, true, PocketTtsConstants::chunkTargetTokens, 0);
             SpeechSynthesizerConfig config;
             config.modelsDirectory = folder.path() / "root";
             // These are the values the direct call was given: post-processing on,
             // chunkTargetTokens per chunk and temperature 0. At that temperature no seed is
             // needed for the two calls to agree.
             config.pocket = {true, PocketTtsConstants::chunkTargetTokens, 0};
             SynthesisOptions options;
             options.voice = "azelma";
             return Spoken{{own.samples, double(PocketTtsConstants::sampleRate)},
                           makeSpeechSynthesizer("pocket", config)->synthesize(text, options)};
         }},
        {"StyleTTS2",
         [&] {
             serve("styletts2");
             StyleTTS2Manager manager;
             manager.initialize();
             const auto reference = referenceRecording();
             SynthesisOptions options;
             options.seed = 42;
             SpeechSynthesizerConfig config;
             // The recording goes into the config, as the face's synthesize() takes only the text
             // and the options. The direct call takes the same path as an argument.
             config.styleTts2.referenceRecording = reference;
             return Spoken{{manager.synthesize(text, reference, 42), double(StyleTTS2Constants::sampleRate)},
                           makeSpeechSynthesizer("styletts2", config)->synthesize(text, options)};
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
                           makeSpeechSynthesizer("lorimel", {})->synthesize(text, options)};
         }},
        {"Ostrel",
         [&] {
             serve("ostrel");
             // This manager comes ready from make(), so unlike its neighbours it has no separate
             // initialize() step.
             const auto manager = OstrelManager::make(OstrelVariant::micro);
             SynthesisOptions options;
             options.seed = 3;
             return Spoken{{manager->synthesize(text, 3), double(OstrelManager::sampleRate)},
                           makeSpeechSynthesizer("ostrel", {})->synthesize(text, options)};
         }},
        {"LuxTTS",
         [&] {
             serve("luxtts");
             LuxTtsManager manager(std::nullopt, LuxTtsManager::defaultVariant());
             manager.initialize();
             const auto prompt = referenceRecording();
             // The direct call names the default number of redraws because the config below leaves
             // that field out. The result is not const, so that its samples can be moved into the
             // pair.
             auto own = manager.synthesize(text, prompt, "This is my voice.", 4, LuxTtsConstants::defaultMaxRedraws, 1.1f);
             SynthesisOptions options;
             options.seed = 4;
             options.speed = 1.1f;
             SpeechSynthesizerConfig config;
             config.luxTts = {prompt, "This is my voice."};
             return Spoken{{std::move(own.samples), double(own.sampleRate)},
                           makeSpeechSynthesizer("luxtts", config)->synthesize(text, options)};
         }},
        {"Supertonic",
         [&] {
             const auto models = folder.path() / "models";
             // These bundles are written straight into the models directory instead of being
             // served by the hub. The voice style is then read from the same tree.
             mlbundle::writeSupertonicBundles(models / "supertonic-3");
             const auto voice = models / "supertonic-3" / "voice_styles" / "F1.json";
             const auto make = [&] {
                 return Supertonic3Manager::create(models, coreml::MLComputeUnits::all, Supertonic3VectorEstimator::defaultOption(),
                                                   seededRandomBits(42));
             };
             const auto manager = make();
             // The 2 steps and the 0.3 second pause are repeated in the config below; a difference
             // between the two places would give other samples or another length.
             auto own = manager->synthesize(text, "en", Supertonic3VoiceStyle::load(voice), 2, 1.0f, 0.3f);
             SpeechSynthesizerConfig config;
             config.modelsDirectory = models;
             config.supertonic = {voice, 2, 0.3f, Supertonic3VectorEstimator::defaultOption(), 42};
             SynthesisOptions options;
             options.language = "en";
             return Spoken{{std::move(own.samples), double(manager->store()->config().ae.sampleRate)},
                           makeSpeechSynthesizer("supertonic", config)->synthesize(text, options)};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        const auto spoken = c.speak();
        // Two empty results would also be equal, so this has to hold for the comparison below to
        // mean anything.
        EXPECT_FALSE(spoken.ownCall.samples.empty());
        EXPECT_GT(spoken.ownCall.sampleRate, 0);
        EXPECT_EQ(spoken.throughTheFace, spoken.ownCall);
    }
}

// Every synthesizer the factory names, in a session: three pieces sent while the input stays
// open give frames with samples, tagged with pieces 0, 1 and 2 in that order; cancel() after the
// last piece's first frame ends the frames without error (with the input still open, only the
// cancel can end them).
TEST_F(SynthesizersThroughTheFace, SessionsStreamThePiecesInOrderAndEndOnCancel) {
    struct Case {
        std::string_view engine;
        // Puts the engine's files in place and returns its config. The options come by reference
        // because an engine may need one set there as well, as Supertonic does with its language.
        std::function<SpeechSynthesizerConfig(SynthesisOptions&)> prepare;
    };
    // Makes the prepare step for engines that need nothing but their set. The inner lambda is
    // stored and called after this one has returned, so it captures set by value; a reference
    // would dangle.
    const auto served = [this](const char* set) {
        return [this, set](SynthesisOptions&) {
            serve(set);
            return SpeechSynthesizerConfig{};
        };
    };
    const std::vector<Case> cases = {
        {"pocket",
         [&](SynthesisOptions&) {
             serve("pocket");
             SpeechSynthesizerConfig config;
             config.modelsDirectory = folder.path() / "root";
             // The voice is set in the config this time and not in the options, so the session has
             // to pick it up from there.
             config.voice = "azelma";
             return config;
         }},
        {"luxtts",
         [&](SynthesisOptions&) {
             serve("luxtts");
             SpeechSynthesizerConfig config;
             config.luxTts = {referenceRecording(), "This is my voice."};
             return config;
         }},
        {"supertonic",
         [&](SynthesisOptions& options) {
             const auto models = folder.path() / "models";
             mlbundle::writeSupertonicBundles(models / "supertonic-3");
             SpeechSynthesizerConfig config;
             config.modelsDirectory = models;
             config.supertonic = {models / "supertonic-3" / "voice_styles" / "F1.json", 2, 0.3f,
                                  Supertonic3VectorEstimator::defaultOption(), 42};
             options.language = "en";
             return config;
         }},
        {"chatterbox", served("chatterbox")},
        {"chatterbox-nano", served("chatterbox-nano")},
        {"kokoro", served("kokoro")},
        {"styletts2",
         [&](SynthesisOptions&) {
             serve("styletts2");
             SpeechSynthesizerConfig config;
             config.styleTts2.referenceRecording = referenceRecording();
             return config;
         }},
        {"neutts", served("neutts")},
        {"ostrel", served("ostrel")},
        {"lorimel", served("lorimel")},
    };
    std::vector<std::string_view> named;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        named.push_back(c.engine);
        SynthesisOptions options;
        // prepare() runs as an argument, before the factory is entered, so the files exist by
        // then. It may also have changed options, which is why startSession on the next line must
        // get the same object.
        const auto synthesizer = makeSpeechSynthesizer(c.engine, c.prepare(options));
        const auto session = synthesizer->startSession(options);
        // All three pieces are sent before the first frame is read, and the input is never closed.
        for (const char* piece : {"Hi.", "Yes.", "Go."}) session->send(piece);
        std::vector<int> pieces;
        bool cancelled = false;
        // The loop ends when next() gives no frame. It stands inside a macro that takes one
        // argument, so a comma in this block must be within parentheses; braces do not protect it.
        EXPECT_NO_THROW(while (const auto frame = session->next()) {
            EXPECT_FALSE(frame->samples.empty());
            EXPECT_GT(frame->sampleRate, 0);
            // Records a piece only when it differs from the last one, so frames tagged 0, 0, 1, 2,
            // 2 give {0, 1, 2}. A frame that returned to an earlier piece would add an entry and
            // fail the check below.
            if (pieces.empty() || pieces.back() != frame->piece) pieces.push_back(frame->piece);
            // The flag keeps cancel() to a single call even if more frames of the last piece are
            // still handed out.
            if (frame->piece == 2 && !cancelled) {
                session->cancel();
                cancelled = true;
            }
        });
        EXPECT_EQ(pieces, (std::vector<int>{0, 1, 2}));
        EXPECT_TRUE(cancelled);
    }
    // The table must list the factory's names completely and in the factory's order, so an engine
    // added there fails here until it gets a row. The parentheses make a vector of the range;
    // braces would make a vector of two iterators. Both calls must refer to the same lasting list
    // for the pair to be a valid range.
    EXPECT_EQ(named, std::vector(speechSynthesizerNames().begin(), speechSynthesizerNames().end()));
}

// Every name the factory knows makes its engine, whose config is validated before anything
// loads: a config out of range gives the engine's own error with no hub asked, and a name none
// of the engines has is refused with the names it knows.
TEST_F(SynthesizersThroughTheFace, TheFactoryValidatesEachEnginesConfigBeforeItLoads) {
    struct Case {
        std::string_view engine;
        // Puts one setting out of range in an otherwise default config. For luxtts and styletts2
        // it does nothing, because their defaults lack a recording and are refused already.
        std::function<void(SpeechSynthesizerConfig&)> breakIt;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"pocket", [](auto& c) { c.pocket.maxTokensPerChunk = 0; }, "Processing failed: maxTokensPerChunk must be at least 1, got 0"},
        {"luxtts", [](auto&) {}, "LuxTTS prompt audio invalid: promptRecording must be a recording's file, got none"},
        {"supertonic", [](auto& c) { c.supertonic.steps = -1; }, "Supertonic3 setting invalid: steps must be at least 0, got -1"},
        {"chatterbox", [](auto& c) { c.chatterbox.topP = 2; }, "Chatterbox setting invalid: topP must be from 0 to 1, got 2.0"},
        {"chatterbox-nano", [](auto& c) { c.chatterboxNano.topK = -1; },
         "Chatterbox setting invalid: topK must be at least 0, got -1"},
        {"kokoro", [](auto& c) { c.kokoro = {KokoroAneVariant::french, KokoroAneVersion::v3}; },
         "KokoroAne input processing failed: ANE-v3 currently supports English, Japanese and Mandarin"},
        {"styletts2", [](auto&) {},
         "StyleTTS2 reference audio could not be loaded: referenceRecording must be a recording's file, got none"},
        {"neutts", [](auto& c) { c.neuTts.speaker = "robot"; }, "Unknown speaker 'robot'. Available: vexa, tarno, lumin, orbek"},
        {"ostrel", [](auto& c) { c.ostrel.variant = OstrelVariant(4); },
         "Ostrel setting invalid: variant must be one of micro, nano, got 4"},
        {"lorimel", [](auto& c) { c.lorimel.computeUnits = coreml::MLComputeUnits::cpuAndGPU; },
         "Lorimel does not support compute units cpuAndGPU: the LSTMs abort on the GPU. Use .cpuOnly or .cpuAndNeuralEngine."},
    };
    std::vector<std::string_view> named;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        named.push_back(c.engine);
        SpeechSynthesizerConfig config;
        // This folder does not exist yet, so its absence after the call shows that nothing was
        // stored there.
        config.modelsDirectory = folder.path() / "models";
        c.breakIt(config);
        try {
            // The result is dropped, since the throw has to come from making the synthesizer and
            // not from speaking with it.
            makeSpeechSynthesizer(c.engine, config);
            ADD_FAILURE() << "made";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        // The rows share one folder and one hub, so anything a row created or requested would also
        // show in the rows after it.
        EXPECT_FALSE(fs::exists(folder.path() / "models"));
        EXPECT_TRUE(hub.requests().empty());
    }
    EXPECT_EQ(named, std::vector(speechSynthesizerNames().begin(), speechSynthesizerNames().end()));
    // The capital K makes this an unknown name, so names are matched with their case. The outer
    // macro checks the error's type and the inner handler its text.
    EXPECT_THROW(
        {
            try {
                makeSpeechSynthesizer("Kokoro", {});
            } catch (const UnknownEngineError& error) {
                EXPECT_STREQ(error.what(), "unknown synthesizer 'Kokoro' (known: pocket, luxtts, supertonic, chatterbox, "
                                           "chatterbox-nano, kokoro, styletts2, neutts, ostrel, lorimel)");
                // Rethrown so that EXPECT_THROW still sees the error; swallowing it here would
                // count as nothing thrown.
                throw;
            }
        },
        UnknownEngineError);
}

}  // namespace
}  // namespace velomir::synthesizerfaces
