/*
 * Turns a context and its options into fixed-size, zero-filled arrays of byte codes and rejects
 * bad input before any of it is stored for that part. Text beyond a limit is dropped and noted,
 * not refused.
 */
#include "Velomir/OptionChooser/DorvexFormsEncoding.hpp"

#include "Velomir/OptionChooser/DorvexFormsError.hpp"

#include <algorithm>

namespace velomir {
namespace {

// Stores the first `limit` bytes of `text` from `into`; whether it had more.
bool storeBytes(const std::string& text, std::int32_t* into, std::int64_t limit) {
    const auto kept = std::min<std::size_t>(text.size(), std::size_t(limit));
    // The cast through unsigned char keeps bytes above 127 positive where char is signed: 0xC3 is
    // stored as 195 + 1 = 196, not as a negative number.
    for (std::size_t j = 0; j < kept; ++j) into[j] = std::int32_t(static_cast<unsigned char>(text[j])) + 1;
    return text.size() > std::size_t(limit);
}

}  // namespace

DorvexFormsEncoding DorvexFormsEncoding::encode(const std::string& context, const std::vector<std::string>& options) {
    using Limits = DorvexFormsLimits;
    if (context.empty()) throw DorvexFormsError::emptyContext();
    const auto count = std::int64_t(options.size());
    if (count < Limits::minOptions || count > Limits::maxOptions) throw DorvexFormsError::invalidOptionCount(count);
    DorvexFormsEncoding encoding;
    encoding.contextWasTruncated = storeBytes(context, encoding.contextIds.data(), Limits::maxContextBytes);
    for (std::int64_t i = 0; i < count; ++i) {
        const auto& option = options[std::size_t(i)];
        if (option.empty()) throw DorvexFormsError::emptyOption(i);
        // Row i starts at i * 96, so option 2 fills positions from 192 on.
        if (storeBytes(option, encoding.optionIds.data() + i * Limits::maxOptionBytes, Limits::maxOptionBytes))
            encoding.truncatedOptionIndices.push_back(i);
        encoding.optionMask[std::size_t(i)] = 1;
    }
    return encoding;
}

}  // namespace velomir
