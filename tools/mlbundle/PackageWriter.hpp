#pragma once
// Writes any program BundleBuilder makes as a model package (.mlpackage) too, laid out as
// coremltools writes one: Manifest.json (fileFormatVersion "1.0.0", itemInfoEntries for the
// model description and the weights, rootModelIdentifier), Data/com.apple.CoreML/model.mlmodel (a
// CoreML.Specification.Model: the format version of the newest operation set, the
// description with its shape flexibility, the ML program with every value in the schema field
// coremltools puts it in) and Data/com.apple.CoreML/weights/weight.bin (the same bytes).
//
// The program text and metadata.json are read back with the interpreter's own readers
// (a static library apart from QuendraMLBundle, since it links Platform and the schema).
#include "tools/mlbundle/BundleBuilder.hpp"

#include <filesystem>
#include <string>

namespace mlbundle {

// Writes `builder`'s program as a package into `package` (created; existing files replaced).
void writePackage(const BundleBuilder& builder, const std::filesystem::path& package);

// Writes the compiled ML-program bundle at `bundle` (model.mil, metadata.json,
// weights/weight.bin) as a package into `package`.
void writePackageOfBundle(const std::filesystem::path& bundle, const std::filesystem::path& package);

}  // namespace mlbundle
