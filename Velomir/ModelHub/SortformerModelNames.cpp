/*
 * Maps each diarizer variant to its names, model file and export geometry through a single switch,
 * so that a variant's facts stay together in one record. Lookups by variant read that record, and
 * the lookup by text walks allVariants and compares case names against it. File paths are joined
 * from the precision's folder, the stem and the bundle extension.
 */
#include "Velomir/ModelHub/SortformerModelNames.hpp"

namespace velomir::ModelNames::Sortformer {
namespace {

struct Export {
    const char* caseName;
    const char* modelName;
    ExportGeometry geometry;
};

// The braces follow ExportGeometry's field order, so balancedV2 has chunkLen 6, chunkRightContext
// 7, fifoLen 188 and spkcacheUpdatePeriod 144.
Export exported(Variant variant) {
    switch (variant) {
    case Variant::fastV2: return {"fastV2", "Sortformer_v2", {6, 7, 40, 31}};
    case Variant::fastV2_1: return {"fastV2_1", "Sortformer_v2.1", {6, 7, 40, 31}};
    case Variant::balancedV2: return {"balancedV2", "SortformerViraziLow_v2", {6, 7, 188, 144}};
    case Variant::balancedV2_1: return {"balancedV2_1", "SortformerViraziLow_v2.1", {6, 7, 188, 144}};
    case Variant::highContextV2: return {"highContextV2", "SortformerViraziHigh_v2", {340, 40, 40, 340}};
    case Variant::highContextV2_1: return {"highContextV2_1", "SortformerViraziHigh_v2.1", {340, 40, 40, 340}};
    case Variant::efficientV2_1: return {"efficientV2_1", "SortformerEfficient_v2.1", {25, 7, 40, 31}};
    }
    // Reached only by a value outside the enumeration, which gets fastV2_1's record; the recursion
    // ends after one step.
    return exported(Variant::fastV2_1);
}

}  // namespace

std::string folder(ModelPrecision precision) { return "v3/" + std::string(rawValue(precision)); }

std::string caseName(Variant variant) { return exported(variant).caseName; }

std::optional<Variant> variantNamed(std::string_view name) {
    // The match is exact, case included: "fastV2_1" is found, "FastV2_1" is not.
    for (auto variant : allVariants)
        if (name == exported(variant).caseName) return variant;
    return std::nullopt;
}

std::string modelName(Variant variant) { return exported(variant).modelName; }

ExportGeometry exportGeometry(Variant variant) { return exported(variant).geometry; }

std::string modelFile(Variant variant, ModelPrecision precision) {
    return folder(precision) + "/" + modelName(variant) + ".mlmodelc";
}

const NameSet& requiredModels() {
    // Built on the first call and kept until the program exits, so callers may hold the reference.
    static const NameSet files = [] {
        NameSet all;
        for (auto variant : allVariants) all.insert(modelFile(variant, ModelPrecision::fp16));
        return all;
    }();
    return files;
}

}  // namespace velomir::ModelNames::Sortformer

namespace velomir::ModelNames {

std::string sortformerOffline(Sortformer::ModelPrecision precision) {
    return Sortformer::folder(precision) + "/" + std::string(Sortformer::offlineModelStem) +
           ".mlmodelc";
}

}  // namespace velomir::ModelNames
