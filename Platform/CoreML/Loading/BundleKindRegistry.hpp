#pragma once
// The kinds of compiled model folder MLModel::load asks, in order: the built-in ones (the test
// bundles, ML programs, model packages, compiled packages), then those registered here. New kinds
// register without touching MLModel.
#include "Platform/CoreML/MLBundleKinds.hpp"

#include <vector>

namespace coreml {

// Adds a kind, replacing one of the same name. Thread-safe.
void registerBundleKind(MLBundleKind kind);
// The kinds in the order they are asked: the built-in ones first, then those registered.
std::vector<MLBundleKind> registeredBundleKinds();

}  // namespace coreml
