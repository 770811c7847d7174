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

// Whether anything at all stands at `bundle / name`: a file of any kind, a folder, even a link to
// nothing. A kind recognizes its folders by the names it holds, not by what they are, so that a
// pipe or a dangling link in their place is loaded, and refused as damaged, by that kind.
inline bool bundleHolds(const std::filesystem::path& bundle, const std::filesystem::path& name) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(bundle / name, error));
}

// Adds a kind, replacing one of the same name. Thread-safe.
void registerBundleKind(MLBundleKind kind);
// The kinds in the order they are asked: the built-in ones first, then those registered.
std::vector<MLBundleKind> registeredBundleKinds();

}  // namespace coreml
