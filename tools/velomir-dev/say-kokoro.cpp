// say kokoro: text of one variant's language (or phonemes given directly) through the seven-stage
// Kokoro synthesizer, or with --model-set v3 the bucketed ANE-v3 pipeline (trusting the digests of
// --pins FILE), into a 24 kHz WAV file; --phonemize prints the phonemes instead, --timings adds
// each stage's time (each model's, for v3), --models reads the models from another folder,
// --zh-lexicon gives the Mandarin front end the user's words.
#include "tools/velomir-dev/CommandGroup.hpp"
#include "tools/velomir-dev/SayEngine.hpp"

#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneManager.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneModelStore.hpp"
#include "Velomir/TTS/Kokoro/KokoroSpeechSynthesizer.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Assets.hpp"
#include "Velomir/TTS/Kokoro/KokoroOnnxSet.hpp"

#include "Platform/Foundation/FileIO.hpp"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace velomirdev {
namespace {

using velomir::KokoroAneStage;

// Speaks a text with Kokoro, or prints its phonemes or stage times, depending on the flags. The
// options are read and cross-checked first, then pinned values are installed, and only then is an
// engine made. Plain synthesis goes through the shared factory helper, while phonemes and timings
// need calls that only the Kokoro engine offers, so those build it directly. The configuration is
// common to both roads, with one field adjusted for the second.
constexpr std::uintmax_t kPinsFileBytes = 1u << 16;

// Formats a time with one decimal, so 12.34 becomes "12.3". The text is bounded by the 32-byte
// buffer, and snprintf ends it with a null.
std::string milliseconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

void runKokoro(commandline::CommandArguments& arguments) {
    // Read before the output option, because it decides whether an output file is demanded at all.
    const bool phonemize = arguments.flag("--phonemize");
    const auto output = phonemize ? std::filesystem::path() : requiredOutputFile(arguments);
    const auto variantName = arguments.value("--variant").value_or("english");
    const auto voice = arguments.value("--voice");
    const auto speedText = arguments.value("--speed");
    // An explicit speed is read with the bounds 0.1 and 10; without the option the library's
    // default applies.
    const float speed = speedText ? float(commandline::numberOption(*speedText, "--speed", 0.1, 10))
                                  : velomir::KokoroAneConstants::defaultSpeed;
    const bool phonemes = arguments.flag("--phonemes");
    const bool timings = arguments.flag("--timings");
    const auto models = arguments.value("--models");
    const auto modelSet = arguments.value("--model-set");
    const auto pins = arguments.value("--pins");
    const auto zhLexicon = arguments.value("--zh-lexicon");
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    const auto variant = velomir::fromRawValue<velomir::KokoroAneVariant>(variantName);
    if (!variant) throw commandline::UsageError("--variant is english, mandarin, japanese, spanish or french, not '" +
                                                variantName + "'");
    // The default model set depends on the variant, so the variant has to be validated before this
    // line.
    const auto version = modelSet ? velomir::fromRawValue<velomir::KokoroAneVersion>(*modelSet)
                                  : velomir::KokoroOnnxSet::defaultModelSet(*variant);
    if (!version) throw commandline::UsageError("--model-set is legacy, v3 or onnx, not '" + *modelSet + "'");
    // Tests the version finally chosen, not whether --model-set was typed.
    if (pins && *version != velomir::KokoroAneVersion::v3)
        throw commandline::UsageError("--pins goes with --model-set v3");

    // The pins are set through a static call and not through the configuration, so they must be in
    // place before the engine is made. The file is read with a limit of 65536 bytes.
    if (pins)
        velomir::KokoroAneV3Assets::setPinnedValues(
            velomir::KokoroAneV3Assets::pinnedValuesFromJSON(foundation::readFileText(*pins, kPinsFileBytes)));
    const auto directory = models ? std::optional<std::filesystem::path>(*models) : std::nullopt;
    velomir::SpeechSynthesizerConfig config;
    config.modelsDirectory = directory;
    // Filled by position: variant, model set, lexicon and whether the text is already phonemes.
    // The lexicon stays empty when the option is absent.
    config.kokoro = {*variant, *version, zhLexicon, phonemes};
    // With neither flag the general road suffices, and the return keeps a second engine from being
    // made below.
    if (!phonemize && !timings) {
        velomir::SynthesisOptions options;
        options.voice = voice;
        options.speed = speed;
        sayThroughTheFactory("kokoro", config, options, text, output);
        return;
    }
    // Phonemes printed and the stage times are the engine's own calls; phonemizing loads no
    // text front end, as the phoneme road does not.
    config.kokoro.textIsPhonemes = phonemes || phonemize;
    // Made only after textIsPhonemes has its final value, since the engine is built from this
    // configuration.
    const auto engine = velomir::makeKokoroEngine(config);
    auto& manager = *engine;
    // English has its own phonemizing call, and the other variants share the general one. Nothing
    // is synthesized on this branch, so the empty output path is never used.
    if (phonemize) {
        std::cout << (*variant == velomir::KokoroAneVariant::english ? manager.phonemizeEnglish(text)
                                                                     : manager.phonemize(text))
                  << "\n";
        return;
    }
    // The flag that set textIsPhonemes also picks the matching call here, so the text is treated
    // the same way in both places.
    const auto result = phonemes ? manager.synthesizeDetailedPhonemes(text, voice, speed)
                                 : manager.synthesizeDetailed(text, voice, speed);
    // The file is written before the times are printed, so a failed write that throws leaves no
    // timing lines behind.
    writeSpeechFile("kokoro", result.samples, result.sampleRate, output);
    // The result itself decides the layout: per-model times are listed when it carries them,
    // otherwise the fixed stages are. The total comes from the stage timings in both cases.
    if (!result.modelTimings.empty()) {
        for (const auto& [model, time] : result.modelTimings) std::cout << "  " << model << ": " << milliseconds(time) << " ms\n";
        std::cout << "  total: " << milliseconds(result.timings.total()) << " ms\n";
    } else {
        // A modifiable copy, as result is const; the stages are then listed in the order allCases
        // gives them.
        auto stageTimes = result.timings;
        for (const auto stage : velomir::allCases<velomir::KokoroAneStage>())
            std::cout << "  " << velomir::rawValue(stage) << ": " << milliseconds(stageTimes.of(stage)) << " ms\n";
        std::cout << "  total: " << milliseconds(stageTimes.total()) << " ms\n";
    }
}

}  // namespace

// The name must match the one passed to the factory helper in runKokoro. The help also repeats the
// variants and model sets named in its error messages, so a new one has to be added in both
// places.
SayEngine kokoroSayEngine() {
    return {"kokoro",
            "say kokoro [--variant V] [--voice N] [--speed S] [--models DIR] [--zh-lexicon FILE]\n"
            "      [--model-set legacy|v3|onnx [--pins FILE]] [--phonemes] [--timings] [--phonemize] -o FILE.wav TEXT",
            "TEXT in the language of variant V (english, mandarin, japanese, spanish or french; english by\n"
            "      default), or with --phonemes a phoneme string, in voice N (the variant's default voice\n"
            "      otherwise) by the seven-stage Kokoro synthesizer (of the set made here from the public ONNX\n"
            "      export, fetched and made on first use, for English from the public hub; of the hub's set\n"
            "      otherwise), or the bucketed ANE-v3 set trusting the\n"
            "      manifest digests and vocabularies of the pins FILE, as a 24 kHz WAV file, the models from DIR\n"
            "      when given, the user's Mandarin words from the --zh-lexicon FILE; --timings prints each\n"
            "      stage's (each model's) time, --phonemize prints TEXT's phonemes instead (no -o then)",
            runKokoro};
}

}  // namespace velomirdev
