/*
 * Hands callers one process-wide ATSPIAccessibility, constructed on the first call.
 */
#include "Platform/ATSPI/ATSPIAccessibility.hpp"

namespace accessibility {

AccessibilityService& systemAccessibility() {
    static ATSPIAccessibility service;
    return service;
}

}  // namespace accessibility
