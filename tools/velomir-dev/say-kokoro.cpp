// say kokoro: English text (or phonemes given directly) through the seven-stage Kokoro
// synthesizer, or with --model-set v3 the bucketed ANE-v3 pipeline (trusting the digests of
// --pins FILE), into a 24 kHz WAV file; --phonemize prints the phonemes instead, --timings adds
// each stage's time (each model's, for v3).
#include "tools/velomir-dev/CommandGroup.hpp"
#include "tools/velomir-dev/SayEngine.hpp"

#include "Velomir/TTS/Kokoro/KokoroAneConstants.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneManager.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneModelStore.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Assets.hpp"

#include "Platform/Foundation/FileIO.hpp"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace velomirdev {
namespace {

using velomir::KokoroAneStage;

constexpr std::uintmax_t kPinsFileBytes = 1u << 16;

std::string milliseconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

void runKokoro(commandline::CommandArguments& arguments) {
    const bool phonemize = arguments.flag("--phonemize");
    const auto output = phonemize ? std::filesystem::path() : requiredOutputFile(arguments);
    const auto variantName = arguments.value("--variant").value_or("english");
    const auto voice = arguments.value("--voice");
    const auto speedText = arguments.value("--speed");
    const float speed = speedText ? float(commandline::numberOption(*speedText, "--speed", 0.1, 10))
                                  : velomir::KokoroAneConstants::defaultSpeed;
    const bool phonemes = arguments.flag("--phonemes");
    const bool timings = arguments.flag("--timings");
    const auto modelSet = arguments.value("--model-set").value_or("legacy");
    const auto pins = arguments.value("--pins");
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    const auto version = velomir::fromRawValue<velomir::KokoroAneVersion>(modelSet);
    if (!version) throw commandline::UsageError("--model-set is legacy or v3, not '" + modelSet + "'");
    if (pins && *version != velomir::KokoroAneVersion::v3)
        throw commandline::UsageError("--pins goes with --model-set v3");
    const auto variant = velomir::fromRawValue<velomir::KokoroAneVariant>(variantName);
    if (!variant) throw commandline::UsageError("--variant is english, mandarin, japanese, spanish or french, not '" +
                                                variantName + "'");
    if (*variant != velomir::KokoroAneVariant::english)
        throw commandline::UsageError("say kokoro speaks the english variant only so far, not '" + variantName + "'");

    if (pins)
        velomir::KokoroAneV3Assets::setPinnedValues(
            velomir::KokoroAneV3Assets::pinnedValuesFromJSON(foundation::readFileText(*pins, kPinsFileBytes)));
    velomir::KokoroAneManager manager(*variant, std::nullopt, std::nullopt, velomir::KokoroAneComputeUnits::defaultUnits(),
                                      std::make_shared<velomir::KokoroAneModelStore>(
                                          std::nullopt, velomir::KokoroAneComputeUnits::defaultUnits(), *variant, *version));
    if (phonemize) {
        std::cout << manager.phonemizeEnglish(text) << "\n";
        return;
    }
    if (!phonemes) manager.initialize();
    const auto result = phonemes ? manager.synthesizeDetailedPhonemes(text, voice, speed)
                                 : manager.synthesizeDetailed(text, voice, speed);
    writeSpeechFile("kokoro", result.samples, result.sampleRate, output);
    if (timings && !result.modelTimings.empty()) {
        for (const auto& [model, time] : result.modelTimings) std::cout << "  " << model << ": " << milliseconds(time) << " ms\n";
        std::cout << "  total: " << milliseconds(result.timings.total()) << " ms\n";
    } else if (timings) {
        auto stageTimes = result.timings;
        for (const auto stage : velomir::allCases<velomir::KokoroAneStage>())
            std::cout << "  " << velomir::rawValue(stage) << ": " << milliseconds(stageTimes.of(stage)) << " ms\n";
        std::cout << "  total: " << milliseconds(stageTimes.total()) << " ms\n";
    }
}

}  // namespace

SayEngine kokoroSayEngine() {
    return {"kokoro",
            "say kokoro [--variant V] [--voice N] [--speed S] [--model-set legacy|v3 [--pins FILE]] [--phonemes]\n"
            "      [--timings] [--phonemize] -o FILE.wav TEXT",
            "English TEXT (or with --phonemes a phoneme string) in voice N (af_heart by default) by the\n"
            "      seven-stage Kokoro synthesizer, or the bucketed ANE-v3 set trusting the manifest digests and\n"
            "      English vocabulary of the pins FILE, as a 24 kHz WAV file; --timings prints each stage's\n"
            "      (each model's) time, --phonemize prints TEXT's phonemes instead (no -o then)",
            runKokoro};
}

}  // namespace velomirdev
