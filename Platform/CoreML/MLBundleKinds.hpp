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

}  // namespace coreml
