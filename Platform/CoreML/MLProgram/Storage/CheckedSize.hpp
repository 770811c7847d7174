#pragma once
// Sizes read from a bundle (weight records, shapes in model.mil and metadata.json, offsets) are
// combined here, overflow-checked, before anything is read or allocated; and here is the cap on
// one tensor's storage, so a small bundle cannot make a prediction ask for more memory than the
// machine has.
#include "Platform/CoreML/MLModelError.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace coreml::mlprogram {

// a × b, or nothing when the result does not fit in a size.
std::optional<std::size_t> checkedProduct(std::size_t a, std::size_t b) noexcept;
// The elements of a shape (1 for a scalar), or nothing for a negative dimension or an overflow.
std::optional<std::size_t> checkedElementCount(std::span<const std::int64_t> shape) noexcept;

// The most bytes one tensor, or one scratch buffer of a kernel, may take: a quarter of the
// machine's physical memory.
std::size_t tensorByteLimit();
// Replaces that limit (0 restores the machine's); for tests.
void setTensorByteLimit(std::size_t bytes);

// A tensor or buffer over the limit was asked for. The interpreter catches it to name the
// operation or constant that asked; anywhere else it is an MLModelError like any other.
class TensorTooLargeError : public MLModelError {
public:
    explicit TensorTooLargeError(std::string request);
    // "a tensor of shape [65536, 65536] (17179869184 bytes), more than the limit of ... bytes"
    const std::string& request() const noexcept { return request_; }

private:
    std::string request_;
};

// The element count of a tensor or buffer of `shape` whose elements take `width` bytes, checked
// against the limit before anything is allocated. Zero dimensions count as one in that check,
// since loops still run over the others. Throws TensorTooLargeError.
std::size_t limitedElementCount(std::span<const std::int64_t> shape, std::size_t width);

}  // namespace coreml::mlprogram
