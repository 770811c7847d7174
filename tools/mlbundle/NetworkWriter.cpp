/*
 * Draws reproducible pseudo-random weights and records a network's weights, inputs and outputs in
 * its description while the base writer builds the program. The recorded arrays keep call order.
 */
#include "tools/mlbundle/NetworkWriter.hpp"

namespace mlbundle {

std::vector<float> DrawnWeights::values(const std::string&, const Shape& shape, double spread, double center) {
    // A linear congruential sequence; the seed's multiplier spreads neighbouring seeds apart.
    std::uint32_t state = ++seed_ * 2654435761u + 12345u;
    std::vector<float> values(countOf(shape));
    for (auto& value : values) {
        state = state * 1664525u + 1013904223u;
        // The state's top 24 bits give a unit in [0, 1): 0 maps to center − spread, 2^23 to
        // exactly center.
        const double unit = static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
        value = static_cast<float>(center + spread * (2 * unit - 1));
    }
    return values;
}

void DrawnWeights::stored(const std::string& name, const Shape& shape, std::vector<double> values) {
    description_.weights.push_back({name, shape, keepValues_ ? std::move(values) : std::vector<double>{}});
}

// DrawnWeights is the first base, so it is already constructed when the library's writer receives
// `*this` as its weight source. Swapping the bases would hand over an unbuilt object.
NetworkWriter::NetworkWriter(BundleBuilder& builder, NetworkDescription& description, bool keepWeightValues)
    : DrawnWeights(description, keepWeightValues),
      coreml::programwriter::NetworkWriter(builder, description.computeType, *this),
      builder_(builder),
      description_(description) {}

Value NetworkWriter::input(const std::string& name, const Shape& shape) {
    description_.inputs.push_back({name, shape, {}});
    return coreml::programwriter::NetworkWriter::input(name, shape);
}

void NetworkWriter::output(const Value& value) {
    coreml::programwriter::NetworkWriter::output(value);
    description_.outputs.push_back({value.name, value.shape, {}});
}

}  // namespace mlbundle
