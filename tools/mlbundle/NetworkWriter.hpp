#pragma once
// The library's network writer (Platform/CoreML/ProgramWriter/NetworkWriter.hpp) over weights
// drawn as NetworkBundles.hpp draws them, the network listed in its description: every input,
// output and weight as stored, so a reference can recompute its outputs.
#include "Platform/CoreML/ProgramWriter/NetworkWriter.hpp"
#include "tools/mlbundle/NetworkBundles.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace mlbundle {

// Each weight drawn uniform in [center − spread, center + spread] from the next seed, so a
// network's weights depend only on their order; each stored one listed in the description.
class DrawnWeights : public coreml::programwriter::WeightSource {
public:
    DrawnWeights(NetworkDescription& description, bool keepValues) : description_(description), keepValues_(keepValues) {}
    std::vector<float> values(const std::string& name, const Shape& shape, double spread, double center) override;
    // Every weight is listed; its values only when they are kept.
    bool wantsStored() const override { return true; }
    void stored(const std::string& name, const Shape& shape, std::vector<double> values) override;

private:
    NetworkDescription& description_;
    bool keepValues_;
    std::uint32_t seed_ = 0;
};

class NetworkWriter : private DrawnWeights, public coreml::programwriter::NetworkWriter {
public:
    // Weights, constants and results take the description's computeType. Without
    // `keepWeightValues` the description lists each weight's name and shape only: a network of
    // real size would hold gigabytes of them as doubles.
    NetworkWriter(BundleBuilder& builder, NetworkDescription& description, bool keepWeightValues = true);

    BundleBuilder& builder() noexcept { return builder_; }
    // fp32 function inputs and outputs, listed in the description.
    Value input(const std::string& name, const Shape& shape);
    void output(const Value& value);

private:
    BundleBuilder& builder_;
    NetworkDescription& description_;
};

}  // namespace mlbundle
