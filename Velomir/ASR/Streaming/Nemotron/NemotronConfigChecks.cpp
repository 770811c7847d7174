/*
 * Holds configuration numbers and cache shapes to fixed bounds and throws at the first one that
 * breaks them. Range checks go through requireWithin, whose bounds are inclusive, and every
 * failure leaves through refuse, so the messages share one form.
 */
#include "Velomir/ASR/Streaming/Nemotron/NemotronConfigChecks.hpp"

#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"

#include <charconv>
#include <limits>
#include <string>

namespace velomir::nemotronchecks {
namespace {

std::string text(std::int64_t number) {
    // The longest 64-bit value takes 20 characters with its sign. to_chars writes no terminator,
    // so the returned end sets the length.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return std::string(digits, end);
}

[[noreturn]] void refuse(std::string_view key, const std::string& value, const std::string& rule) {
    throw ASRError::processingFailed("Invalid metadata.json value: " + std::string(key) + " = " +
                                     value + " (" + rule + ")");
}

}  // namespace

void requireWithin(std::string_view key, std::int64_t value, std::int64_t lowest,
                   std::int64_t highest) {
    if (value < lowest || value > highest)
        refuse(key, text(value), "must be from " + text(lowest) + " to " + text(highest));
}

void requireInt32(std::string_view key, std::int64_t value) {
    requireWithin(key, value, std::numeric_limits<std::int32_t>::min(),
                  std::numeric_limits<std::int32_t>::max());
}

void requireCacheShape(std::string_view key, const std::vector<std::int64_t>& shape) {
    if (shape.size() != 4) refuse(key, coreml::shapeText(shape), "must have 4 dimensions");
    std::int64_t elements = 1;
    for (const auto dimension : shape) {
        // Must come before the division below, where a zero dimension already multiplied in would
        // be the divisor.
        if (dimension < 1) refuse(key, coreml::shapeText(shape), "every dimension must be at least 1");
        // Checked before multiplying, so the product never overflows.
        if (dimension > kMaxCacheElements / elements)
            refuse(key, coreml::shapeText(shape),
                   "must hold at most " + text(kMaxCacheElements) + " elements");
        // After 1, 1024 and 1024 the product is 2^20, so the fourth dimension may be at most 64.
        elements *= dimension;
    }
}

}  // namespace velomir::nemotronchecks
