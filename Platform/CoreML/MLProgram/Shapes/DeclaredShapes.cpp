/*
 * Builds one constraint from what a bundle declares about a feature's shapes, or throws
 * std::invalid_argument at the first disagreement. The default shapes are compared first, then the
 * lists of the program and the metadata are reconciled, and the surviving list, if there is one,
 * selects how the constraint is built: from enumerated shapes, from ranges, or from the program's
 * open dimensions. The default shape is tested last, against the finished constraint, so that one
 * test covers all three ways. No state is kept between calls.
 */
#include "Platform/CoreML/MLProgram/Shapes/DeclaredShapes.hpp"

#include <algorithm>
#include <stdexcept>

namespace coreml::mlprogram {
namespace {

using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;

[[noreturn]] void refuseDeclaredShapes(const std::string& name, const std::string& reason) {
    throw std::invalid_argument("the shapes declared for " + name + " " + reason);
}

// The member pointer selects the table, so one lookup serves defaults, enumerated shapes and
// ranges. Null means either no declarations at all or none under this name. The result points into
// *flexible and must not outlive it.
template <typename Table>
const typename Table::mapped_type* declaredFor(const FlexibleShapes* flexible, Table FlexibleShapes::*table,
                                               const std::string& name) {
    if (!flexible) return nullptr;
    auto found = ((*flexible).*table).find(name);
    return found == ((*flexible).*table).end() ? nullptr : &found->second;
}

// Takes the list by value, so the caller's own order stays as it was.
template <typename List>
List sortedDeclarations(List list) {
    std::sort(list.begin(), list.end());
    return list;
}

// The shapes of the program and of the metadata, the same wherever both give them.
template <typename List>
const List* agreeing(const std::string& name, const List* program, const List* metadata, const char* what,
                     bool anyOrder) {
    // A list that only one side gives is accepted without comparison, and null from both sides
    // means nothing was declared.
    if (program && metadata) {
        const bool same = anyOrder ? sortedDeclarations(*program) == sortedDeclarations(*metadata) : *program == *metadata;
        if (!same) refuseDeclaredShapes(name, std::string("differ: model.mil and metadata.json list other ") + what + ".");
    }
    // When both sides list the same shapes in different orders, the metadata's order is the one
    // passed on.
    return metadata ? metadata : program;
}

// With a program shape of {1, open, 80}, {1, 200, 80} passes, while {2, 200, 80} fails on
// dimension 0 and {1, 200} on its rank.
bool keepsProgramShape(const Shape& shape, const Shape& programShape) {
    if (shape.size() != programShape.size()) return false;
    for (std::size_t k = 0; k < shape.size(); ++k)
        if (programShape[k] != kFlexibleDimension && programShape[k] != shape[k]) return false;
    return true;
}

MLMultiArrayShapeConstraint enumeratedConstraint(const std::string& name, const std::vector<Shape>& shapes,
                                                 const Shape& programShape) {
    for (const auto& shape : shapes)
        if (!keepsProgramShape(shape, programShape))
            refuseDeclaredShapes(name, "include " + shapeText(shape) + ", which the program's " + shapeText(programShape) +
                                           " cannot take.");
    return MLMultiArrayShapeConstraint::enumerated(shapes);
}

MLMultiArrayShapeConstraint rangeConstraint(const std::string& name, const Ranges& ranges, const Shape& programShape) {
    // Must come before the loop, which reads programShape at each range's index.
    if (ranges.size() != programShape.size())
        refuseDeclaredShapes(name, "give " + std::to_string(ranges.size()) + " ranges for " +
                                       std::to_string(programShape.size()) + " dimensions.");
    std::vector<MLSizeRange> sizes;
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        MLSizeRange range{ranges[k].first, ranges[k].second};
        if (programShape[k] != kFlexibleDimension) {
            if (!range.contains(programShape[k]))
                refuseDeclaredShapes(name, "leave out the size " + std::to_string(programShape[k]) + " of dimension " +
                                               std::to_string(k) + ", which the program fixes.");
            // A fixed dimension narrows its range to the one size the program takes: 1 to 8 around
            // a fixed 4 becomes 4 to 4.
            range = {programShape[k], programShape[k]};
        }
        sizes.push_back(range);
    }
    return MLMultiArrayShapeConstraint::ranges(std::move(sizes));
}

MLMultiArrayShapeConstraint openDimensions(const Shape& programShape) {
    if (std::find(programShape.begin(), programShape.end(), kFlexibleDimension) == programShape.end()) return {};
    std::vector<MLSizeRange> sizes;
    for (auto dimension : programShape)
        sizes.push_back(dimension == kFlexibleDimension ? MLSizeRange{0, MLSizeRange::kUnbounded}
                                                        : MLSizeRange{dimension, dimension});
    return MLMultiArrayShapeConstraint::ranges(std::move(sizes));
}

}  // namespace

MLMultiArrayShapeConstraint declaredShapeConstraint(const SchemaEntry& entry, const Shape& programShape,
                                                    const FlexibleShapes* flexible) {
    const std::string& name = entry.name;
    if (const Shape* programDefault = declaredFor(flexible, &FlexibleShapes::defaults, name);
        programDefault && *programDefault != entry.shape)
        refuseDeclaredShapes(name, "differ: model.mil's default shape is " + shapeText(*programDefault) +
                                       ", metadata.json's " + shapeText(entry.shape) + ".");
    // An empty list in the metadata counts as not declared, so the program's list then stands
    // alone.
    const auto* enumerated = agreeing(name, declaredFor(flexible, &FlexibleShapes::enumerated, name),
                                      entry.enumeratedShapes.empty() ? nullptr : &entry.enumeratedShapes,
                                      "enumerated shapes", true);
    // Ranges are compared in order because a range's position says which dimension it belongs to.
    const auto* ranges = agreeing(name, declaredFor(flexible, &FlexibleShapes::ranges, name),
                                  entry.shapeRange.empty() ? nullptr : &entry.shapeRange, "shape ranges", false);
    if (enumerated && ranges) refuseDeclaredShapes(name, "are both enumerated and ranges.");
    const MLMultiArrayShapeConstraint constraint = enumerated ? enumeratedConstraint(name, *enumerated, programShape)
                                                   : ranges   ? rangeConstraint(name, *ranges, programShape)
                                                              : openDimensions(programShape);
    if (!constraint.allows(entry.shape, entry.shape))
        refuseDeclaredShapes(name, "leave out its default shape " + shapeText(entry.shape) + ".");
    return constraint;
}

}  // namespace coreml::mlprogram
