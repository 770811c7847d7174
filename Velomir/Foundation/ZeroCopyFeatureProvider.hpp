#pragma once
// Feature providers that hand existing values to a model without copying them: the arrays the
// caller holds are the arrays the model reads.
#include "Platform/CoreML/MLFeatureProvider.hpp"

#include <map>
#include <memory>
#include <string>

namespace velomir {

class ZeroCopyFeatureProvider : public coreml::MLDictionaryFeatureProvider {
public:
    explicit ZeroCopyFeatureProvider(std::map<std::string, coreml::MLFeatureValue> features)
        : MLDictionaryFeatureProvider(std::move(features)) {}

    const std::map<std::string, coreml::MLFeatureValue>& features() const noexcept {
        return dictionary();
    }

    // A provider holding `source`'s value of `name` under `newName`; null when it has none.
    static std::shared_ptr<ZeroCopyFeatureProvider> renaming(
        const coreml::MLFeatureProvider& source, const std::string& name,
        const std::string& newName);
};

// The diarizer's provider: its renaming form adds the value to a map of other features.
class ZeroCopyDiarizerFeatureProvider : public ZeroCopyFeatureProvider {
public:
    using ZeroCopyFeatureProvider::ZeroCopyFeatureProvider;

    // `features` plus `source`'s value of `name` under `newName`; null when it has none.
    static std::shared_ptr<ZeroCopyDiarizerFeatureProvider> adding(
        std::map<std::string, coreml::MLFeatureValue> features,
        const coreml::MLFeatureProvider& source, const std::string& name,
        const std::string& newName);
};

}  // namespace velomir
