/*
 * Answers name lookups over a map of feature values: names come back sorted, as both containers
 * are ordered, and an unknown name gives nothing instead of an error.
 */
#include "Platform/CoreML/MLFeatureProvider.hpp"

namespace coreml {

std::set<std::string> keysOf(const std::map<std::string, MLFeatureValue>& values) {
    std::set<std::string> names;
    for (const auto& [name, value] : values) names.insert(name);
    return names;
}

std::set<std::string> MLDictionaryFeatureProvider::featureNames() const {
    return keysOf(dictionary_);
}

std::optional<MLFeatureValue> MLDictionaryFeatureProvider::featureValue(
    const std::string& name) const {
    auto found = dictionary_.find(name);
    if (found == dictionary_.end()) return std::nullopt;
    return found->second;
}

}  // namespace coreml
