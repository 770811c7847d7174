// sensevoice: the SenseVoice offline recognizer over a file, printing its text, language and
// tags, its models from the hub or a folder; or only the models' download.
#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceManager.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Engines/OfflineRecognizers.hpp"
#include "Velomir/Foundation/RawValues.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <charconv>
#include <cstdint>
#include <iostream>

namespace velomirdev {
namespace {

// Runs the recognizer in two modes picked by one positional word: "download" fetches the models
// and prints their folder, and any other word is taken as an audio file. Both modes share the
// option parsing at the top of runSenseVoice, where precisionOption and queryIdOption turn text
// into checked values or usage errors. For audio, the file is resampled, transcribed by an engine
// built from the config, and printed as text, language and tags. senseVoiceGroup registers the
// function and its help.
velomir::SenseVoiceEncoderPrecision precisionOption(commandline::CommandArguments& arguments) {
    const auto name = arguments.value("--precision").value_or("int8");
    const auto precision = velomir::fromRawValue<velomir::SenseVoiceEncoderPrecision>(name);
    if (!precision) throw commandline::UsageError("unknown precision '" + name + "' (int8, fp16 or fp32)");
    return *precision;
}

// A query id: decimal digits with an optional "-", within 32 bits.
std::int32_t queryIdOption(commandline::CommandArguments& arguments, std::string_view name, std::int32_t fallback) {
    const auto text = arguments.value(name);
    // The fallback is returned without parsing, so the engine's default id is used exactly.
    if (!text) return fallback;
    std::int32_t id = 0;
    // from_chars accepts a leading minus but no plus sign or leading space, so "-1" is read and
    // "+1" refused; "2147483648" is one past the 32-bit range and fails with an error code.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), id);
    if (text->empty() || error != std::errc() || end != text->data() + text->size())
        throw commandline::UsageError(std::string(name) + " takes a 32-bit integer id, not '" + *text + "'");
    return id;
}

void runSenseVoice(commandline::CommandArguments& arguments) {
    const auto precision = precisionOption(arguments);
    const auto folder = arguments.value("--models");
    const bool force = arguments.flag("--force");
    const auto language = queryIdOption(arguments, "--language", velomir::SenseVoiceConfig::defaultLanguage);
    const auto textNorm = queryIdOption(arguments, "--textnorm", velomir::SenseVoiceConfig::defaultTextNorm);
    // Read after the options, and its meaning is settled only below, so the placeholder names both
    // uses.
    const std::string word = arguments.positional("AUDIO (or download)");
    arguments.finish();
    // This branch returns before inputFile, so the word is never looked up as a file here.
    if (word == "download") {
        std::cout << velomir::SenseVoiceModels::download(precision, force).string() << "\n";
        return;
    }
    // Checked only once the download case is gone, since force has no use in a transcription.
    if (force) throw commandline::UsageError("--force belongs to sensevoice download");
    const std::filesystem::path file = inputFile(word);

    velomir::OfflineRecognizerConfig config;
    // Without --models the config's own modelsDirectory is left as constructed.
    if (folder) config.modelsDirectory = *folder;
    config.senseVoice = {.precision = precision, .language = language, .textNorm = textNorm};
    // The tags are the engine's own call.
    const auto result = velomir::makeSenseVoiceEngine(config)->transcribeWithTags(velomir::AudioConverter().resampleAudioFile(file));
    // A result without a language prints "none", which keeps the line present; with no tags, the
    // last line is just "tags:".
    std::cout << result.text << "\nlanguage: " << result.language.value_or("none") << "\ntags:";
    for (const auto& tag : result.tags) std::cout << " " << quotedPiece(tag);
    std::cout << "\n";
}

}  // namespace

CommandGroup senseVoiceGroup() {
    return {"sensevoice",
            "transcribes a file with the SenseVoice offline recognizer (SenseVoiceManager), with its language and tags",
            {{"sensevoice AUDIO [--precision int8|fp16|fp32] [--language ID] [--textnorm ID] [--models DIR]",
              "prints the text, then \"language: \" and the language tag (none without tags), then \"tags:\" and\n"
              "      every tag in order; the encoder is told the query ids (language 0, text norm 15 unless\n"
              "      given); the models come from the hub into the models cache (int8 unless given), or with\n"
              "      --models from the folder DIR as it stands (a file named download: ./download)"},
             {"sensevoice download [--precision int8|fp16|fp32] [--force]",
              "fetches the precision's models into the models cache unless they are there (--force: the folder\n"
              "      is removed and fetched again) and prints the folder"}},
            runSenseVoice};
}

}  // namespace velomirdev
