// model: a model folder (a compiled bundle or a model package) as the platform reads it: its
// description, its compiled form, a prediction on inputs given as JSON.
#include "Platform/CoreML/Loading/BundleKindRegistry.hpp"
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/CoreML/MLPackage/MLPackage.hpp"
#include "Platform/CoreML/MLProgram/Parsing/ProgramParser.hpp"
#include "Platform/CoreML/MLState.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "tools/mlbundle/PackageWriter.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <stdexcept>

namespace velomirdev {
namespace {

namespace fs = std::filesystem;

// The platform's error with its code, which tells a damaged model (io, 3) from one this
// platform cannot run (unsupported, 100).
template <class Body>
void reportingModelErrors(Body body) {
    // Only MLModelError is reworded here. Other exceptions, such as the runtime_error that
    // inputsFrom throws for a bad input file, pass through with their own text. The body runs at
    // once on the caller's stack, so the lambdas below can capture locals by reference.
    try {
        body();
    } catch (const coreml::MLModelError& error) {
        throw std::runtime_error(std::string(error.what()) + " (" + error.domain() + " code " +
                                 std::to_string(static_cast<long>(error.errorCode())) + ")");
    }
}

fs::path modelFolder(const fs::path& path) {
    // The error_code overload returns false where the other one would throw, so a missing path, a
    // plain file and a path that cannot be examined all end in the same message.
    std::error_code error;
    if (!fs::is_directory(path, error)) throw std::runtime_error("no such model folder: " + path.string());
    return path;
}

// The first kind that recognizes the folder wins, so the registry's order decides when several
// would match. An unrecognized folder is not an error here: the caller prints "unknown" and leaves
// it to the load to accept or refuse the folder.
std::string kindOf(const fs::path& folder) {
    for (const auto& kind : coreml::registeredBundleKinds())
        if (kind.recognizes(folder)) return kind.name;
    return "unknown";
}

// The program's functions as the folder's reader sees them.
coreml::mlprogram::Program programOf(const fs::path& folder, const std::string& kind) {
    // These names must match the registry's kind names exactly, since the reader is chosen by
    // string comparison.
    if (kind == "mlpackage") return coreml::mlpackage::readModelSpecification(coreml::mlpackage::packageModelFile(folder), folder).program;
    if (kind == "mlmodel") return coreml::mlpackage::readModelSpecification(folder / "model.mlmodel", folder).program;
    if (kind == "mlprogram") return coreml::mlprogram::parseProgram(foundation::readFileText(folder / "model.mil"));
    // Any other kind gives a program without functions, which runModelInfo then handles as a model
    // with one unnamed function.
    return {};
}

void printFeature(const char* role, const coreml::MLFeatureDescription& feature) {
    std::cout << "  " << role << " " << feature.name;
    // A feature without a multi-array constraint prints just its role and name, plus "optional"
    // where that applies.
    if (const auto& constraint = feature.multiArrayConstraint) {
        std::cout << " " << coreml::dataTypeName(constraint->dataType) << " " << coreml::shapeText(constraint->shape);
        // An unspecified constraint type adds nothing to the default shape already printed, so the
        // "takes" part is left out.
        if (constraint->shapeConstraint.type != coreml::MLMultiArrayShapeConstraintType::unspecified)
            std::cout << " takes " << constraint->shapeConstraint.allowedShapesText(constraint->shape);
    }
    if (feature.isOptional) std::cout << " optional";
    std::cout << "\n";
}

void runModelInfo(commandline::CommandArguments& arguments) {
    const auto folder = modelFolder(arguments.positional("PATH"));
    arguments.finish();
    reportingModelErrors([&] {
        const std::string kind = kindOf(folder);
        std::cout << "kind " << kind << "\n";
        const auto program = programOf(folder, kind);
        // The elements are optional so that one list can hold both real names and the nullopt that
        // stands for the unnamed function.
        std::vector<std::optional<std::string>> functions;
        for (const auto& function : program.functions) functions.push_back(function.name);
        std::sort(functions.begin(), functions.end());  // a package keeps no order of its functions
        // Without this entry the loop below would not run at all for such a model, and its inputs
        // and outputs would never be printed. The nullopt leaves functionName empty and shows as
        // "(default)".
        if (functions.empty()) functions.push_back(std::nullopt);  // a model of one unnamed function
        for (const auto& function : functions) {
            coreml::MLModelConfiguration configuration;
            configuration.functionName = function;
            // The function is chosen in the configuration at load time, so the model is loaded
            // again for each name. If a later load throws, the lines of the earlier functions are
            // already out.
            const auto model = coreml::MLModel::load(folder, configuration);
            std::cout << "function " << function.value_or("(default)") << "\n";
            const auto& description = model->modelDescription();
            for (const auto& [name, feature] : description.inputDescriptionsByName) printFeature("input", feature);
            for (const auto& [name, feature] : description.stateDescriptionsByName) printFeature("state", feature);
            for (const auto& [name, feature] : description.outputDescriptionsByName) printFeature("output", feature);
        }
    });
}

void runCompile(commandline::CommandArguments& arguments) {
    const auto folder = modelFolder(arguments.positional("PATH"));
    arguments.finish();
    reportingModelErrors([&] { std::cout << coreml::MLModel::compileModel(folder).string() << "\n"; });
}

// {"name": {"shape": [1, 4], "values": [...]}, ...}, each of the description's data type.
coreml::MLDictionaryFeatureProvider inputsFrom(const fs::path& file, const coreml::MLModelDescription& description) {
    // With exceptions turned off, broken JSON comes back as a discarded value instead of a throw,
    // so a syntax error and a top-level array share the message below.
    const auto document = nlohmann::json::parse(foundation::readFileText(inputFile(file)), nullptr, false);
    if (document.is_discarded() || !document.is_object()) throw std::runtime_error(file.string() + " is not a JSON object.");
    std::map<std::string, coreml::MLFeatureValue> inputs;
    for (const auto& [name, entry] : document.items()) {
        // Only names present in the file are checked against the model. An input that the file
        // leaves out is not noticed here and goes on to the prediction as missing.
        auto found = description.inputDescriptionsByName.find(name);
        if (found == description.inputDescriptionsByName.end())
            throw std::runtime_error(file.string() + " gives " + name + ", which the model does not take.");
        // The key checks must come first: entry is const, and operator[] on a const JSON object
        // has no defined result for an absent key.
        if (!entry.is_object() || !entry.contains("shape") || !entry.contains("values") || !entry["values"].is_array())
            throw std::runtime_error(file.string() + ": " + name + " needs a shape and values.");
        const auto shape = entry["shape"].get<coreml::MLShape>();
        // The shape comes from the file and the data type from the model, so the file never has to
        // name a type.
        auto array = coreml::MLMultiArray::make(shape, found->second.multiArrayConstraint->dataType);
        // The values are one flat list. A shape of [1, 4] takes [1, 2, 3, 4], while the nested
        // [[1, 2, 3, 4]] has size 1 and is refused. Equal sizes also keep the index in the loop
        // below within both the list and the array.
        if (entry["values"].size() != array->count())
            throw std::runtime_error(file.string() + ": " + name + " has " + std::to_string(entry["values"].size()) +
                                     " values for a shape of " + std::to_string(array->count()) + ".");
        for (std::size_t i = 0; i < array->count(); ++i) array->setValue(i, entry["values"][i].get<double>());
        inputs[name] = coreml::MLFeatureValue(array);
    }
    return coreml::MLDictionaryFeatureProvider(std::move(inputs));
}

// Shortest round-trip text of each value, so equal texts are equal bits.
std::string valuesText(const coreml::MLMultiArray& array) {
    std::string text;
    for (std::size_t i = 0; i < array.count(); ++i) {
        // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters,
        // so 32 are enough. to_chars writes no terminating zero, which is why the text is appended
        // as a pointer range.
        char buffer[32];
        const double value = array.value(i);
        // value() hands back a double, so a float32 is narrowed again before printing. A stored
        // 0.1f would otherwise print as 0.10000000149011612 instead of 0.1.
        const auto end = array.dataType() == coreml::MLMultiArrayDataType::float64
                             ? std::to_chars(buffer, buffer + sizeof buffer, value).ptr
                             : std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value)).ptr;
        text.append(i ? " " : "").append(buffer, end);
    }
    return text;
}

void runPredict(commandline::CommandArguments& arguments) {
    const auto inputs = arguments.value("--inputs");
    const auto function = arguments.value("--function");
    const auto folder = modelFolder(arguments.positional("PATH"));
    arguments.finish();
    // This check follows the folder check, so a wrong folder is reported before missing inputs. It
    // sits outside reportingModelErrors and leaves as a UsageError.
    if (!inputs) throw commandline::UsageError("predict needs --inputs FILE.json");
    reportingModelErrors([&] {
        coreml::MLModelConfiguration configuration;
        configuration.functionName = function;
        const auto model = coreml::MLModel::load(folder, configuration);
        // The model has to be loaded first, because its description supplies the input names and
        // data types that the file is read against.
        const auto given = inputsFrom(*inputs, model->modelDescription());
        const bool stateful = !model->modelDescription().stateDescriptionsByName.empty();
        // The state pointer stays null for a model that declares no states, and the next line
        // dereferences it only in the stateful case.
        const auto state = stateful ? model->makeState() : nullptr;
        const auto result = stateful ? model->prediction(given, *state) : model->prediction(given);
        // Output lines follow the description's order and names, not whatever order the result
        // holds them in.
        for (const auto& [name, feature] : model->modelDescription().outputDescriptionsByName) {
            const auto& array = *result->featureValue(name)->multiArrayValue();
            std::cout << "output " << name << " " << coreml::shapeText(array.shape()) << " " << valuesText(array) << "\n";
        }
    });
}

void runWritePackage(commandline::CommandArguments& arguments) {
    const auto bundle = modelFolder(arguments.positional("BUNDLE"));
    // PACKAGE is the destination, so unlike BUNDLE it is not required to be an existing folder.
    const fs::path package = arguments.positional("PACKAGE");
    arguments.finish();
    mlbundle::writePackageOfBundle(bundle, package);
    // The path is printed only once the writer has returned, so a line on standard output means
    // that no exception was thrown.
    std::cout << package.string() << "\n";
}

// The command name is itself the first positional, so the PATH or BUNDLE that a handler asks for
// is the one after it.
void runModel(commandline::CommandArguments& arguments) {
    const auto command = arguments.positional("a command (model-info, compile, predict, write-package)");
    if (command == "model-info") return runModelInfo(arguments);
    if (command == "compile") return runCompile(arguments);
    if (command == "predict") return runPredict(arguments);
    if (command == "write-package") return runWritePackage(arguments);
    throw commandline::UsageError("unknown model command '" + command + "'");
}

}  // namespace

// The command names appear in these usage lines, in runModel's comparisons and in its positional
// text. A new command has to be added in all three.
CommandGroup modelGroup() {
    return {"model",
            "reads a model folder (compiled bundle or .mlpackage) as the platform does",
            {{"model model-info PATH",
              "prints the folder's kind, then per function its inputs, states and outputs with data type, default\n"
              "      shape and the shapes it takes (enumerated, or ranges \"1...3000\")"},
             {"model compile PATH", "compiles the package PATH and prints the compiled folder ($TMPDIR/<UUID>/<name>.mlmodelc)"},
             {"model predict PATH --inputs FILE.json [--function NAME]",
              "predicts once on FILE.json ({\"x\": {\"shape\": [1, 4], \"values\": [...]}}; a fresh state for a\n"
              "      stateful model) and prints \"output NAME SHAPE VALUES\" per output, values in shortest form"},
             {"model write-package BUNDLE PACKAGE",
              "writes the compiled ML-program bundle BUNDLE (a generated one) as the model package PACKAGE"}},
            runModel};
}

}  // namespace velomirdev
