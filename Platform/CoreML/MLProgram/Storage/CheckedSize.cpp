/*
 * Multiplies sizes with overflow checks and holds a tensor's bytes to a limit. limitedElementCount
 * runs a byte total and an element count over the shape, then compares the bytes with
 * tensorByteLimit, which takes the override when one is set and the machine's figure otherwise.
 * The override is the only state that changes, and it is atomic, so it can be set while other
 * threads read it.
 */
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"

#include <atomic>
#include <unistd.h>

namespace coreml::mlprogram {
namespace {

std::atomic<std::size_t> limitOverride{0};

// Worked out on the first call and kept: 16 GiB of physical memory gives 4 GiB. If the system
// reports no usable figures, the limit is 1 GiB.
std::size_t machineLimit() {
    static const std::size_t limit = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0) return std::size_t{1} << 30;
        const auto bytes = checkedProduct(static_cast<std::size_t>(pages), static_cast<std::size_t>(pageSize));
        return bytes ? *bytes / 4 : SIZE_MAX / 4;
    }();
    return limit;
}

std::string shapeDescription(std::span<const std::int64_t> shape) {
    std::string text = "[";
    for (std::size_t k = 0; k < shape.size(); ++k) text += (k ? ", " : "") + std::to_string(shape[k]);
    return text + "]";
}

}  // namespace

std::optional<std::size_t> checkedProduct(std::size_t a, std::size_t b) noexcept {
    std::size_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) return std::nullopt;
    return result;
}

std::optional<std::size_t> checkedElementCount(std::span<const std::int64_t> shape) noexcept {
    std::size_t count = 1;
    for (auto dimension : shape) {
        // Tested before the cast, which would turn -1 into a huge unsigned size.
        if (dimension < 0) return std::nullopt;
        auto next = checkedProduct(count, static_cast<std::size_t>(dimension));
        if (!next) return std::nullopt;
        count = *next;
    }
    return count;
}

std::size_t tensorByteLimit() {
    const std::size_t chosen = limitOverride.load(std::memory_order_relaxed);
    return chosen ? chosen : machineLimit();
}

void setTensorByteLimit(std::size_t bytes) { limitOverride.store(bytes, std::memory_order_relaxed); }

// The base is initialised first, so it reads `request` before the move empties it.
TensorTooLargeError::TensorTooLargeError(std::string request)
    : MLModelError(MLModelError::Code::generic, "The program asks for " + request + "."),
      request_(std::move(request)) {}

std::size_t limitedElementCount(std::span<const std::int64_t> shape, std::size_t width) {
    // Starting from the width makes the running product bytes: [2, 0, 3] at width 4 gives 24 bytes
    // and a count of 0.
    std::optional<std::size_t> bytes = width;
    std::size_t count = 1;
    for (auto dimension : shape) {
        if (dimension < 0)
            throw MLModelError(MLModelError::Code::generic,
                               "Tensor shape " + shapeDescription(shape) + " has a negative dimension.");
        const auto size = static_cast<std::size_t>(dimension);
        // Once empty, `bytes` stays empty, but the loop goes on, so a later negative dimension
        // still gets its own error.
        if (bytes) bytes = checkedProduct(*bytes, size ? size : 1);
        count *= size;  // at most bytes / width: exact whenever the check below passes
    }
    const std::size_t limit = tensorByteLimit();
    if (!bytes || *bytes > limit) {
        const std::string size = !bytes         ? "more bytes than memory can address"
                                 : count == 0 ? "no elements, but dimensions of " + std::to_string(*bytes) + " bytes"
                                               : std::to_string(*bytes) + " bytes";
        throw TensorTooLargeError("a tensor of shape " + shapeDescription(shape) + " (" + size +
                                  "), more than the limit of " + std::to_string(limit) + " bytes");
    }
    return count;
}

}  // namespace coreml::mlprogram
