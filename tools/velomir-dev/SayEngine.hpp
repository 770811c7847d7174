#pragma once
// One synthesizer the driver's `say` group speaks with: `say ENGINE [options] -o FILE TEXT`.
// Each engine's options and run live in its own say-<engine>.cpp; say.cpp holds the one table.
// An engine takes its options, then TEXT, calls finish() and writes the file.
#include "tools/velomir-dev/CommandArguments.hpp"

#include "Velomir/Engines/SpeechSynthesizers.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace velomirdev {

struct SayEngine {
    std::string_view name;
    std::string_view synopsis;  // "say pocket TEXT -o FILE.wav", as `help say` lists it
    std::string_view summary;
    void (*run)(commandline::CommandArguments& arguments);
};

// The -o value every engine requires; UsageError when it is missing.
std::filesystem::path requiredOutputFile(commandline::CommandArguments& arguments);

// The --seed value, 0 when absent; UsageError unless it is a whole number below 2^64.
std::uint64_t seedOption(commandline::CommandArguments& arguments);

// The engine made by the synthesizers' factory over `config` speaks `text` with `options` into
// `file`, written as writeSpeechFile writes it.
void sayThroughTheFactory(std::string_view engine, const velomir::SpeechSynthesizerConfig& config,
                          const velomir::SynthesisOptions& options, const std::string& text,
                          const std::filesystem::path& file);

// Writes `samples` as a 16-bit mono WAV file and prints "<engine>: <n> samples at <rate> Hz
// (<seconds> s) -> FILE".
void writeSpeechFile(std::string_view engine, std::span<const float> samples, double sampleRate,
                     const std::filesystem::path& file);

}  // namespace velomirdev
