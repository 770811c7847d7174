// sortformer-config: the streaming Sortformer presets, the normalising constructor and which
// configurations share a model's input shapes.
#include "Velomir/Diarization/EndToEnd/SortformerDiarizer.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <charconv>
#include <cmath>
#include <iostream>

namespace velomirdev {
namespace {

using velomir::SortformerConfig;
namespace names = velomir::ModelNames::Sortformer;

// Prints Sortformer configurations without running any audio through them. The first word picks
// the job: list the presets, build one configuration from typed lengths, or compare two presets.
// variantArgument and wholeValue turn text into checked values, and print writes a configuration
// on a single line with its derived sizes and rates. Each job calls finish() after reading its own
// arguments and before printing.
names::Variant variantArgument(commandline::CommandArguments& arguments, std::string_view what) {
    const auto name = arguments.positional(what);
    // The word "default" is handled here and maps to the default variant; other words go through
    // variantNamed, which gives an empty result for an unknown one.
    const auto variant = name == "default" ? std::optional(names::defaultVariant) : names::variantNamed(name);
    if (!variant) throw commandline::UsageError("no Sortformer variant '" + name + "'");
    return *variant;
}

// The shortest text that reads back as the same number, in the number's own precision.
template <typename Number>
std::string shortest(Number value) {
    // Room enough for a float or double, whose shortest form needs at most 24 characters.
    char text[32];
    // Keeping the number's own type matters: the float 0.08 prints as 0.08, but widened to double
    // first it would print as 0.07999999821186066.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

int wholeValue(commandline::CommandArguments& arguments, std::string_view name, int fallback) {
    const auto text = arguments.value(name);
    if (!text) return fallback;
    // The bounds of one million either way fit an int, so the cast at the end cannot overflow.
    // Negative numbers within them are let through.
    const double value = commandline::numberOption(*text, name, -1e6, 1e6);
    // "188" equals its floor and passes, while "1.5" has the floor 1 and is refused.
    if (value != std::floor(value)) throw commandline::UsageError(std::string(name) + " takes a whole number");
    return int(value);
}

// The lengths are read straight from the configuration, but the model frame rate is asked of a
// temporary diarizer built over it.
void print(const std::string& label, const SortformerConfig& c) {
    std::cout << label << " chunkLen " << c.chunkLen << " leftContext " << c.chunkLeftContext << " rightContext "
              << c.chunkRightContext << " fifoLen " << c.fifoLen << " spkcacheLen " << c.spkcacheLen << " period "
              << c.spkcacheUpdatePeriod << " chunkMelFrames " << c.chunkMelFrames() << " frameSeconds "
              << shortest(c.frameDurationSeconds()) << " modelFrameHz "
              << shortest(*velomir::SortformerDiarizer(c).modelFrameHz()) << "\n";
}

void runSortformerConfig(commandline::CommandArguments& arguments) {
    const auto command = arguments.positional("presets, make or compatible");
    if (command == "presets") {
        arguments.finish();
        // The default preset comes first under its own label, ahead of the loop over all variants.
        print("default", SortformerConfig::defaultPreset());
        for (auto variant : names::allVariants) print(names::caseName(variant), SortformerConfig::preset(variant));
    } else if (command == "make") {
        // Every value not typed comes from this preset, so "make --chunk-len 10" changes the chunk
        // length and starts from the default for the rest.
        const auto base = SortformerConfig::defaultPreset();
        const int chunkLen = wholeValue(arguments, "--chunk-len", base.chunkLen);
        const int fifoLen = wholeValue(arguments, "--fifo-len", base.fifoLen);
        const int spkcacheLen = wholeValue(arguments, "--spkcache-len", base.spkcacheLen);
        const int period = wholeValue(arguments, "--period", base.spkcacheUpdatePeriod);
        const int silence = wholeValue(arguments, "--silence-frames", base.spkcacheSilFramesPerSpk);
        arguments.finish();
        // The two context lengths and the precision are always the preset's, since no option sets
        // them. The printed values are those of the object make() returns, which may differ from
        // the typed ones.
        print("made", SortformerConfig::make(std::nullopt, base.precision, chunkLen, base.chunkLeftContext,
                                             base.chunkRightContext, fifoLen, spkcacheLen, period, silence));
    } else if (command == "compatible") {
        // Two separate statements fix the reading order, so the first word typed is the first
        // variant printed.
        const auto first = variantArgument(arguments, "VARIANT");
        const auto second = variantArgument(arguments, "VARIANT");
        arguments.finish();
        const bool same = SortformerConfig::preset(first).isCompatible(SortformerConfig::preset(second));
        std::cout << names::caseName(first) << " " << names::caseName(second) << (same ? " compatible" : " not compatible")
                  << "\n";
    } else {
        throw commandline::UsageError("sortformer-config takes presets, make or compatible, not '" + command + "'");
    }
}

}  // namespace

CommandGroup sortformerConfigGroup() {
    return {"sortformer-config",
            "the streaming Sortformer configurations (SortformerConfig)",
            {{"sortformer-config presets", "prints every preset's lengths, window in mel frames and frame rate"},
             {"sortformer-config make [--chunk-len N] [--fifo-len N] [--spkcache-len N] [--period N] [--silence-frames N]",
              "prints a hand-made configuration as the normalising constructor leaves it"},
             {"sortformer-config compatible VARIANT VARIANT",
              "prints whether two presets share the model's input shapes"}},
            runSortformerConfig};
}

}  // namespace velomirdev
