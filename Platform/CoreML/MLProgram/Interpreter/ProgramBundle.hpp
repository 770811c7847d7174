#pragma once
// The bundle kind of compiled ML programs: "coremldata.bin", "metadata.json", "model.mil" and
// "weights/weight.bin". Loading parses the program, checks its function against the metadata
// (names, data types, shapes; the shapes each input may take come from DeclaredShapes) and
// compiles it for the interpreter.
#include "Platform/CoreML/MLBundleKinds.hpp"
#include "Platform/CoreML/MLProgram/Parsing/BundleMetadata.hpp"
#include "Platform/CoreML/MLProgram/Parsing/Program.hpp"

namespace coreml::mlprogram {

// Recognizes folders holding "model.mil". Registered with MLBundleKinds by default.
MLBundleKind programBundleKind();

// Loads a bundle folder into a backend; throws MLModelError (io for a damaged or inconsistent
// bundle, unsupported for an operation the interpreter lacks).
std::shared_ptr<MLModelBackend> loadProgramBundle(const std::filesystem::path& bundle,
                                                  const MLModelConfiguration& configuration);

// The same for a program and description read by any reader (a compiled bundle's text, a
// package's protobuf): `modelFolder` is what "@model_path" stands for, and the two file names
// are what messages call the sources.
std::shared_ptr<MLModelBackend> loadProgram(const Program& program, const BundleMetadata& metadata,
                                            const std::filesystem::path& modelFolder,
                                            const MLModelConfiguration& configuration, const std::string& programFile,
                                            const std::string& descriptionFile);

}  // namespace coreml::mlprogram
