#include "Platform/Accessibility/Accessibility.hpp"

namespace accessibility {

AccessibilityService::MultipleResult AccessibilityService::copyMultipleAttributeValues(
    const Element& element, const std::vector<std::string>& attributes, bool stopOnError) {
    MultipleResult result;
    for (const auto& attribute : attributes) {
        auto value = copyAttributeValue(element, attribute);
        // A time-out stops the call whatever was asked: the application is not answering.
        if (value.error == AXError::cannotComplete || (stopOnError && value.error != AXError::success)) {
            result.error = value.error;
            return result;
        }
        result.values.push_back(std::move(value));
    }
    return result;
}

}  // namespace accessibility
