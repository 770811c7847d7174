#pragma once
// The shapes a multi-array feature may take beside its default shape: a list of enumerated
// shapes, or a size range per dimension, as a compiled bundle declares them. A feature of one
// fixed shape has the unspecified type and allows only its default shape.
#include "Platform/CoreML/MLMultiArray.hpp"

#include <string>
#include <vector>

namespace coreml {

// The platform's raw values.
enum class MLMultiArrayShapeConstraintType : int {
    unspecified = 1,
    enumerated = 2,
    range = 3,
};

// The sizes one dimension may take, both bounds included; an upper bound of kUnbounded has no
// limit.
struct MLSizeRange {
    static constexpr std::int64_t kUnbounded = -1;
    std::int64_t lowerBound = 0;
    std::int64_t upperBound = kUnbounded;
    bool contains(std::int64_t size) const noexcept {
        return size >= lowerBound && (upperBound == kUnbounded || size <= upperBound);
    }
    bool operator==(const MLSizeRange&) const = default;
};

struct MLMultiArrayShapeConstraint {
    MLMultiArrayShapeConstraintType type = MLMultiArrayShapeConstraintType::unspecified;
    // For the range type: one range per dimension.
    std::vector<MLSizeRange> sizeRangeForDimension = {};
    // For the enumerated type: every shape allowed, in the order the bundle lists them.
    std::vector<MLShape> enumeratedShapes = {};

    static MLMultiArrayShapeConstraint enumerated(std::vector<MLShape> shapes);
    static MLMultiArrayShapeConstraint ranges(std::vector<MLSizeRange> ranges);

    // Whether an array of `shape` fits; `defaultShape` is the one shape the unspecified type
    // allows.
    bool allows(const MLShape& shape, const MLShape& defaultShape) const;
    // The allowed shapes as a reader sees them: "[1, 80, 100], [1, 80, 200]" or
    // "[1, 80, 1...3000]" ("1..." for an unbounded range), or `defaultShape` alone.
    std::string allowedShapesText(const MLShape& defaultShape) const;

    bool operator==(const MLMultiArrayShapeConstraint&) const = default;
};

}  // namespace coreml
