/*
 * Decides whether a shape satisfies a constraint and prints the same rule as text. Both methods
 * switch on the type and read just the member that belongs to it, and the unspecified type falls
 * out of the switch to the default shape.
 */
#include "Platform/CoreML/MLMultiArrayShapeConstraint.hpp"

#include <algorithm>

namespace coreml {

MLMultiArrayShapeConstraint MLMultiArrayShapeConstraint::enumerated(std::vector<MLShape> shapes) {
    // Aggregate initialization follows member order, so the empty braces stand for the ranges.
    return {MLMultiArrayShapeConstraintType::enumerated, {}, std::move(shapes)};
}

MLMultiArrayShapeConstraint MLMultiArrayShapeConstraint::ranges(std::vector<MLSizeRange> ranges) {
    return {MLMultiArrayShapeConstraintType::range, std::move(ranges), {}};
}

bool MLMultiArrayShapeConstraint::allows(const MLShape& shape, const MLShape& defaultShape) const {
    switch (type) {
    case MLMultiArrayShapeConstraintType::enumerated:
        // The default shape is not consulted here: one missing from the list is refused.
        return std::find(enumeratedShapes.begin(), enumeratedShapes.end(), shape) != enumeratedShapes.end();
    case MLMultiArrayShapeConstraintType::range:
        // The ranks must agree first, or a longer shape would index past the ranges.
        if (shape.size() != sizeRangeForDimension.size()) return false;
        for (std::size_t k = 0; k < shape.size(); ++k)
            if (!sizeRangeForDimension[k].contains(shape[k])) return false;
        return true;
    case MLMultiArrayShapeConstraintType::unspecified: break;
    }
    return shape == defaultShape;
}

std::string MLMultiArrayShapeConstraint::allowedShapesText(const MLShape& defaultShape) const {
    switch (type) {
    case MLMultiArrayShapeConstraintType::enumerated: {
        std::string text;
        for (const auto& shape : enumeratedShapes) text += (text.empty() ? "" : ", ") + shapeText(shape);
        return text;
    }
    case MLMultiArrayShapeConstraintType::range: {
        std::string text = "[";
        for (std::size_t k = 0; k < sizeRangeForDimension.size(); ++k) {
            const MLSizeRange& range = sizeRangeForDimension[k];
            text += k ? ", " : "";
            text += std::to_string(range.lowerBound);
            // The unbounded case is tested first because its bound is -1, which would otherwise
            // print as "1...-1". Equal bounds such as 80 and 80 print as "80".
            if (range.upperBound == MLSizeRange::kUnbounded) text += "...";
            else if (range.upperBound != range.lowerBound) text += "..." + std::to_string(range.upperBound);
        }
        return text + "]";
    }
    case MLMultiArrayShapeConstraintType::unspecified: break;
    }
    return shapeText(defaultShape);
}

}  // namespace coreml
