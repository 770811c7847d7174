/*
 * Counts a shape's elements, rounds numbers to a floating type and maps element types to weight
 * file codes, throwing on input that has no answer except where a missing code is an ordinary
 * result.
 */
#include "Platform/CoreML/ProgramWriter/ElementTypes.hpp"

#include "Platform/CoreML/MLProgram/Parsing/WeightFile.hpp"

#include <stdexcept>

namespace coreml::programwriter {

std::size_t countOf(const Shape& shape) {
    // Starting at 1 gives a scalar's empty shape one element. The sign is tested before the cast,
    // since -1 would turn into a huge unsigned size.
    std::size_t count = 1;
    for (auto dimension : shape) {
        if (dimension < 0) throw std::invalid_argument("a value's shape has a flexible or negative dimension");
        if (__builtin_mul_overflow(count, static_cast<std::size_t>(dimension), &count))
            throw std::invalid_argument("a value's shape holds more elements than memory can");
    }
    return count;
}

double roundedTo(DType type, double value) {
    // The trip through the narrower type drops the bits it cannot hold: 2049 becomes 2048 in fp16.
    if (type == DType::float16) return static_cast<double>(static_cast<_Float16>(value));
    if (type == DType::float32) return static_cast<double>(static_cast<float>(value));
    throw std::invalid_argument(mlprogram::dtypeName(type) + " is not a floating type");
}

std::optional<std::uint32_t> blobTypeCode(DType type) {
    // The interpreter reads bool constants from uint8 blobs; the compiler writes them inline.
    if (type == DType::boolean) return std::nullopt;
    const auto stored = mlprogram::blobDataTypeOf(type);
    if (!stored) return std::nullopt;
    return static_cast<std::uint32_t>(*stored);
}

}  // namespace coreml::programwriter
