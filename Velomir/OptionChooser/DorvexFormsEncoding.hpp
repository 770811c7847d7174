#pragma once
// A context and its options as the option chooser's model reads them: raw UTF-8 bytes, each
// stored as its value plus one (0 marks an empty position), the context in 224 positions and
// each of up to 32 options in 96 (option-major), and a mask of the options given. A cut may fall
// inside a character.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velomir {

struct DorvexFormsLimits {
    static constexpr std::int64_t maxContextBytes = 224;
    static constexpr std::int64_t maxOptionBytes = 96;
    static constexpr std::int64_t maxOptions = 32;
    static constexpr std::int64_t minOptions = 2;
};

struct DorvexFormsEncoding {
    std::array<std::int32_t, DorvexFormsLimits::maxContextBytes> contextIds{};
    std::array<std::int32_t, DorvexFormsLimits::maxOptions * DorvexFormsLimits::maxOptionBytes> optionIds{};
    std::array<std::int32_t, DorvexFormsLimits::maxOptions> optionMask{};
    bool contextWasTruncated = false;
    std::vector<std::int64_t> truncatedOptionIndices;

    // Throws DorvexFormsError: emptyContext (checked first), invalidOptionCount, emptyOption.
    static DorvexFormsEncoding encode(const std::string& context, const std::vector<std::string>& options);
};

}  // namespace velomir
