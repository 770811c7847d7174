#pragma once
// A kind of compiled model folder this platform can load: whether it recognizes a folder, and
// how it loads one. The kinds register in Loading/BundleKindRegistry.hpp, where MLModel::load
// asks each in turn; the first that recognizes the folder loads it.
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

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

}  // namespace coreml
