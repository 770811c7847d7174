/*
 * Opens model packages and compiled bundles, and turns the first into the second. A package's
 * manifest leads to its model file, which is parsed, checked for version and model type, and
 * converted to a program whose weight paths must all stay inside the package. Both bundle kinds
 * then go through the same loading step and differ in how they find the model file and which
 * folder bounds the weights. Compiling first loads the package as a trial, then copies the model
 * file and the weights it names into a new temporary folder.
 */
#include "Platform/CoreML/MLPackage/MLPackage.hpp"

#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLPackage/PackageSchema.hpp"
#include "Platform/CoreML/MLProgram/Interpreter/ProgramBundle.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/UUID.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace coreml::mlpackage {
namespace {
namespace packagefolder {

namespace format = CoreML::Specification;
using nlohmann::json;

constexpr const char* kManifestFile = "Manifest.json";
constexpr const char* kSpecificationFile = "model.mlmodel";
constexpr const char* kModelPathPrefix = "@model_path/";
// A manifest lists a few entries; anything larger is no manifest.
constexpr std::uintmax_t kManifestByteLimit = 1 << 20;

// Returns the error instead of throwing it, so that each caller writes the throw itself and the
// end of the path is visible there.
MLModelError damaged(const std::filesystem::path& file, const std::string& reason) {
    return MLModelError(MLModelError::Code::io, "The model package file " + file.string() + " is invalid: " + reason, file);
}

// True when `path`, every link resolved, lies inside `root` (resolved too).
bool staysInside(const std::filesystem::path& root, const std::filesystem::path& path) {
    std::error_code error;
    // Resolving weakly lets the path name something that does not exist yet: the existing part has
    // its links followed and the rest is normalized as text. A failure to resolve either side
    // counts as outside.
    const auto base = std::filesystem::weakly_canonical(root, error);
    if (error) return false;
    const auto target = std::filesystem::weakly_canonical(path, error);
    if (error) return false;
    // The comparison goes step by step, not by characters: with the root /a/pkg, the path /a/pkg/x
    // is inside, while /a/pkgs/x differs at the second step and is outside. The root itself counts
    // as inside.
    auto [baseEnd, targetAt] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    return baseEnd == base.end();
}

// A relative path of plain steps: no root, no "..".
bool isPlainRelative(const std::filesystem::path& path) {
    // A rooted path has to be refused before any joining, because the path operator / drops its
    // left side when the right side is absolute.
    if (path.empty() || path.has_root_path()) return false;
    for (const auto& part : path)
        if (part == "..") return false;
    return true;
}

// Serves the error text for models that cannot run, so the ML program type has no case here. A
// type without a case is named by its protobuf field number.
std::string modelTypeName(format::Model::TypeCase type) {
    switch (type) {
        case format::Model::kNeuralNetwork: return "neuralNetwork";
        case format::Model::kNeuralNetworkClassifier: return "neuralNetworkClassifier";
        case format::Model::kNeuralNetworkRegressor: return "neuralNetworkRegressor";
        case format::Model::kPipeline: return "pipeline";
        case format::Model::kPipelineClassifier: return "pipelineClassifier";
        case format::Model::kPipelineRegressor: return "pipelineRegressor";
        case format::Model::kGlmRegressor: return "glmRegressor";
        case format::Model::kGlmClassifier: return "glmClassifier";
        case format::Model::kTreeEnsembleRegressor: return "treeEnsembleRegressor";
        case format::Model::kTreeEnsembleClassifier: return "treeEnsembleClassifier";
        case format::Model::kSupportVectorRegressor: return "supportVectorRegressor";
        case format::Model::kSupportVectorClassifier: return "supportVectorClassifier";
        case format::Model::kCustomModel: return "customModel";
        case format::Model::kLinkedModel: return "linkedModel";
        case format::Model::TYPE_NOT_SET: return "no model type";
        default: return "the model type of field " + std::to_string(int(type));
    }
}

// Calls `visit` with the path of every weight file reference of the program.
template <class Visit>
void forEachWeightPath(const mlprogram::Program& program, Visit visit) {
    // Literals that hold their value inline have no blob and are skipped. A file used by several
    // literals is visited once for each, so a visitor that must act once per file has to remember
    // what it has seen.
    auto look = [&](const mlprogram::Literal& literal) {
        if (literal.blob) visit(literal.blob->path);
    };
    for (const auto& function : program.functions)
        for (const auto& operation : function.operations) {
            for (const auto& [name, attribute] : operation.attributes) look(attribute);
            for (const auto& [name, argument] : operation.arguments)
                for (const auto& item : argument.items)
                    if (item.literal) look(*item.literal);
        }
}

// The path below the model's folder that a weight path names; it must lie inside `root`.
std::filesystem::path weightFileOf(const std::string& path, const std::filesystem::path& modelFolder,
                                   const std::filesystem::path& root, const std::filesystem::path& file) {
    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // test.
    if (path.rfind(kModelPathPrefix, 0) != 0) throw damaged(file, "the weight path \"" + path + "\" does not start with @model_path/.");
    const std::filesystem::path relative(path.substr(std::string(kModelPathPrefix).size()));
    // Both tests are needed: the first refuses ".." and rooted paths by their text, the second
    // catches links that lead out. A bare "@model_path/" leaves an empty path and is refused as
    // well.
    if (!isPlainRelative(relative) || !staysInside(root, modelFolder / relative))
        throw damaged(file, "the weight path \"" + path + "\" leaves the package.");
    // The result stays relative, for example "weights/w.bin" from "@model_path/weights/w.bin", so
    // that a caller can join it to the source folder and to a destination alike.
    return relative;
}

std::shared_ptr<MLModelBackend> loadSpecification(const std::filesystem::path& file, const std::filesystem::path& root,
                                                  const MLModelConfiguration& configuration) {
    // Reading checks the weight paths against the root before the program is handed on. The
    // model's own folder, not the root, is then passed as the place the weights are found from.
    const ModelSpecification model = readModelSpecification(file, root);
    return mlprogram::loadProgram(model.program, model.metadata, file.parent_path(), configuration, kSpecificationFile,
                                  std::string(kSpecificationFile) + "'s description");
}

std::shared_ptr<MLModelBackend> loadPackage(const std::filesystem::path& package, const MLModelConfiguration& configuration) {
    return loadSpecification(packageModelFile(package), package, configuration);
}

// Copies `from` to `to`, creating its folder.
void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::create_directories(to.parent_path(), error);
    // Skipped when the folder could not be created, so the one check below reports whichever step
    // failed first.
    if (!error) std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        throw MLModelError(MLModelError::Code::io, "Cannot write " + to.string() + ": " + error.message(), to);
}

}  // namespace packagefolder
}  // namespace

// Finds the model file by following rootModelIdentifier to its entry in itemInfoEntries and that
// entry's path below "Data". Each key is tested for presence and type before it is read, so a
// malformed manifest ends in an error that names the file rather than in a JSON exception.
std::filesystem::path packageModelFile(const std::filesystem::path& package) {
    using namespace packagefolder;
    const auto manifestFile = package / kManifestFile;
    std::error_code error;
    // The size is taken before reading, so an oversized file is refused without being loaded into
    // memory.
    const auto size = std::filesystem::file_size(manifestFile, error);
    if (error) throw damaged(manifestFile, "it cannot be read (" + error.message() + ").");
    if (size > kManifestByteLimit) throw damaged(manifestFile, "it is larger than any manifest.");
    std::string text;
    try {
        text = foundation::readFileText(manifestFile);
    } catch (const foundation::Error& readError) {
        throw damaged(manifestFile, readError.what());
    }
    // With exceptions turned off, a syntax error yields a discarded value, which the next line
    // tests for.
    const json manifest = json::parse(text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) throw damaged(manifestFile, "it is not a JSON object.");
    const json* version = manifest.contains("fileFormatVersion") ? &manifest.at("fileFormatVersion") : nullptr;
    if (!version || !version->is_string()) throw damaged(manifestFile, "it has no fileFormatVersion.");
    const std::string versionText = version->get<std::string>();
    // Just the part before the first dot counts: "1.0.0" and "1" both give "1", while "10.0" gives
    // "10" and is refused.
    if (versionText.substr(0, versionText.find('.')) != "1")
        throw MLModelError(MLModelError::Code::unsupported,
                           "The model package " + package.string() + " has the file format version " + versionText +
                               "; this platform reads version 1.",
                           manifestFile);
    if (!manifest.contains("rootModelIdentifier") || !manifest.at("rootModelIdentifier").is_string())
        throw damaged(manifestFile, "it has no rootModelIdentifier.");
    const std::string root = manifest.at("rootModelIdentifier").get<std::string>();
    if (!manifest.contains("itemInfoEntries") || !manifest.at("itemInfoEntries").is_object())
        throw damaged(manifestFile, "it has no itemInfoEntries.");
    const json& entries = manifest.at("itemInfoEntries");
    if (!entries.contains(root) || !entries.at(root).is_object() || !entries.at(root).contains("path") ||
        !entries.at(root).at("path").is_string())
        throw damaged(manifestFile, "its rootModelIdentifier " + root + " names no entry with a path.");
    const std::filesystem::path relative(entries.at(root).at("path").get<std::string>());
    const auto data = package / "Data";
    // The path is checked before the file is looked at, so nothing outside the package is probed.
    // The bound is the whole package, so a link under "Data" may lead elsewhere within it.
    if (!isPlainRelative(relative) || !staysInside(package, data / relative))
        throw damaged(manifestFile, "the model path \"" + relative.string() + "\" leaves the package.");
    const auto file = data / relative;
    if (!std::filesystem::is_regular_file(file, error))
        throw damaged(manifestFile, "the model " + file.string() +
                                        (bundleHolds(file.parent_path(), file.filename()) ? " is not a regular file." : " is missing."));
    return file;
}

// Weight paths are resolved from the model file's folder, while the root sets the limit they may
// not leave. The root can be a higher folder, as it is for a package.
ModelSpecification readModelSpecification(const std::filesystem::path& file, const std::filesystem::path& root) {
    using namespace packagefolder;
    const format::Model model = parseModelFile(file);
    const std::string source = file.string();
    // The version is checked before the type, so a model in a newer format is reported as too new
    // even if its type is unknown here as well.
    if (model.specificationversion() > kHighestSpecificationVersion)
        throw MLModelError(MLModelError::Code::unsupported,
                           "The model " + source + " has the model format version " +
                               std::to_string(model.specificationversion()) + "; this platform reads up to " +
                               std::to_string(kHighestSpecificationVersion) + ".",
                           file);
    if (model.Type_case() != format::Model::kMlProgram)
        throw MLModelError(MLModelError::Code::unsupported,
                           "The model " + source + " is a " + modelTypeName(model.Type_case()) +
                               " model; only ML programs (mlProgram) run on this platform.",
                           file);
    ModelSpecification result;
    result.specificationVersion = model.specificationversion();
    result.program = programOfModel(model.mlprogram(), source);
    result.metadata = metadataOfSpecification(model.description(), source);
    // Called for its exceptions alone; the relative paths it returns are dropped. This makes a bad
    // weight path fail here, before any weight file is opened through the result.
    forEachWeightPath(result.program, [&](const std::string& path) { weightFileOf(path, file.parent_path(), root, file); });
    return result;
}

MLBundleKind packageBundleKind() {
    MLBundleKind kind;
    kind.name = "mlpackage";
    // The manifest at the top of the folder is what tells a package from a compiled bundle, which
    // is recognized by its model file instead.
    kind.recognizes = [](const std::filesystem::path& folder) { return bundleHolds(folder, packagefolder::kManifestFile); };
    kind.load = packagefolder::loadPackage;
    return kind;
}

MLBundleKind compiledPackageBundleKind() {
    MLBundleKind kind;
    kind.name = "mlmodel";
    kind.recognizes = [](const std::filesystem::path& folder) { return bundleHolds(folder, packagefolder::kSpecificationFile); };
    // The folder is both the place of the model file and the limit for its weights, matching the
    // layout compilePackage() writes.
    kind.load = [](const std::filesystem::path& folder, const MLModelConfiguration& configuration) {
        return packagefolder::loadSpecification(folder / packagefolder::kSpecificationFile, folder, configuration);
    };
    return kind;
}

std::filesystem::path compilePackage(const std::filesystem::path& package) {
    using namespace packagefolder;
    const auto file = packageModelFile(package);
    // The loaded backend is discarded. Doing this before any folder is created means a package
    // that does not load has nothing to clean up.
    packagefolder::loadPackage(package, MLModelConfiguration());  // it loads, or the error says why not
    // Read again because the backend does not hand out the program, and the weight paths are
    // needed below.
    const ModelSpecification model = readModelSpecification(file, package);
    std::string name = package.filename().string();
    // A path with a trailing slash has an empty file name, so "/x/Foo.mlpackage/" takes its name
    // from the parent path. The extension is then dropped, giving "Foo" and the bundle
    // "Foo.mlmodelc".
    if (name.empty()) name = package.parent_path().filename().string();
    if (auto stem = std::filesystem::path(name); stem.extension() == ".mlpackage") name = stem.stem().string();
    // A fresh UUID folder for each compilation keeps two packages of the same name from writing
    // into one bundle.
    const auto own = foundation::Folders::temporary() / foundation::UUID().uuidString();
    const auto bundle = own / (name + ".mlmodelc");
    std::error_code error;
    std::filesystem::create_directories(bundle, error);
    // A compilation that fails leaves nothing in the temporary folder.
    struct Removal {
        // A reference to the UUID folder, not to the bundle inside it, so removal takes both. The
        // folder's variable is declared earlier and therefore outlives this guard.
        const std::filesystem::path& folder;
        bool keep = false;
        ~Removal() {
            // Removal uses an error code because a destructor may run while another exception is
            // in flight, where a second one would end the program.
            std::error_code ignored;
            if (!keep) std::filesystem::remove_all(folder, ignored);
        }
    } removal{own};
    // Tested after the guard exists, so folders that were created before the failure are removed
    // too.
    if (error) throw MLModelError(MLModelError::Code::io, "Cannot create " + bundle.string() + ": " + error.message(), bundle);
    try {
        foundation::writeFileAtomically(bundle / "coremldata.bin", std::string_view());
    } catch (const foundation::Error& writeError) {
        throw MLModelError(MLModelError::Code::io, "Cannot write " + bundle.string() + ": " + writeError.what(), bundle);
    }
    copyFile(file, bundle / kSpecificationFile);
    // Only the weight files the program names, each checked to lie inside the package.
    std::set<std::filesystem::path> copied;
    forEachWeightPath(model.program, [&](const std::string& path) {
        const auto relative = weightFileOf(path, file.parent_path(), package, file);
        // The set lets each file be copied once, however many literals point into it. The relative
        // path is kept below the bundle, so the program's @model_path references hold there
        // without being rewritten.
        if (copied.insert(relative).second) copyFile(file.parent_path() / relative, bundle / relative);
    });
    // Must come after the last step that can throw; from here on the caller has the folder and its
    // removal.
    removal.keep = true;
    return bundle;
}

}  // namespace coreml::mlpackage
