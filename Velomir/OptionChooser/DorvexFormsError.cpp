/*
 * Builds the error values of the option chooser, pairing each case with its payload and finished
 * message.
 */
#include "Velomir/OptionChooser/DorvexFormsError.hpp"

namespace velomir {

DorvexFormsError DorvexFormsError::invalidOptionCount(std::int64_t received) {
    // The range is spelled out in the text, so a change to DorvexFormsLimits must be repeated
    // here.
    return {Case::invalidOptionCount, received, {},
            "DORVEX-FORMS requires 2\u201332 options; received " + std::to_string(received) + "."};
}

// The index counts from zero as encode passes it, so an empty second option is reported as option
// 1.
DorvexFormsError DorvexFormsError::emptyOption(std::int64_t index) {
    return {Case::emptyOption, index, {}, "DORVEX-FORMS option " + std::to_string(index) + " is empty."};
}

DorvexFormsError DorvexFormsError::invalidModel(const std::string& detail) {
    return {Case::invalidModel, 0, detail, "Invalid DORVEX-FORMS model: " + detail};
}

DorvexFormsError DorvexFormsError::invalidOutput(const std::string& detail) {
    return {Case::invalidOutput, 0, detail, "Invalid DORVEX-FORMS output: " + detail};
}

DorvexFormsError DorvexFormsError::emptyContext() {
    return {Case::emptyContext, 0, {}, "DORVEX-FORMS requires a nonempty context."};
}

}  // namespace velomir
