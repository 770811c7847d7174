/*
 * Builds providers that offer one value of an existing provider under a new name, alone or beside
 * a map of other features. The value is looked up first, so a missing one gives null before a
 * provider is made.
 */
#include "Velomir/Foundation/ZeroCopyFeatureProvider.hpp"

namespace velomir {

std::shared_ptr<ZeroCopyFeatureProvider> ZeroCopyFeatureProvider::renaming(
    const coreml::MLFeatureProvider& source, const std::string& name, const std::string& newName) {
    auto value = source.featureValue(name);
    if (!value) return nullptr;
    return std::make_shared<ZeroCopyFeatureProvider>(
        std::map<std::string, coreml::MLFeatureValue>{{newName, *value}});
}

std::shared_ptr<ZeroCopyDiarizerFeatureProvider> ZeroCopyDiarizerFeatureProvider::adding(
    std::map<std::string, coreml::MLFeatureValue> features, const coreml::MLFeatureProvider& source,
    const std::string& name, const std::string& newName) {
    auto value = source.featureValue(name);
    if (!value) return nullptr;
    // Replaces a feature already held under `newName`, so the source's value wins.
    features[newName] = *value;
    return std::make_shared<ZeroCopyDiarizerFeatureProvider>(std::move(features));
}

}  // namespace velomir
