#pragma once
// The generated classes of the Core ML protobuf schema (namespace CoreML::Specification) and the
// package reader's steps over them. Private: never installed, and everything declared here is
// hidden, so no symbol of the schema or of protobuf leaves the library.
#include "Platform/CoreML/MLProgram/Parsing/BundleMetadata.hpp"
#include "Platform/CoreML/MLProgram/Parsing/Program.hpp"

#include <filesystem>
#include <string>

// Generated code, compiled with hidden symbols in CoreMLSchema.
#include "Model.pb.h"

#pragma GCC visibility push(hidden)

namespace coreml::mlpackage {

// Parses a package's model file (model.mlmodel, Core ML's protobuf) with a total byte limit of
// the file's size and a recursion limit, so a damaged or hostile file can neither read on nor
// recurse without bound. Throws MLModelError code io naming the file.
CoreML::Specification::Model parseModelFile(const std::filesystem::path& file);

// The interpreter's program of a model file's ML program: functions with their inputs, the
// block of each function's opset, its operations (arguments bound to names or immediate values,
// attributes) and outputs. `source` names the file in messages. Throws MLModelError: io for a
// malformed program (an immediate value whose value count does not match its shape, a missing
// block, nesting past the cap), unsupported for what the interpreter cannot run (nested blocks,
// a refused element type).
mlprogram::Program programOfModel(const CoreML::Specification::MILSpec::Program& program,
                                          const std::string& source);

// The inputs, outputs and states of a model description, as a compiled bundle's metadata lists
// them (with shape ranges and enumerated shapes). Throws MLModelError: io for a malformed
// description, unsupported for a feature type other than multi-arrays and states.
mlprogram::BundleMetadata metadataOfSpecification(const CoreML::Specification::ModelDescription& description,
                                                  const std::string& source);

}  // namespace coreml::mlpackage
#pragma GCC visibility pop
