// The registry of bundle kinds, seeded with the built-in kinds: the test bundles, ML programs,
// model packages and compiled packages. It stands above those kinds so that they, and the models
// they load, need not know one another.
#include "Platform/CoreML/Loading/BundleKindRegistry.hpp"

#include "Platform/CoreML/MLPackage/MLPackage.hpp"
#include "Platform/CoreML/MLProgram/Interpreter/ProgramBundle.hpp"
#include "Platform/CoreML/MLTestBundle.hpp"

#include <algorithm>
#include <mutex>

namespace coreml {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<MLBundleKind> kinds{testBundleKind(), mlprogram::programBundleKind(), mlpackage::packageBundleKind(),
                                    mlpackage::compiledPackageBundleKind()};
};

Registry& registry() {
    static Registry shared;
    return shared;
}

}  // namespace

void registerBundleKind(MLBundleKind kind) {
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    auto same = std::find_if(shared.kinds.begin(), shared.kinds.end(),
                             [&](const MLBundleKind& k) { return k.name == kind.name; });
    if (same != shared.kinds.end()) *same = std::move(kind);
    else shared.kinds.push_back(std::move(kind));
}

std::vector<MLBundleKind> registeredBundleKinds() {
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    return shared.kinds;
}

}  // namespace coreml
