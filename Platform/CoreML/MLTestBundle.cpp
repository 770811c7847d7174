/*
 * Turns a JSON manifest into a runnable model and writes such manifests back out. Loading reads
 * and checks the manifest, finds its behaviour by name in a process-wide registry, lets that
 * behaviour build a model function, and joins the function with the description in a backend. A
 * behaviour must therefore be registered before a bundle that names it is loaded. The registry is
 * the shared state here, and its own mutex guards it.
 */
#include "Platform/CoreML/MLTestBundle.hpp"

#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/Foundation/FileIO.hpp"

#include <nlohmann/json.hpp>

#include <mutex>

namespace coreml {
namespace {

using nlohmann::json;

// Returns the error instead of throwing it, so the throw stays visible at each call.
MLModelError manifestError(const std::filesystem::path& file, const std::string& reason) {
    return MLModelError(MLModelError::Code::io,
                        "The test model description " + file.string() + " is invalid: " + reason,
                        file);
}

MLModelFunction affine(const MLTestBundleManifest& manifest) {
    // Input k feeds output k by position, so the lists must be equally long before the loop below
    // indexes both with one counter.
    if (manifest.inputOrder.size() != manifest.outputOrder.size())
        throw MLModelError(MLModelError::Code::customModel,
                           "The affine test model needs as many outputs as inputs.");
    auto parameter = [&](const char* name, double fallback) {
        auto found = manifest.parameters.find(name);
        // A parameter the manifest leaves out takes its fallback; with neither given, each value
        // passes through as 1 × v + 0.
        return found == manifest.parameters.end() ? fallback : found->second;
    };
    const double scale = parameter("scale", 1.0), offset = parameter("offset", 0.0);
    std::vector<std::pair<std::string, MLMultiArrayConstraint>> pairs;
    for (std::size_t k = 0; k < manifest.outputOrder.size(); ++k) {
        const auto& output =
            manifest.description.outputDescriptionsByName.at(manifest.outputOrder[k]);
        pairs.emplace_back(manifest.inputOrder[k], *output.multiArrayConstraint);
    }
    auto outputs = manifest.outputOrder;
    // Captures copies, because the function outlives the manifest it was made from: the bundle
    // kind's load holds that in a local variable.
    return [=](const MLFeatureProvider& input, MLState*) {
        std::map<std::string, MLFeatureValue> result;
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            const auto& source = *input.featureValue(pairs[k].first)->multiArrayValue();
            auto target = MLMultiArray::make(pairs[k].second.shape, pairs[k].second.dataType);
            // Element counts are compared, not shapes: an input of 2 × 3 may fill an output of
            // shape 6, element by element in index order.
            if (target->count() != source.count())
                throw MLModelError(MLModelError::Code::customModel,
                                   "Output " + outputs[k] + " and input " + pairs[k].first +
                                       " differ in element count.");
            // With scale 2 and offset 1, an element of 3 becomes 7.
            for (std::size_t i = 0; i < source.count(); ++i)
                target->setValue(i, scale * source.value(i) + offset);
            result.emplace(outputs[k], MLFeatureValue(std::move(target)));
        }
        return result;
    };
}

// The mutex guards the map; hold it for every lookup or change.
struct BehaviourRegistry {
    std::mutex mutex;
    std::map<std::string, MLTestBehaviour> behaviours{{"affine", affine}};
};

// A function-local static is built on first use, and that is thread-safe, so a registration made
// during another file's static initialization still finds the registry ready.
BehaviourRegistry& behaviours() {
    static BehaviourRegistry shared;
    return shared;
}

// Returns a copy, so the lock is released before the behaviour runs and a behaviour may itself
// register others. An unknown name gives an empty function, which the caller must test for.
MLTestBehaviour behaviourNamed(const std::string& name) {
    auto& shared = behaviours();
    std::lock_guard lock(shared.mutex);
    auto found = shared.behaviours.find(name);
    return found == shared.behaviours.end() ? MLTestBehaviour{} : found->second;
}

// Reads one feature list into the sorted map and, when `order` is given, notes the names in
// manifest order. A null list counts as absent and adds nothing. The at() and get() calls throw
// json exceptions, which readManifest turns into a manifest error.
void readFeatures(const json& list, const std::filesystem::path& file,
                  std::map<std::string, MLFeatureDescription>& into,
                  std::vector<std::string>* order) {
    if (list.is_null()) return;
    if (!list.is_array()) throw manifestError(file, "feature lists must be arrays");
    for (const auto& entry : list) {
        const auto name = entry.at("name").get<std::string>();
        const auto typeName = entry.at("dataType").get<std::string>();
        const auto dataType = dataTypeFromName(typeName);
        if (!dataType) throw manifestError(file, "unknown data type \"" + typeName + "\"");
        auto shape = entry.at("shape").get<MLShape>();
        for (auto dimension : shape)
            if (dimension < 0) throw manifestError(file, "negative dimension in " + name);
        // emplace leaves the first entry in place on a repeated name and reports false. The name
        // joins `order` after this check, so order and map hold the same names.
        if (!into.emplace(name, multiArrayFeature(name, std::move(shape), *dataType)).second)
            throw manifestError(file, "feature " + name + " is listed twice");
        if (order) order->push_back(name);
    }
}

MLTestBundleManifest readManifest(const std::filesystem::path& file) {
    MLTestBundleManifest manifest;
    try {
        const auto document = json::parse(foundation::readFileText(file));
        manifest.behaviour = document.at("behaviour").get<std::string>();
        // `member` returns a reference, so the null it gives for an absent key has to outlive the
        // call; a temporary would dangle.
        static const json none;
        auto member = [&](const char* key) -> const json& {
            return document.contains(key) ? document.at(key) : none;
        };
        readFeatures(member("inputs"), file, manifest.description.inputDescriptionsByName,
                     &manifest.inputOrder);
        readFeatures(member("outputs"), file, manifest.description.outputDescriptionsByName,
                     &manifest.outputOrder);
        readFeatures(member("states"), file, manifest.description.stateDescriptionsByName, nullptr);
        if (document.contains("parameters"))
            manifest.parameters = document.at("parameters").get<std::map<std::string, double>>();
    } catch (const json::exception& error) {
        // Malformed JSON, a missing key and a value of the wrong type all arrive here, and leave
        // as an error that names the file.
        throw manifestError(file, error.what());
    }
    return manifest;
}

// The inverse of readFeatures. It walks `order`, not the map, so a feature missing from `order` is
// not written, and a name without a description makes at() throw std::out_of_range.
json featuresJSON(const std::vector<std::string>& order,
                  const std::map<std::string, MLFeatureDescription>& descriptions) {
    json list = json::array();
    for (const auto& name : order) {
        const auto& constraint = *descriptions.at(name).multiArrayConstraint;
        list.push_back({{"name", name},
                        {"shape", constraint.shape},
                        {"dataType", dataTypeName(constraint.dataType)}});
    }
    return list;
}

}  // namespace

void registerTestBehaviour(const std::string& name, MLTestBehaviour behaviour) {
    auto& shared = behaviours();
    std::lock_guard lock(shared.mutex);
    // Models already loaded keep the function they were made with; a replacement takes effect at
    // the next load.
    shared.behaviours[name] = std::move(behaviour);
}

MLBundleKind testBundleKind() {
    MLBundleKind kind;
    kind.name = "test";
    kind.recognizes = [](const std::filesystem::path& bundle) { return bundleHolds(bundle, kTestBundleManifestName); };
    kind.load = [](const std::filesystem::path& bundle, const MLModelConfiguration&) {
        auto manifest = readManifest(bundle / kTestBundleManifestName);
        auto behaviour = behaviourNamed(manifest.behaviour);
        // Like an operation the interpreter lacks: the bundle is whole, this build cannot run it.
        if (!behaviour)
            throw MLModelError(MLModelError::Code::unsupported,
                               "The test model " + bundle.string() + " cannot run here: no behaviour named \"" +
                                   manifest.behaviour + "\"",
                               bundle);
        // The behaviour reads the description, so it must run before the next line moves the
        // description out of the manifest.
        auto function = behaviour(manifest);
        return makeFunctionBackend(std::move(manifest.description), std::move(function));
    };
    return kind;
}

void writeTestBundle(const std::filesystem::path& folder, const MLTestBundleManifest& manifest) {
    // States have no manifest order of their own, so they are written in the map's sorted order.
    std::vector<std::string> states;
    for (const auto& [name, description] : manifest.description.stateDescriptionsByName)
        states.push_back(name);
    json document = {
        {"behaviour", manifest.behaviour},
        {"inputs", featuresJSON(manifest.inputOrder, manifest.description.inputDescriptionsByName)},
        {"outputs",
         featuresJSON(manifest.outputOrder, manifest.description.outputDescriptionsByName)},
        {"states", featuresJSON(states, manifest.description.stateDescriptionsByName)},
        {"parameters", manifest.parameters},
    };
    // The manifest, which `recognizes` looks for, goes last, so a failure on the marker file
    // leaves a new folder without it.
    foundation::writeFileAtomically(folder / "coremldata.bin", std::string_view("test"));
    foundation::writeFileAtomically(folder / kTestBundleManifestName, document.dump(2));
}

}  // namespace coreml
