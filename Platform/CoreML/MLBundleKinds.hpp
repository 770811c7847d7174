#pragma once
// The kinds of compiled model folder this platform can load. MLModel::load checks the folder,
// then asks each kind in turn whether it recognizes it; the first that does loads it. New kinds
// (an interpreter of ML programs among them) register here without touching MLModel.
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace coreml {

struct MLBundleKind {
    std::string name;
    // True when this kind can load the (already checked) bundle folder.
    std::function<bool(const std::filesystem::path& bundle)> recognizes;
    // Loads the bundle; throws MLModelError when it is malformed.
    std::function<std::shared_ptr<MLModelBackend>(const std::filesystem::path& bundle,
                                                  const MLModelConfiguration& configuration)>
        load;
};

// Adds a kind, replacing one of the same name. Thread-safe.
void registerBundleKind(MLBundleKind kind);
// The kinds in the order they are asked: the built-in ones first, then those registered.
std::vector<MLBundleKind> registeredBundleKinds();

}  // namespace coreml
