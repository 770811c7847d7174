#pragma once
// A set of named feature values: what a model reads as input and what it returns as output.
#include "Platform/CoreML/MLFeatureValue.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace coreml {

class MLFeatureProvider {
public:
    virtual ~MLFeatureProvider() = default;
    virtual std::set<std::string> featureNames() const = 0;
    // The value stored under `name`, or nothing.
    virtual std::optional<MLFeatureValue> featureValue(const std::string& name) const = 0;
};

// A provider backed by a map of values (stored as given, arrays not copied).
class MLDictionaryFeatureProvider : public MLFeatureProvider {
public:
    MLDictionaryFeatureProvider() = default;
    explicit MLDictionaryFeatureProvider(std::map<std::string, MLFeatureValue> dictionary)
        : dictionary_(std::move(dictionary)) {}

    std::set<std::string> featureNames() const override;
    std::optional<MLFeatureValue> featureValue(const std::string& name) const override;
    const std::map<std::string, MLFeatureValue>& dictionary() const noexcept { return dictionary_; }

private:
    std::map<std::string, MLFeatureValue> dictionary_;
};

// The names of a map's keys, for providers that keep their values in a map.
std::set<std::string> keysOf(const std::map<std::string, MLFeatureValue>& values);

}  // namespace coreml
