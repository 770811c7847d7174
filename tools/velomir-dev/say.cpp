// say: a synthesizer of the speech package speaking a text into a WAV file, chosen by its name.
#include "tools/velomir-dev/CommandGroup.hpp"
#include "tools/velomir-dev/SayEngine.hpp"

#include "Velomir/Audio/AudioWAV.hpp"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace velomirdev {

// Gathers the engines' records into one list and dispatches the say command to the one whose name
// matches. Each chosen engine parses its own options, then comes back here through
// requiredOutputFile, seedOption and sayThroughTheFactory, which ends in writeSpeechFile. A new
// engine needs both a declaration here and an entry in sayEngines.
SayEngine pocketSayEngine();
SayEngine supertonicSayEngine();
SayEngine chatterboxSayEngine();
SayEngine chatterboxNanoSayEngine();
SayEngine luxTtsSayEngine();
SayEngine kokoroSayEngine();
SayEngine styleTTS2SayEngine();
SayEngine neuTtsSayEngine();
SayEngine ostrelSayEngine();
SayEngine lorimelSayEngine();

namespace {

// Every engine `say` knows, in the order `help say` lists them.
const std::vector<SayEngine>& sayEngines() {
    // Built on the first call and kept, so dispatch, help and error text share one list and no
    // engine record is made during static initialization.
    static const std::vector<SayEngine> engines{pocketSayEngine(), luxTtsSayEngine(), supertonicSayEngine(),
                                                chatterboxSayEngine(), chatterboxNanoSayEngine(), kokoroSayEngine(),
                                                styleTTS2SayEngine(), neuTtsSayEngine(), ostrelSayEngine(),
                                                lorimelSayEngine()};
    return engines;
}

std::string engineNames() {
    std::string names;
    // The separator goes before every name but the first, giving "pocket, luxtts, supertonic" and
    // so on.
    for (const auto& engine : sayEngines()) names += (names.empty() ? "" : ", ") + std::string(engine.name);
    return names;
}

void runSay(commandline::CommandArguments& arguments) {
    // The engine word must be taken before run() is called, because the engine asks for its TEXT
    // as the next positional.
    const auto name = arguments.positional("ENGINE");
    for (const auto& engine : sayEngines()) {
        if (engine.name == name) return engine.run(arguments);
    }
    throw commandline::UsageError("unknown engine '" + name + "' (known: " + engineNames() + ")");
}

}  // namespace

// Only reads the path; the file is not opened until writeSpeechFile, after synthesis.
std::filesystem::path requiredOutputFile(commandline::CommandArguments& arguments) {
    const auto output = arguments.value("-o");
    if (!output) throw commandline::UsageError("missing -o FILE.wav");
    return *output;
}

std::uint64_t seedOption(commandline::CommandArguments& arguments) {
    const auto text = arguments.value("--seed");
    if (!text) return 0;
    std::uint64_t seed = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seed);
    // The end check catches trailing characters, as in "7b", and the error code catches empty
    // text, a minus sign and values above 2^64 - 1.
    if (error != std::errc() || end != text->data() + text->size())
        throw commandline::UsageError("--seed takes a whole number from 0 to 2^64 - 1, not '" + *text + "'");
    return seed;
}

void writeSpeechFile(std::string_view engine, std::span<const float> samples, double sampleRate,
                     const std::filesystem::path& file) {
    const auto bytes = velomir::AudioWAV::pcm16Data(samples, sampleRate, false);
    // The samples are encoded before this line, so an exception there leaves an existing file
    // untouched; opening then empties it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One test covers all steps, since a failed open or write leaves the stream in a failed state
    // that flush() does not clear.
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
    char seconds[32];
    // Duration is samples over rate: 36000 samples at 24000 Hz print as 1.50.
    std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(samples.size()) / sampleRate);
    std::cout << engine << ": " << samples.size() << " samples at " << sampleRate << " Hz (" << seconds << " s) -> "
              << file.string() << "\n";
}

void sayThroughTheFactory(std::string_view engine, const velomir::SpeechSynthesizerConfig& config,
                          const velomir::SynthesisOptions& options, const std::string& text,
                          const std::filesystem::path& file) {
    // The synthesizer is a temporary that lives until the end of this statement; the result is
    // kept in speech, whose samples are written next. If synthesis throws, no output file is
    // created.
    const auto speech = velomir::makeSpeechSynthesizer(engine, config)->synthesize(text, options);
    writeSpeechFile(engine, speech.samples, speech.sampleRate, file);
}

CommandGroup sayGroup() {
    std::vector<CommandUsage> commands;
    for (const auto& engine : sayEngines()) commands.push_back({std::string(engine.synopsis), std::string(engine.summary)});
    return {"say", "speaks a text with one of the package's synthesizers into a WAV file", std::move(commands), runSay};
}

}  // namespace velomirdev
