// Loading a model folder: MLModel::load asks each registered bundle kind (a model package, an
// ML program, a compiled package) whether it recognizes the folder, and compileModel turns a
// model package into the compiled folder load reads.
#include "Platform/CoreML/Loading/MLModel.hpp"

#include "Platform/CoreML/Loading/BundleKindRegistry.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLPackage/MLPackage.hpp"

namespace coreml {
namespace {

MLModelError bundleError(const std::filesystem::path& url, const std::string& text) {
    return MLModelError(MLModelError::Code::io,
                        "Cannot load the model at " + url.string() + ": " + text, url);
}

}  // namespace

std::shared_ptr<MLModel> MLModel::load(const std::filesystem::path& url,
                                       const MLModelConfiguration& configuration) {
    std::error_code error;
    if (!std::filesystem::exists(url, error)) throw bundleError(url, "no such folder.");
    if (!std::filesystem::is_directory(url, error))
        throw bundleError(url, "not a compiled model folder.");
    // A compiled bundle holds coremldata.bin, a model package its Manifest.json; whichever is there
    // must be a regular file (a pipe in its place is refused, never waited on).
    bool marked = false;
    for (const char* marker : {"coremldata.bin", "Manifest.json"}) {
        if (!bundleHolds(url, marker)) continue;
        if (!std::filesystem::is_regular_file(url / marker, error))
            throw bundleError(url, std::string(marker) + " is not a regular file.");
        marked = true;
    }
    if (!marked)
        throw bundleError(url, "coremldata.bin is missing, so it is not a compiled model (nor Manifest.json, a model package).");
    for (const auto& kind : registeredBundleKinds()) {
        if (!kind.recognizes(url)) continue;
        return make(kind.load(url, configuration), configuration, url.filename().string());
    }
    throw MLModelError(MLModelError::Code::unsupported,
                       "Cannot load the model at " + url.string() +
                           ": no model loader recognizes its contents.",
                       url);
}

std::filesystem::path MLModel::compileModel(const std::filesystem::path& url) {
    std::error_code error;
    if (!std::filesystem::is_directory(url, error)) throw bundleError(url, "no such model package.");
    return mlpackage::compilePackage(url);
}

}  // namespace coreml
