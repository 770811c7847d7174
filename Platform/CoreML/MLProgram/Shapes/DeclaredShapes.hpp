#pragma once
// The shapes a feature of a compiled program may take, from what the bundle declares: the
// function's FlexibleShapeInformation in model.mil and the schema entry's "enumeratedShapes" or
// "shapeRange" in metadata.json. Where both list shapes for an input they must agree (enumerated
// shapes in any order); every declared shape must keep the program's rank and fixed dimensions,
// and the default shape must be one of them. A feature that declares nothing but has open
// dimensions ("?") takes any size there (a range from 0, unbounded), its other dimensions fixed;
// one without open dimensions takes its default shape alone.
#include "Platform/CoreML/MLMultiArrayShapeConstraint.hpp"
#include "Platform/CoreML/MLProgram/Parsing/BundleMetadata.hpp"
#include "Platform/CoreML/MLProgram/Parsing/Program.hpp"

namespace coreml::mlprogram {

// `programShape` is the program's type of the feature (kFlexibleDimension where open);
// `flexible` the function's declarations (null for outputs, which declare none). Throws
// std::invalid_argument saying what disagrees.
MLMultiArrayShapeConstraint declaredShapeConstraint(const SchemaEntry& entry, const Shape& programShape,
                                                    const FlexibleShapes* flexible);

}  // namespace coreml::mlprogram
