#include "Velomir/ModelHub/SortformerModelNames.hpp"

namespace velomir::ModelNames::Sortformer {
namespace {

struct Export {
    const char* modelName;
    ExportGeometry geometry;
};

Export exported(Variant variant) {
    switch (variant) {
    case Variant::fastV2: return {"Sortformer_v2", {6, 7, 40, 31}};
    case Variant::fastV2_1: return {"Sortformer_v2.1", {6, 7, 40, 31}};
    case Variant::balancedV2: return {"SortformerViraziLow_v2", {6, 7, 188, 144}};
    case Variant::balancedV2_1: return {"SortformerViraziLow_v2.1", {6, 7, 188, 144}};
    case Variant::highContextV2: return {"SortformerViraziHigh_v2", {340, 40, 40, 340}};
    case Variant::highContextV2_1: return {"SortformerViraziHigh_v2.1", {340, 40, 40, 340}};
    case Variant::efficientV2_1: return {"SortformerEfficient_v2.1", {25, 7, 40, 31}};
    }
    return exported(Variant::fastV2_1);
}

}  // namespace

std::string folder(ModelPrecision precision) { return "v3/" + std::string(rawValue(precision)); }

std::string modelName(Variant variant) { return exported(variant).modelName; }

ExportGeometry exportGeometry(Variant variant) { return exported(variant).geometry; }

std::string modelFile(Variant variant, ModelPrecision precision) {
    return folder(precision) + "/" + modelName(variant) + ".mlmodelc";
}

const NameSet& requiredModels() {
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
