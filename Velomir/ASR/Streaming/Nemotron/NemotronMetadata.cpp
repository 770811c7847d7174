/*
 * Reads a JSON file whole at construction and then answers typed lookups by key. Problems with the
 * file, its syntax or its top-level type throw from the constructor, so the getters can rely on
 * holding an object. They find a member through Document and pass its numbers through
 * integralValue, which turns a mismatch into nullopt instead of an error.
 */
#include "Velomir/ASR/Streaming/Nemotron/NemotronMetadata.hpp"

#include "Velomir/Errors/ASRError.hpp"

#include "Platform/Foundation/FileIO.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <system_error>

namespace velomir {
namespace {

// Accepts 560 and 560.0 alike as 560, and rejects 560.5.
std::optional<std::int64_t> integralValue(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        // The parser stores non-negative integers as unsigned, and is_number_integer is true for
        // those too. Without this check 9223372036854775808 would wrap to a negative number.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            return std::nullopt;
        return value.get<std::int64_t>();
    }
    if (!value.is_number_float()) return std::nullopt;
    // Integers too long for 64 bits also arrive here, because the parser stores them as doubles.
    // The range is tested before the cast, which is undefined for values outside it; -2^63 itself
    // fits and is accepted.
    const double number = value.get<double>();
    // 2^63 is the first double past the range; every double below it in magnitude converts.
    if (!std::isfinite(number) || number != std::trunc(number) || number >= 9223372036854775808.0 ||
        number < -9223372036854775808.0)
        return std::nullopt;
    return std::int64_t(number);
}

}  // namespace

struct NemotronMetadata::Document {
    nlohmann::json object;

    // The pointer refers into `object` and lives as long as the document.
    const nlohmann::json* member(std::string_view key) const {
        const auto found = object.find(key);
        return found == object.end() ? nullptr : &*found;
    }
};

NemotronMetadata::NemotronMetadata(const std::filesystem::path& file,
                                   const std::string& notAnObjectMessage)
    : document_(std::make_unique<Document>()) {
    std::string text;
    try {
        // Only the size error is reworded; other read errors pass through.
        text = foundation::readFileText(file, kMaxBytes);
    } catch (const foundation::FileTooLargeError& error) {
        throw ASRError::processingFailed(file.filename().string() + " of " + std::to_string(error.size()) +
                                         " bytes is larger than " + std::to_string(kMaxBytes) + " bytes");
    }
    document_->object = nlohmann::json::parse(text);
    if (!document_->object.is_object()) throw ASRError::processingFailed(notAnObjectMessage);
}

// Defined here because unique_ptr needs the complete Document to destroy it.
NemotronMetadata::~NemotronMetadata() = default;

std::optional<std::int64_t> NemotronMetadata::integer(std::string_view key) const {
    const auto* value = document_->member(key);
    return value ? integralValue(*value) : std::nullopt;
}

std::optional<std::vector<std::int64_t>> NemotronMetadata::integers(std::string_view key) const {
    const auto* value = document_->member(key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::int64_t> numbers;
    numbers.reserve(value->size());
    for (const auto& element : *value) {
        const auto number = integralValue(element);
        // One unsuitable element rejects the whole array: [70, 1.5] gives nullopt, not [70]. An
        // empty array gives an empty vector.
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    return numbers;
}

std::optional<std::map<std::string, std::int64_t>> NemotronMetadata::integerDictionary(
    std::string_view key) const {
    const auto* value = document_->member(key);
    if (!value || !value->is_object()) return std::nullopt;
    std::map<std::string, std::int64_t> dictionary;
    for (const auto& [name, element] : value->items()) {
        const auto number = integralValue(element);
        // As with arrays, one unsuitable value rejects the whole object.
        if (!number) return std::nullopt;
        dictionary.emplace(name, *number);
    }
    return dictionary;
}

}  // namespace velomir
