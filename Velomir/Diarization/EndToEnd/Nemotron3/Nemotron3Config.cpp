/*
 * Resolves a variant name to a configuration, and checks or prints one. A name is looked up among
 * the presets first and then in the split table; a quantized name takes the configuration of its
 * base and changes the model file name alone. The presets set the chunk, context, FIFO and cache
 * lengths and leave the other settings at their defaults. Construction checks nothing, so a
 * configuration with edited fields has to go through validate().
 */
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Config.hpp"

#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Error.hpp"
#include "Velomir/Diarization/EndToEnd/SpeakerCacheConfigFields.hpp"

#include <array>
#include <utility>

namespace velomir {
namespace {

// Holds a factory pointer rather than a configuration, so a lookup builds just the one that
// matches.
struct Preset {
    std::string_view name;
    Nemotron3Config (*make)();
};

const std::array<Preset, 9>& presets() {
    static const std::array<Preset, 9> table{{
        {"offline", &Nemotron3Config::offline},
        {"low", &Nemotron3Config::low},
        {"verylow", &Nemotron3Config::verylow},
        {"ultra", &Nemotron3Config::ultra},
        {"fast", &Nemotron3Config::fast},
        {"efficient", &Nemotron3Config::efficient},
        {"fast24", &Nemotron3Config::fast24},
        {"fast32", &Nemotron3Config::fast32},
        {"fast128", &Nemotron3Config::fast128},
    }};
    return table;
}

// A row carries what differs between split variants; listedVariant() supplies the lengths they
// share.
struct SplitVariant {
    std::string_view name;
    int chunkLen;
    std::string_view modelFileName;
};

constexpr std::array<SplitVariant, 6> splitVariants{{
    {"fast32-split", 32, "Nemotron3Diarizer_s32_split.mlmodelc"},
    {"fast32-split-w8a8", 32, "Nemotron3Diarizer_s32_split_w8a8.mlmodelc"},
    {"c128-split", 128, "Nemotron3Diarizer_c128_split.mlmodelc"},
    {"c128-split-w8a8", 128, "Nemotron3Diarizer_c128_split_w8a8.mlmodelc"},
    {"c192-split", 192, "Nemotron3Diarizer_c192_split.mlmodelc"},
    {"c256-split", 256, "Nemotron3Diarizer_c256_split.mlmodelc"},
}};

std::optional<Nemotron3Config> listedVariant(std::string_view variant) {
    for (const auto& preset : presets())
        if (preset.name == variant) return preset.make();
    // All split variants use no left context, 4 frames of right context, a FIFO of 40, a cache of
    // 264 and an update period of 40, as the fast presets do. For "c192-split" that makes 196
    // chunk frames and 264 + 40 + 196 = 500 frames in total.
    for (const auto& split : splitVariants)
        if (split.name == variant) return Nemotron3Config(split.chunkLen, 0, 4, 40, 264, 40, std::string(split.modelFileName), true);
    return std::nullopt;
}

// Every ".mlmodelc" in the name becomes "_int8.mlmodelc".
std::string quantizedFileName(const std::string& fileName) {
    constexpr std::string_view extension = ".mlmodelc", quantized = "_int8.mlmodelc";
    std::string result;
    std::size_t from = 0;
    // The search continues in the source string behind the extension just replaced, so inserted
    // text is never matched again. "a.mlmodelc" becomes "a_int8.mlmodelc", and a name without the
    // extension comes back unchanged.
    for (auto at = fileName.find(extension); at != std::string::npos; at = fileName.find(extension, from)) {
        result.append(fileName, from, at - from).append(quantized);
        from = at + extension.size();
    }
    return result.append(fileName, from);
}

}  // namespace

Nemotron3Config::Nemotron3Config(int chunkLen, int chunkLeftContext, int chunkRightContext, int fifoLen, int spkcacheLen,
                                 int spkcacheUpdatePeriod, std::string modelFileName, bool splitGraph)
    : chunkLen(chunkLen), chunkLeftContext(chunkLeftContext), chunkRightContext(chunkRightContext), fifoLen(fifoLen),
      spkcacheLen(spkcacheLen), spkcacheUpdatePeriod(spkcacheUpdatePeriod), modelFileName(std::move(modelFileName)),
      splitGraph(splitGraph) {}

// The numbers are positional: chunk, left context, right context, FIFO, cache, update period. All
// are ints, so two swapped values would still compile.
Nemotron3Config Nemotron3Config::offline() { return {340, 0, 40, 40, 264, 300, "Nemotron3Diarizer_offline.mlmodelc"}; }
Nemotron3Config Nemotron3Config::low() { return {9, 0, 4, 264, 264, 222, "Nemotron3Diarizer_low.mlmodelc"}; }
Nemotron3Config Nemotron3Config::verylow() { return {6, 0, 2, 264, 264, 222, "Nemotron3Diarizer_verylow.mlmodelc"}; }
Nemotron3Config Nemotron3Config::ultra() { return {3, 0, 1, 264, 264, 222, "Nemotron3Diarizer_ultra.mlmodelc"}; }
Nemotron3Config Nemotron3Config::fast() { return {9, 0, 4, 40, 264, 40, "Nemotron3Diarizer_fast.mlmodelc"}; }
Nemotron3Config Nemotron3Config::efficient() { return {48, 0, 4, 264, 264, 222, "Nemotron3Diarizer_efficient.mlmodelc"}; }
Nemotron3Config Nemotron3Config::fast24() { return {24, 0, 4, 40, 264, 40, "Nemotron3Diarizer_fast24.mlmodelc"}; }
Nemotron3Config Nemotron3Config::fast32() { return {32, 0, 4, 40, 264, 40, "Nemotron3Diarizer_fast32.mlmodelc"}; }
Nemotron3Config Nemotron3Config::fast128() { return {128, 0, 4, 40, 264, 40, "Nemotron3Diarizer_fast128.mlmodelc"}; }

void Nemotron3Config::validate() const {
    // The shared rules run first, and the first problem found is the one thrown; later fields are
    // then not looked at.
    if (auto problem = speakercache::fieldProblem(*this)) throw Nemotron3Error::invalidState(*problem);
    if (upsampleFactor < 1)
        throw Nemotron3Error::invalidState(fieldOutOfRange("upsampleFactor", "at least 1", upsampleFactor));
    if (modelFileName.empty())
        throw Nemotron3Error::invalidState(fieldOutOfRange("modelFileName", "not empty", std::string_view("\"\"")));
}

std::string Nemotron3Config::describe() const {
    ConfigFields fields;
    fields.add("modelFileName", modelFileName).add("splitGraph", splitGraph).add("upsampleFactor", upsampleFactor);
    return speakercache::addFields(fields, *this).text();
}

std::optional<Nemotron3Config> Nemotron3Config::fromVariant(std::string_view variant) {
    constexpr std::string_view suffix = "-int8";
    // One suffix only: a quantized model is never quantized again.
    if (variant.ends_with(suffix)) {
        if (auto base = listedVariant(variant.substr(0, variant.size() - suffix.size()))) {
            base->modelFileName = quantizedFileName(base->modelFileName);
            return base;
        }
    }
    // Also reached when the name without its suffix is unknown. "low-int8-int8" is cut to
    // "low-int8", which is not listed, and the full name is not listed either, so the result is
    // empty.
    return listedVariant(variant);
}

}  // namespace velomir
