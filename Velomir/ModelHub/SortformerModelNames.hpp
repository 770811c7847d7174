#pragma once
// The Sortformer diarizer's model builds, variants and file names, and the input geometry each
// variant was exported with (the diarizer's configuration of a variant is built from it, in
// Velomir/Diarization/EndToEnd/SortformerConfig.hpp).
#include "Velomir/Foundation/RawValues.hpp"
#include "Velomir/ModelHub/ModelNameSet.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velomir::ModelNames::Sortformer {

enum class ModelPrecision { fp16, palettized };

constexpr RawValueTable<ModelPrecision, 2> rawValueTable(ModelPrecision) {
    return {{{{ModelPrecision::fp16, "fp16"}, {ModelPrecision::palettized, "palettized"}}}};
}

// "v3/fp16" or "v3/palettized".
std::string folder(ModelPrecision precision);

enum class Variant {
    fastV2, fastV2_1, balancedV2, balancedV2_1, highContextV2, highContextV2_1, efficientV2_1,
};
inline constexpr std::array<Variant, 7> allVariants{
    Variant::fastV2,        Variant::fastV2_1,        Variant::balancedV2,   Variant::balancedV2_1,
    Variant::highContextV2, Variant::highContextV2_1, Variant::efficientV2_1};
inline constexpr Variant defaultVariant = Variant::fastV2_1;

inline constexpr std::string_view defaultFolder = "v3/fp16";
inline constexpr std::string_view offlineModelStem = "SortformerOffline_v2.1";
inline constexpr std::string_view defaultModelFile = "v3/fp16/Sortformer_v2.1.mlmodelc";

// "fastV2", "highContextV2_1" and so on: the variant's name in code and in messages.
std::string caseName(Variant variant);
// The variant of that case name; nothing for another text.
std::optional<Variant> variantNamed(std::string_view caseName);
// "Sortformer_v2", "SortformerViraziLow_v2.1" and so on.
std::string modelName(Variant variant);
// The precision's folder, "/", the variant's model name, ".mlmodelc".
std::string modelFile(Variant variant, ModelPrecision precision = ModelPrecision::fp16);
// The streaming input a variant's model was exported with, in encoder frames.
struct ExportGeometry {
    int chunkLen, chunkRightContext, fifoLen, spkcacheUpdatePeriod;
};
ExportGeometry exportGeometry(Variant variant);
// The speaker cache length, left context and subsampling factor every variant shares.
inline constexpr int exportSpeakerCacheLength = 188;
inline constexpr int exportChunkLeftContext = 1;
inline constexpr int exportSubsampling = 8;
// The seven variants' files at fp16.
const NameSet& requiredModels();

}  // namespace velomir::ModelNames::Sortformer

namespace velomir::ModelNames {
// The precision's folder, "/", "SortformerOffline_v2.1", ".mlmodelc".
std::string sortformerOffline(Sortformer::ModelPrecision precision);
}  // namespace velomir::ModelNames
