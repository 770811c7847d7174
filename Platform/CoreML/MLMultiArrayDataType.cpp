/*
 * Looks up element types through one table, which the lookups by raw value, width and name all
 * search in order, so a type added there is known to each of them.
 */
#include "Platform/CoreML/MLMultiArrayDataType.hpp"

#include <array>

namespace coreml {
namespace {

struct TypeInfo {
    MLMultiArrayDataType type;
    std::size_t width;
    const char* name;
};

// Order matters for float32: info() falls back to index 1.
constexpr std::array<TypeInfo, 4> kTypes{{
    {MLMultiArrayDataType::float16, 2, "float16"},
    {MLMultiArrayDataType::float32, 4, "float32"},
    {MLMultiArrayDataType::float64, 8, "float64"},
    {MLMultiArrayDataType::int32, 4, "int32"},
}};

const TypeInfo& info(MLMultiArrayDataType type) {
    for (const auto& entry : kTypes)
        if (entry.type == type) return entry;
    return kTypes[1];  // unreachable for a valid enumerator
}

}  // namespace

// An unknown raw value gives nullopt, where info() falls back instead.
std::optional<MLMultiArrayDataType> dataTypeFromRawValue(int raw) {
    for (const auto& entry : kTypes)
        if (rawValue(entry.type) == raw) return entry.type;
    return std::nullopt;
}

std::size_t byteWidth(MLMultiArrayDataType type) { return info(type).width; }

std::string dataTypeName(MLMultiArrayDataType type) { return info(type).name; }

// The match is exact, case included.
std::optional<MLMultiArrayDataType> dataTypeFromName(const std::string& name) {
    for (const auto& entry : kTypes)
        if (name == entry.name) return entry.type;
    return std::nullopt;
}

}  // namespace coreml
