/*
 * Builds the English phrases that say how many dictations there are and how much room they take.
 * The longer phrases are put together from groupedCount(), dictationCount() and sizeText(), which
 * use whole-number arithmetic only, so no floating-point rounding enters.
 */
#include "Sources/Quendra/History/History.hpp"

#include <algorithm>
#include <cstdint>

namespace quendra {
namespace {

// `value` divided by `unit`, rounded to the nearest whole number, halves away from zero.
uint64_t roundedQuotient(uint64_t value, uint64_t unit) { return value / unit + (value % unit >= (unit + 1) / 2); }

// x = bytes / unit: one decimal below 9.95, else a whole number.
std::string decimalSize(uint64_t bytes, uint64_t unit, const char* name) {
    // The bound is where one decimal would round up to 10.0: in MB, 9,949,999 bytes give 99
    // tenths, "9.9 MB", while 9,950,000 take the whole-number form, "10 MB".
    if (bytes < unit / 100 * 995) {
        uint64_t tenths = roundedQuotient(bytes, unit / 10);
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + name;
    }
    return std::to_string(roundedQuotient(bytes, unit)) + " " + name;
}

}  // namespace

std::string History::groupedCount(int64_t number) {
    // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude does not fit in
    // int64_t.
    uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    std::string digits = std::to_string(magnitude);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // For 12345 the comma goes before the 3, where three digits are left.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return number < 0 ? "-" + grouped : grouped;
}

std::string History::sizeText(int64_t bytes) {
    uint64_t size = bytes < 0 ? 0 : static_cast<uint64_t>(bytes);
    // The bounds lie half a step below the next unit, so nothing prints as 1000 KB or 1000 MB.
    // Zero and negative sizes become 1 KB.
    if (size < 999'500) return std::to_string(std::max<uint64_t>(roundedQuotient(size, 1000), 1)) + " KB";
    if (size < 999'500'000) return decimalSize(size, 1'000'000, "MB");
    return decimalSize(size, 1'000'000'000, "GB");
}

std::string History::dictationCount(int64_t count) {
    return count == 1 ? "1 dictation" : groupedCount(count) + " dictations";
}

std::string History::storageCaption(int64_t count, int64_t bytes) {
    std::string caption = dictationCount(count) + ", stored only on this computer";
    if (count >= 1 && bytes >= 1) caption += " (" + sizeText(bytes) + ")";
    return caption;
}

std::string History::sizeEstimate(int64_t count, int64_t bytesEach) {
    int64_t total = 0;
    // A product too large for int64_t is shown as the largest value.
    if (__builtin_mul_overflow(count, bytesEach, &total)) total = INT64_MAX;
    return dictationCount(count) + " is about " + sizeText(total) + ".";
}

std::string History::deletePrompt(int64_t count) {
    return count == 1 ? "Delete the oldest dictation?" : "Delete the " + groupedCount(count) + " oldest dictations?";
}

}  // namespace quendra
