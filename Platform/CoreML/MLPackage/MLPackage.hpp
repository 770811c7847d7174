#pragma once
// Model packages (.mlpackage), as coremltools writes them: "Manifest.json" (fileFormatVersion of
// major 1, itemInfoEntries by identifier, rootModelIdentifier naming the entry whose "path", under
// "Data/", is the model), the model description ("Data/com.apple.CoreML/model.mlmodel", a
// CoreML.Specification.Model in the public protobuf schema) and "weights/weight.bin" beside it
// (the MILBlob file WeightFile reads; "@model_path/" is the model's folder).
//
// One program form, two readers: the model description's ML program becomes the interpreter's own
// Program and its description the schema entries a compiled bundle's metadata.json gives, so a
// package loads through the same checks and kernels as a compiled bundle. Only ML programs run:
// another model type, or a model format version above 9, fails with code unsupported naming it.
//
// Packages are downloaded input: the model description is parsed with a total byte limit of its
// size and a recursion limit, values nest at most as deep as the program text allows, every
// immediate tensor's value count is checked against its shape, and the manifest's path and every
// weight path stay inside the package (no "..", no absolute path, no link leading out).
#include "Platform/CoreML/MLBundleKinds.hpp"
#include "Platform/CoreML/MLProgram/Parsing/BundleMetadata.hpp"
#include "Platform/CoreML/MLProgram/Parsing/Program.hpp"

#include <cstdint>
#include <filesystem>

namespace coreml::mlpackage {

// The highest model format version this platform reads (the iOS 18 format).
inline constexpr std::int64_t kHighestSpecificationVersion = 9;

// The model description file the package's manifest names. Throws MLModelError code io for a
// missing or malformed manifest or a path that leaves the package.
std::filesystem::path packageModelFile(const std::filesystem::path& package);

struct ModelSpecification {
    std::int64_t specificationVersion = 0;
    mlprogram::Program program;
    mlprogram::BundleMetadata metadata;
};

// Reads a model description. Every weight file the program names ("@model_path/..." from the
// file's folder) must lie inside `root`, links resolved. Throws MLModelError: io naming the file
// for damage, unsupported for a model this platform cannot run.
ModelSpecification readModelSpecification(const std::filesystem::path& file, const std::filesystem::path& root);

// Recognizes package folders (holding "Manifest.json"). Registered with MLBundleKinds by default.
MLBundleKind packageBundleKind();
// Recognizes the compiled form of a package that compilePackage writes ("coremldata.bin",
// "model.mlmodel", "weights/"). Registered with MLBundleKinds by default.
MLBundleKind compiledPackageBundleKind();

// Reads and checks the package (it loads), then writes its compiled form into a fresh
// "$TMPDIR/<UUID>/<name>.mlmodelc" (name: the package's without ".mlpackage") and returns that
// folder; the package is left as it was. Throws MLModelError as loading does, and then leaves
// nothing in the temporary folder.
std::filesystem::path compilePackage(const std::filesystem::path& package);

}  // namespace coreml::mlpackage
