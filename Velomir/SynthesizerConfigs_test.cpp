// The synthesizers' configs: a config as its engine is usually made describes itself in one log
// line and validates; each field out of its range is refused with the engine's own error, whose
// message names the field and the value.
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxSpeechConfig.hpp"
#include "Velomir/TTS/Lorimel/LorimelError.hpp"
#include "Velomir/TTS/Lorimel/LorimelSpeechConfig.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsSpeechConfig.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsError.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsPrompt.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsSpeechConfig.hpp"
#include "Velomir/TTS/Ostrel/OstrelError.hpp"
#include "Velomir/TTS/Ostrel/OstrelSpeechConfig.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2Error.hpp"
#include "Velomir/TTS/Kokoro/KokoroSpeechConfig.hpp"
#include "Velomir/TTS/Pocket/PocketSpeechConfig.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2SpeechConfig.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3SpeechConfig.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

// A namespace of its own: the folder's other tests share a unity batch with these.
namespace velomir::synthesizerconfigs {
namespace {

// A config that validates. Both prompt fields are filled because either one left empty is refused,
// so the cases that break another field can start from here and get that field's error.
LuxTtsSpeechConfig luxTts() { return {"voice.wav", "This is my voice."}; }
// The default config is refused for its missing reference recording. Cases about alpha and beta
// start from this one, so that the recording is not what they are refused for.
StyleTTS2SpeechConfig styleTts2() {
    StyleTTS2SpeechConfig config;
    config.referenceRecording = "reference.wav";
    return config;
}

// Takes the config by value and returns the altered copy, so a table row can break one field by
// name without spelling out the fields declared before it. The change is usually a generic lambda
// taking auto&, so it need not name the config's type.
template <typename Config, typename Change>
Config changed(Config config, Change change) {
    change(config);
    return config;
}

// One row of the accepted configs. The config types differ, so the row keeps two callables in
// place of the config, which lets one vector hold all engines. The texts are plain pointers and
// must outlive the table, as string literals do.
struct Valid {
    const char* engine;
    std::function<std::string()> describe;
    std::function<void()> validate;
    const char* description;
};

// Each of the two lambdas captures its own copy of the config, so the row does not depend on the
// argument after this returns. Nothing is described or validated while the table is being built;
// that waits for the loop, where a failure is reported under the engine's name.
template <typename Config>
Valid valid(const char* engine, Config config, const char* description) {
    return {engine, [config] { return config.describe(); }, [config] { config.validate(); }, description};
}

// Pins the exact log text, so renaming, reordering or reformatting a field in describe() fails
// here. The same configs must also validate, which shows that the defaults of most engines can be
// used as they are; LuxTTS and StyleTTS2 need their recordings first.
TEST(SynthesizerConfigs, DescribeAndValidateAsUsuallyMade) {
    // Besides the defaults, several rows sit on the edge of a range: topK 65536 for NeuTTS, a
    // repetitionPenalty of 10, and steps, temperature or topP at 0. The texts also fix the number
    // format: a float keeps a decimal, so 0 prints as 0.0 and 10 as 10.0, while an integer such as
    // topK prints bare. An absent optional prints as none, and so does LuxTTS's variant when it is
    // not set.
    const std::vector<Valid> cases = {
        valid("Chatterbox", ChatterboxSpeechConfig{}, "cfgWeight=0.5, temperature=0.8, topP=1.0"),
        valid("Chatterbox Nano", ChatterboxNanoSpeechConfig{},
              "topK=1000, temperature=0.8, topP=0.95, repetitionPenalty=1.2, capacity=standard"),
        valid("Chatterbox Nano keeping every token, extended",
              ChatterboxNanoSpeechConfig{0, 0, 0, 10, ChatterboxNanoOutputCapacity::extended},
              "topK=0, temperature=0.0, topP=0.0, repetitionPenalty=10.0, capacity=extended"),
        valid("the natural voice (Pocket)", PocketSpeechConfig{}, "postProcess=true, maxTokensPerChunk=50, temperature=0.7, "
                                                           "language=english, computeUnits=default"),
        valid("the natural voice in French on the GPU-preferred units",
              PocketSpeechConfig{true, 50, 0.7f, PocketTtsLanguage::french24L, PocketTtsComputeUnits::gpuPreferred},
              "postProcess=true, maxTokensPerChunk=50, temperature=0.7, language=french_24l, "
              "computeUnits=cpuAndGPU,cpuAndGPU,cpuAndGPU,cpuOnly"),
        valid("LuxTTS", luxTts(), "promptRecording=voice.wav, promptTranscript=This is my voice., maxRedraws=3, variant=none"),
        valid("StyleTTS2", styleTts2(), "referenceRecording=reference.wav, textIsIpa=false, alpha=0.3, beta=0.7"),
        valid("LuxTTS on the Neural Engine's variant", changed(luxTts(), [](auto& c) { c.variant = "ane"; }),
              "promptRecording=voice.wav, promptTranscript=This is my voice., maxRedraws=3, variant=ane"),
        valid("Supertonic", Supertonic3SpeechConfig{}, "styleFile=none, steps=5, pauseSeconds=0.3, estimator=ane-int4, seed=none"),
        valid("Supertonic with a style file, the full-precision estimator and a seed",
              Supertonic3SpeechConfig{"F1.json", 0, 0, Supertonic3VectorEstimator::fp16Dynamic(), 42},
              "styleFile=F1.json, steps=0, pauseSeconds=0.0, estimator=fp16, seed=42"),
        valid("Kokoro", KokoroSpeechConfig{}, "variant=english, modelSet=legacy, mandarinLexicon=none, textIsPhonemes=false"),
        valid("Kokoro's v3 set in Mandarin with the user's words",
              KokoroSpeechConfig{KokoroAneVariant::mandarin, KokoroAneVersion::v3, "words.txt", true},
              "variant=mandarin, modelSet=v3, mandarinLexicon=words.txt, textIsPhonemes=true"),
        valid("Lorimel", LorimelSpeechConfig{}, "variant=int8, computeUnits=cpuAndNeuralEngine, textIsPhonemes=false"),
        valid("Lorimel on the CPU alone", LorimelSpeechConfig{LorimelVariant::fp32, coreml::MLComputeUnits::cpuOnly, true},
              "variant=fp32, computeUnits=cpuOnly, textIsPhonemes=true"),
        valid("Ostrel", OstrelSpeechConfig{}, "variant=micro, textIsIpa=false"),
        valid("Ostrel nano reading IPA", OstrelSpeechConfig{OstrelVariant::nano, true}, "variant=nano, textIsIpa=true"),
        valid("NeuTTS", NeuTtsSpeechConfig{}, "speaker=vexa, emotion=neutral, topK=50, temperature=1.0"),
        valid("NeuTTS at its widest", NeuTtsSpeechConfig{"orbek", "surprised", 65536, 0},
              "speaker=orbek, emotion=surprised, topK=65536, temperature=0.0"),
    };
    for (const auto& c : cases) {
        // Adds the row's name to any failure inside this pass of the loop, as both checks below
        // look the same for all rows.
        SCOPED_TRACE(c.engine);
        // describe() returns a std::string, so this compares the characters and not two pointers.
        EXPECT_EQ(c.describe(), c.description);
        // Run even when the description was wrong, so one pass reports both faults of a config.
        EXPECT_NO_THROW(c.validate());
    }
}

// One row of the refused configs. The validate callable is expected to throw, and the message is
// the full text of what(), not a part of it. The field is only a label for the failure output.
struct Refused {
    const char* field;
    std::function<void()> validate;
    const char* message;
};

// The error type must be written out at the call, because it appears only inside Error::Case, from
// which a compiler cannot deduce it. The config's type is deduced from the argument, so a row
// names the error and nothing more.
template <typename Error, typename Config>
Refused refused(const char* field, Config config, typename Error::Case expected, const char* message) {
    // The config and the expected case are captured by copy, since both parameters are gone by the
    // time the loop calls this.
    return {field,
            [config, expected] {
                // The error's case is checked here because this is the last place that knows the
                // concrete type. The loop sees the error only as a std::exception and can compare
                // nothing but its text.
                try {
                    config.validate();
                } catch (const Error& error) {
                    EXPECT_EQ(error.errorCase(), expected);
                    // Passes the same error object on, so its message reaches the loop unchanged.
                    // Without this the callable would return normally and the loop would report
                    // the row as validated.
                    throw;
                }
            },
            message};
}

// Each row changes as little as it can from a config that validates, so that the field it names is
// the one refused. The check is on the error type's case and on the whole message, which has to
// carry the field, its range and the value given.
TEST(SynthesizerConfigs, RefuseEachFieldOutOfRangeWithTheEnginesError) {
    using Lux = LuxTtsError::Case;
    using Style = StyleTTS2Error::Case;
    using Super = Supertonic3Error::Case;
    using Chatterbox = ChatterboxError::Case;
    using Kokoro = KokoroAneError::Case;
    using NeuTts = NeuTtsError::Case;
    using NeuTtsPromptError = NeuTtsPrompt::PromptError;
    // NaN compares false with everything, so a check written as "below 0 or above 1" would let it
    // through. The rows that use it demand that validate() accepts a value only when it is known
    // to lie within the range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The limits are tried close to the edge where that says more: 65537 is refused for NeuTTS
    // topK while 65536 is accepted in the table above, and 61 seconds is just over Supertonic's
    // 60. Numbers cast to an enum have no name, so the message lists the known names and prints
    // the number. Two Kokoro rows pair a valid variant with a valid model set that does not speak
    // it. An empty Supertonic styleFile is refused, although an absent one is valid.
    const std::vector<Refused> cases = {
        refused<ChatterboxError>("Chatterbox cfgWeight", ChatterboxSpeechConfig{10.5f}, Chatterbox::invalidSetting,
                                 "Chatterbox setting invalid: cfgWeight must be from 0 to 10, got 10.5"),
        refused<ChatterboxError>("Chatterbox temperature", ChatterboxSpeechConfig{0.5f, -1}, Chatterbox::invalidSetting,
                                 "Chatterbox setting invalid: temperature must be from 0 to 10, got -1.0"),
        refused<ChatterboxError>("Chatterbox topP", ChatterboxSpeechConfig{0.5f, 0.8f, nan}, Chatterbox::invalidSetting,
                                 "Chatterbox setting invalid: topP must be from 0 to 1, got nan"),
        refused<ChatterboxError>("Chatterbox Nano topK", ChatterboxNanoSpeechConfig{-1}, Chatterbox::invalidSetting,
                                 "Chatterbox setting invalid: topK must be at least 0, got -1"),
        refused<ChatterboxError>("Chatterbox Nano topP",
                                 changed(ChatterboxNanoSpeechConfig{}, [](auto& c) { c.topP = 1.25f; }),
                                 Chatterbox::invalidSetting, "Chatterbox setting invalid: topP must be from 0 to 1, got 1.25"),
        refused<ChatterboxError>("Chatterbox Nano repetitionPenalty",
                                 changed(ChatterboxNanoSpeechConfig{}, [](auto& c) { c.repetitionPenalty = 0; }),
                                 Chatterbox::invalidSetting,
                                 "Chatterbox setting invalid: repetitionPenalty must be above 0 and at most 10, got 0.0"),
        refused<ChatterboxError>("Chatterbox Nano capacity",
                                 changed(ChatterboxNanoSpeechConfig{}, [](auto& c) { c.capacity = ChatterboxNanoOutputCapacity(3); }),
                                 Chatterbox::invalidSetting,
                                 "Chatterbox setting invalid: capacity must be one of standard, extended, got 3"),
        refused<PocketTTSError>("Pocket maxTokensPerChunk", PocketSpeechConfig{true, 0}, PocketTTSError::Case::processingFailed,
                                "Processing failed: maxTokensPerChunk must be at least 1, got 0"),
        refused<PocketTTSError>("Pocket temperature", PocketSpeechConfig{true, 50, 11}, PocketTTSError::Case::processingFailed,
                                "Processing failed: temperature must be from 0 to 10, got 11.0"),
        refused<LuxTtsError>("LuxTTS promptRecording", changed(luxTts(), [](auto& c) { c.promptRecording.clear(); }),
                             Lux::invalidPromptAudio,
                             "LuxTTS prompt audio invalid: promptRecording must be a recording's file, got none"),
        refused<LuxTtsError>("LuxTTS promptTranscript", changed(luxTts(), [](auto& c) { c.promptTranscript.clear(); }),
                             Lux::invalidPromptAudio,
                             "LuxTTS prompt audio invalid: promptTranscript must be the recording's words, got none"),
        refused<LuxTtsError>("LuxTTS variant", changed(luxTts(), [](auto& c) { c.variant = "cpu"; }), Lux::invalidSetting,
                             "LuxTTS setting invalid: variant must be gpu or ane, got 'cpu'"),
        refused<LuxTtsError>("LuxTTS maxRedraws", changed(luxTts(), [](auto& c) { c.maxRedraws = -1; }),
                             Lux::invalidSetting, "LuxTTS setting invalid: maxRedraws must be at least 0, got -1"),
        refused<StyleTTS2Error>("StyleTTS2 referenceRecording", StyleTTS2SpeechConfig{}, Style::unsupportedReferenceAudio,
                                "StyleTTS2 reference audio could not be loaded: referenceRecording must be a "
                                "recording's file, got none"),
        refused<StyleTTS2Error>("StyleTTS2 alpha", changed(styleTts2(), [](auto& c) { c.alpha = 1.5f; }),
                                Style::invalidSetting, "StyleTTS2 setting invalid: alpha must be from 0 to 1, got 1.5"),
        refused<StyleTTS2Error>("StyleTTS2 beta", changed(styleTts2(), [&](auto& c) { c.beta = nan; }),
                                Style::invalidSetting, "StyleTTS2 setting invalid: beta must be from 0 to 1, got nan"),
        refused<Supertonic3Error>("Supertonic styleFile", Supertonic3SpeechConfig{""}, Super::invalidSetting,
                                  "Supertonic3 setting invalid: styleFile must be a voice-style file, got ''"),
        refused<Supertonic3Error>("Supertonic steps", Supertonic3SpeechConfig{std::nullopt, -2}, Super::invalidSetting,
                                  "Supertonic3 setting invalid: steps must be at least 0, got -2"),
        refused<Supertonic3Error>("Supertonic pauseSeconds", Supertonic3SpeechConfig{std::nullopt, 5, -0.5f},
                                  Super::invalidSetting,
                                  "Supertonic3 setting invalid: pauseSeconds must be from 0 to 60, got -0.5"),
        refused<Supertonic3Error>("Supertonic pauseSeconds too long", Supertonic3SpeechConfig{std::nullopt, 5, 61},
                                  Super::invalidSetting,
                                  "Supertonic3 setting invalid: pauseSeconds must be from 0 to 60, got 61.0"),
        refused<KokoroAneError>("Kokoro variant", changed(KokoroSpeechConfig{}, [](auto& c) { c.variant = KokoroAneVariant(9); }), Kokoro::inputProcessingFailed,
                                "KokoroAne input processing failed: variant must be one of english, mandarin, japanese, "
                                "spanish, french, got 9"),
        refused<KokoroAneError>("Kokoro modelSet", changed(KokoroSpeechConfig{}, [](auto& c) { c.modelSet = KokoroAneVersion(3); }),
                                Kokoro::inputProcessingFailed,
                                "KokoroAne input processing failed: modelSet must be one of legacy, v3, onnx, got 3"),
        refused<KokoroAneError>("Kokoro's set of the public export in Spanish",
                                KokoroSpeechConfig{KokoroAneVariant::spanish, KokoroAneVersion::onnx},
                                Kokoro::inputProcessingFailed,
                                "KokoroAne input processing failed: the set made from the public ONNX export speaks "
                                "English only"),
        refused<KokoroAneError>("Kokoro's v3 set in Spanish", KokoroSpeechConfig{KokoroAneVariant::spanish, KokoroAneVersion::v3},
                                Kokoro::inputProcessingFailed,
                                "KokoroAne input processing failed: ANE-v3 currently supports English, Japanese and Mandarin"),
        refused<LorimelError>("Lorimel variant", LorimelSpeechConfig{LorimelVariant(2)}, LorimelError::Case::invalidSetting,
                              "Lorimel setting invalid: variant must be one of int8, fp32, got 2"),
        refused<LorimelError>("Lorimel on the GPU", LorimelSpeechConfig{LorimelVariant::int8, coreml::MLComputeUnits::all},
                              LorimelError::Case::unsupportedComputeUnits,
                              "Lorimel does not support compute units all: the LSTMs abort on the GPU. Use .cpuOnly or "
                              ".cpuAndNeuralEngine."),
        refused<OstrelError>("Ostrel variant", OstrelSpeechConfig{OstrelVariant(5)}, OstrelError::Case::invalidSetting,
                             "Ostrel setting invalid: variant must be one of micro, nano, got 5"),
        refused<NeuTtsPromptError>("NeuTTS speaker", NeuTtsSpeechConfig{"robot"}, NeuTtsPromptError::Case::unknownSpeaker,
                                   "Unknown speaker 'robot'. Available: vexa, tarno, lumin, orbek"),
        refused<NeuTtsPromptError>("NeuTTS emotion", NeuTtsSpeechConfig{"vexa", "Happy"}, NeuTtsPromptError::Case::unknownEmotion,
                                   "Unknown emotion 'Happy'. Available: angry, disgusted, fearful, happy, neutral, sad, "
                                   "surprised"),
        refused<NeuTtsError>("NeuTTS topK", NeuTtsSpeechConfig{"vexa", "neutral", 0}, NeuTts::invalidSetting,
                             "NeuTTS setting invalid: topK must be from 1 to 65536, got 0"),
        refused<NeuTtsError>("NeuTTS topK past the codebook", NeuTtsSpeechConfig{"vexa", "neutral", 65537},
                             NeuTts::invalidSetting, "NeuTTS setting invalid: topK must be from 1 to 65536, got 65537"),
        refused<NeuTtsError>("NeuTTS temperature", NeuTtsSpeechConfig{"vexa", "neutral", 50, nan}, NeuTts::invalidSetting,
                             "NeuTTS setting invalid: temperature must be from 0 to 10, got nan"),
    };
    // The rows are independent, and no check here ends the loop, so a single run shows all the
    // fields whose refusal changed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // The engines' errors share no closer type that is used here, so they are caught as
        // std::exception, from which each of them has to derive for its what() to be read.
        try {
            c.validate();
            // Reached only when validate() returned, which means an out-of-range value was
            // accepted. It records a failure and lets the loop go on.
            ADD_FAILURE() << "validated";
        } catch (const std::exception& error) {
            // Compares the characters of the two C strings. EXPECT_EQ on them would compare
            // addresses.
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace velomir::synthesizerconfigs
