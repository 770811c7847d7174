#include "Velomir/ModelHub/SortformerModelNames.hpp"

#include "Velomir/Diarization/EndToEnd/SortformerConfig.hpp"

namespace velomir::ModelNames::Sortformer {
namespace {

struct Geometry {
    const char* modelName;
    int chunkLen, chunkRightContext, fifoLen, spkcacheUpdatePeriod;
};

Geometry geometry(Variant variant) {
    switch (variant) {
    case Variant::fastV2: return {"Sortformer_v2", 6, 7, 40, 31};
    case Variant::fastV2_1: return {"Sortformer_v2.1", 6, 7, 40, 31};
    case Variant::balancedV2: return {"SortformerViraziLow_v2", 6, 7, 188, 144};
    case Variant::balancedV2_1: return {"SortformerViraziLow_v2.1", 6, 7, 188, 144};
    case Variant::highContextV2: return {"SortformerViraziHigh_v2", 340, 40, 40, 340};
    case Variant::highContextV2_1: return {"SortformerViraziHigh_v2.1", 340, 40, 40, 340};
    case Variant::efficientV2_1: return {"SortformerEfficient_v2.1", 25, 7, 40, 31};
    }
    return geometry(Variant::fastV2_1);
}

constexpr int kSpeakerCacheLength = 188;
constexpr int kSubsampling = 8;

}  // namespace

std::string folder(ModelPrecision precision) { return "v3/" + std::string(rawValue(precision)); }

std::string modelName(Variant variant) { return geometry(variant).modelName; }

std::string modelFile(Variant variant, ModelPrecision precision) {
    return folder(precision) + "/" + modelName(variant) + ".mlmodelc";
}

SortformerConfig config(Variant variant) {
    const auto g = geometry(variant);
    SortformerConfig configuration;  // the shipped values of every other field
    configuration.modelVariant = variant;
    configuration.precision = ModelPrecision::fp16;
    configuration.chunkLen = g.chunkLen;
    configuration.chunkLeftContext = 1;
    configuration.chunkRightContext = g.chunkRightContext;
    configuration.fifoLen = g.fifoLen;
    configuration.spkcacheLen = kSpeakerCacheLength;
    configuration.spkcacheUpdatePeriod = g.spkcacheUpdatePeriod;
    return configuration;
}

bool matches(Variant variant, const SortformerConfig& configuration) {
    const auto g = geometry(variant);
    const int window = (configuration.chunkLen + configuration.chunkLeftContext +
                        configuration.chunkRightContext) * configuration.subsamplingFactor;
    return window == kSubsampling * (g.chunkLen + 1 + g.chunkRightContext) &&
           configuration.fifoLen == g.fifoLen && configuration.spkcacheLen == kSpeakerCacheLength;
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
