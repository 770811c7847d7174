#pragma once
// A small kind of compiled model folder for tests and fixtures: "coremldata.bin" beside a
// manifest "testmodel.json" that describes the inputs, outputs and states and names a scripted
// behaviour with numeric parameters. Behaviours are registered in code; "affine" is built in:
// output k = scale × input k + offset (manifest order), converted to the output's data type.
#include "Platform/CoreML/MLBundleKinds.hpp"

#include <map>
#include <string>
#include <vector>

namespace coreml {

inline constexpr const char* kTestBundleManifestName = "testmodel.json";

struct MLTestBundleManifest {
    std::string behaviour;
    MLModelDescription description;
    // Feature names in manifest order (the description's maps are sorted by name).
    std::vector<std::string> inputOrder;
    std::vector<std::string> outputOrder;
    std::map<std::string, double> parameters;
};

// Makes the model function of a manifest; throws MLModelError when the manifest does not suit.
using MLTestBehaviour = std::function<MLModelFunction(const MLTestBundleManifest& manifest)>;

// Adds a behaviour, replacing one of the same name. Thread-safe.
void registerTestBehaviour(const std::string& name, MLTestBehaviour behaviour);

// The bundle kind that loads test bundles (registered with MLBundleKinds by default).
MLBundleKind testBundleKind();

// Writes a test bundle folder: coremldata.bin and the manifest (creating the folder).
void writeTestBundle(const std::filesystem::path& folder, const MLTestBundleManifest& manifest);

}  // namespace coreml
