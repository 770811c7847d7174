/*
 * Checks and prints an enhancer configuration through the raw values of its enums, which come out
 * empty, or fail to convert back, for a number outside the known cases.
 */
#include "Velomir/VAD/Enhancement/LocalVqeConfig.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/VAD/Enhancement/LocalVqeError.hpp"

namespace velomir {
namespace {

// The caller works out `known`; the message carries the enum's number, so a variant cast from 7
// reads "got 7".
template <typename Enum>
void requireKnownCase(const char* field, Enum value, bool known) {
    if (!known)
        throw LocalVqeError::modelLoadingFailed(fieldOutOfRange(field, "a known case", static_cast<int>(value)));
}

}  // namespace

void LocalVqeConfig::validate() const {
    requireKnownCase("variant", variant, !rawValue(variant).empty());
    requireKnownCase("chunk", chunk, !rawValue(chunk).empty());
    // Compute units are checked by a round trip: the raw value has to convert back to a case.
    requireKnownCase("computeUnits", computeUnits, coreml::computeUnitsFromRawValue(coreml::rawValue(computeUnits)).has_value());
}

std::string LocalVqeConfig::describe() const {
    return ConfigFields()
        .add("variant", rawValue(variant))
        .add("chunk", rawValue(chunk))
        .add("computeUnits", coreml::computeUnitsName(computeUnits))
        .text();
}

}  // namespace velomir
