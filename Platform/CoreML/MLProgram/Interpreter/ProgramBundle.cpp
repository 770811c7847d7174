#include "Platform/CoreML/MLProgram/Interpreter/ProgramBundle.hpp"

#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Interpreter/Interpreter.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"
#include "Platform/CoreML/MLProgram/Parsing/BundleMetadata.hpp"
#include "Platform/CoreML/MLProgram/Parsing/ProgramParser.hpp"
#include "Platform/CoreML/MLProgram/Shapes/DeclaredShapes.hpp"
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Storage/StorageRecycler.hpp"
#include "Platform/CoreML/MLProgram/Tensors/ArrayConversion.hpp"
#include "Platform/Foundation/FileIO.hpp"

#include <set>
#include <stdexcept>

namespace coreml::mlprogram {
namespace {

constexpr const char* kProgramFile = "model.mil";
constexpr const char* kMetadataFile = "metadata.json";

// What the messages call the files the program and its description came from.
struct SourceNames {
    std::string program = kProgramFile;
    std::string description = kMetadataFile;
};

MLModelError mismatch(const std::filesystem::path& bundle, const std::string& reason) {
    return MLModelError(MLModelError::Code::io,
                        "The bundle " + bundle.string() + " is inconsistent: " + reason, bundle);
}

bool compatible(MLMultiArrayDataType described, DType declared, bool allowFloatWidths) {
    if (described == MLMultiArrayDataType::int32) return !isFloating(declared);
    if (allowFloatWidths) return isFloating(declared);
    return arrayTypeOf(declared) == described;
}

// The compiler describes a scalar of the program as a multi-array of shape [1].
bool isScalarDescribedAsOne(const std::vector<std::int64_t>& described, const Shape& declared) {
    return declared.empty() && described == std::vector<std::int64_t>{1};
}

// The description of one feature, checked against the program's type of it; `flexible` holds
// the shapes the function declares for its inputs (null for states and outputs).
MLFeatureDescription describe(const std::filesystem::path& bundle, const SourceNames& names, const SchemaEntry& entry,
                              const ValueType& declared, bool allowFloatWidths, const FlexibleShapes* flexible) {
    const std::string what = entry.name + " (" + typeText(declared) + " in " + names.program + ")";
    if (!compatible(entry.dataType, declared.dtype, allowFloatWidths))
        throw mismatch(bundle, what + " is described as " + dataTypeName(entry.dataType) + ".");
    if (isScalarDescribedAsOne(entry.shape, declared.shape)) {
        auto feature = multiArrayFeature(entry.name, entry.shape, entry.dataType);
        feature.isOptional = entry.isOptional;
        return feature;
    }
    if (entry.shape.size() != declared.shape.size())
        throw mismatch(bundle, what + " is described with " + std::to_string(entry.shape.size()) + " dimensions.");
    auto feature = multiArrayFeature(entry.name, entry.shape, entry.dataType);
    feature.isOptional = entry.isOptional;
    for (std::size_t k = 0; k < declared.shape.size(); ++k)
        if (declared.shape[k] != kFlexibleDimension && declared.shape[k] != entry.shape[k])
            throw mismatch(bundle, what + " is described with shape " + shapeText(entry.shape) + ".");
    try {
        feature.multiArrayConstraint->shapeConstraint = declaredShapeConstraint(entry, declared.shape, flexible);
    } catch (const std::invalid_argument& error) {
        throw mismatch(bundle, error.what());
    }
    return feature;
}

// An input of one fixed shape that the program also runs shorter along one axis takes the range
// of lengths from the shortest to the declared one there.
void describeLengthAxis(MLFeatureDescription& feature, const std::optional<CompiledFunction::LengthAxis>& axis) {
    auto& constraint = feature.multiArrayConstraint;
    if (!axis || axis->input != feature.name || !constraint ||
        constraint->shapeConstraint.type != MLMultiArrayShapeConstraintType::unspecified ||
        axis->axis >= constraint->shape.size() || constraint->shape[axis->axis] != axis->declared)
        return;
    std::vector<MLSizeRange> ranges;
    for (auto size : constraint->shape) ranges.push_back({size, size});
    ranges[axis->axis].lowerBound = axis->shortest;
    constraint->shapeConstraint = MLMultiArrayShapeConstraint::ranges(std::move(ranges));
}

class ProgramBackend : public MLModelBackend {
public:
    ProgramBackend(MLModelDescription description, std::shared_ptr<const CompiledFunction> function)
        : description_(std::move(description)), function_(std::move(function)) {}

    const MLModelDescription& modelDescription() const override { return description_; }

    std::map<std::string, MLFeatureValue> predict(const MLFeatureProvider& input, MLState* state) override {
        return predictWithBackings(input, state, {});
    }

    std::map<std::string, MLFeatureValue> predictWithBackings(const MLFeatureProvider& input, MLState* state,
                                                              const MLPredictionOptions& options) override {
        std::map<std::string, Tensor> inputs;
        std::map<const MLMultiArray*, std::string> inputOfArray;
        std::set<const MLMultiArray*> repeated;
        for (const auto& [name, feature] : description_.inputDescriptionsByName) {
            auto value = input.featureValue(name);
            if (!value || !value->multiArrayValue()) continue;
            const auto& array = value->multiArrayValue();
            if (!inputOfArray.emplace(array.get(), name).second) repeated.insert(array.get());
            Tensor tensor = tensorViewingArray(array);
            if (isScalarDescribedAsOne(feature.multiArrayConstraint->shape, function_->typeOf(name)->shape))
                tensor = tensor.reshaped({});
            inputs[name] = std::move(tensor);
        }
        const auto givenUp = inputsGivenUp(options, inputOfArray, repeated);
        auto results = function_->run(inputs, state, givenUp);
        inputs.clear();  // the program's views of the caller's arrays
        std::map<std::string, MLFeatureValue> outputs;
        for (const auto& [name, feature] : description_.outputDescriptionsByName) {
            const auto& constraint = *feature.multiArrayConstraint;
            Tensor result = std::move(results.at(name));
            if (isScalarDescribedAsOne(constraint.shape, result.shape())) result = result.reshaped({1});
            outputs[name] = MLFeatureValue(outputArray(std::move(result), constraint.dataType, backingOf(options, name)));
        }
        return outputs;
    }

private:
    static std::shared_ptr<MLMultiArray> backingOf(const MLPredictionOptions& options, const std::string& output) {
        auto found = options.outputBackings.find(output);
        return found == options.outputBackings.end() ? nullptr : found->second;
    }

    // The inputs whose arrays are also the backing of an output of their element type and count,
    // each the array of that one input and the backing of that one output: the program may write
    // over them. An array that serves twice, or backs an output it does not fit, keeps its
    // contents until the outputs are written.
    std::set<std::string> inputsGivenUp(const MLPredictionOptions& options,
                                        const std::map<const MLMultiArray*, std::string>& inputOfArray,
                                        const std::set<const MLMultiArray*>& repeated) const {
        std::map<const MLMultiArray*, int> backingUses;
        for (const auto& [output, backing] : options.outputBackings) ++backingUses[backing.get()];
        std::set<std::string> givenUp;
        for (const auto& [output, backing] : options.outputBackings) {
            auto input = inputOfArray.find(backing.get());
            auto described = description_.outputDescriptionsByName.find(output);
            if (!backing || input == inputOfArray.end() || repeated.contains(backing.get()) ||
                backingUses[backing.get()] != 1 || described == description_.outputDescriptionsByName.end() ||
                !described->second.multiArrayConstraint ||
                described->second.multiArrayConstraint->dataType != backing->dataType() ||
                elementCount(described->second.multiArrayConstraint->shape) != backing->count())
                continue;
            givenUp.insert(input->second);
        }
        return givenUp;
    }

    // The array an output is handed back in: its backing when the program computed it there, the
    // tensor's own storage when nothing else holds it (no copy, no clearing), else a copy.
    static std::shared_ptr<MLMultiArray> outputArray(Tensor result, MLMultiArrayDataType type,
                                                     const std::shared_ptr<MLMultiArray>& backing) {
        const bool sameElements = isFloating(result.dtype()) ? type == MLMultiArrayDataType::float32
                                                             : type == MLMultiArrayDataType::int32;
        if (backing && sameElements && backing->isDense() && backing->count() == result.count() &&
            backing->dataType() == type && result.storesAt(backing->dataPointer()))
            return backing;
        // Not a caller's array given up under another output's name; nor a block large enough
        // that threads taking turns wait for it, which a caller might hold for long.
        if (sameElements && result.holdsStorageAlone() && !result.isGivenUp() &&
            result.count() * sizeof(float) < StorageRecycler::kLargeInTurn)
            return arrayOverStorage(std::move(result));
        return arrayFromTensor(result, type);
    }

private:
    MLModelDescription description_;
    std::shared_ptr<const CompiledFunction> function_;
};

MLModelDescription describeFunction(const std::filesystem::path& bundle, const SourceNames& names,
                                    const FunctionSchema& metadata, const CompiledFunction& compiled) {
    const std::string& descriptionFile = names.description;
    const Function& function = compiled.function();
    MLModelDescription description;
    std::map<std::string, const NamedType*> parameters;
    for (const auto& input : function.inputs) parameters[input.name] = &input;
    auto parameter = [&](const SchemaEntry& entry, ValueType::Kind kind) -> const ValueType& {
        auto found = parameters.find(entry.name);
        if (found == parameters.end() || found->second->type.kind != kind)
            throw mismatch(bundle, descriptionFile + " lists the " +
                                       (kind == ValueType::Kind::state ? "state " : "input ") + entry.name +
                                       ", which the function " + function.name + " does not take as such.");
        const ValueType& type = found->second->type;  // the function's, which outlives the map entry
        parameters.erase(found);
        return type;
    };
    for (const auto& entry : metadata.inputs) {
        auto feature = describe(bundle, names, entry, parameter(entry, ValueType::Kind::tensor), false, &function.flexibleShapes);
        describeLengthAxis(feature, compiled.lengthAxis());
        description.inputDescriptionsByName[entry.name] = std::move(feature);
    }
    for (const auto& entry : metadata.states) {
        description.stateDescriptionsByName[entry.name] = describe(bundle, names, entry, parameter(entry, ValueType::Kind::state), false, nullptr);
        // The state's buffer is made with the model, so one over the tensor limit fails the load.
        try {
            limitedElementCount(entry.shape, byteWidth(entry.dataType));
        } catch (const TensorTooLargeError& error) {
            throw MLModelError(MLModelError::Code::unsupported, "The state " + entry.name + " of the bundle " +
                                                                    bundle.string() + " asks for " + error.request() + ".",
                               bundle);
        }
    }
    if (!parameters.empty())
        throw mismatch(bundle, "the function takes " + parameters.begin()->first + ", which " + descriptionFile +
                                   " does not describe.");
    std::map<std::string, bool> returned;
    for (const auto& name : function.outputs) returned[name] = false;
    for (const auto& entry : metadata.outputs) {
        auto found = returned.find(entry.name);
        if (found == returned.end())
            throw mismatch(bundle, descriptionFile + " lists the output " + entry.name +
                                       ", which the function does not return.");
        found->second = true;
        description.outputDescriptionsByName[entry.name] = describe(bundle, names, entry, *compiled.typeOf(entry.name), true, nullptr);
    }
    for (const auto& [name, described] : returned)
        if (!described) throw mismatch(bundle, "the function returns " + name + ", which " + descriptionFile + " does not describe.");
    return description;
}

}  // namespace

std::shared_ptr<MLModelBackend> loadProgram(const Program& program, const BundleMetadata& metadata,
                                            const std::filesystem::path& modelFolder,
                                            const MLModelConfiguration& configuration, const std::string& programFile,
                                            const std::string& descriptionFile) {
    // A panel road VELOMIR_PANEL_ROAD forces but this processor lacks, or an activation width
    // VELOMIR_QUANTIZED_ACTIVATION_BITS names that is none, fails the load, not the first product.
    try {
        chosenPanelRoads();
    } catch (const std::invalid_argument& refused) {
        throw MLModelError(MLModelError::Code::unsupported, refused.what());
    }
    const SourceNames names{programFile, descriptionFile};
    const std::string name = configuration.functionName.value_or(
        metadata.defaultFunctionName.empty() ? std::string("main") : metadata.defaultFunctionName);
    const Function* function = program.function(name);
    if (!function) throw mismatch(modelFolder, programFile + " has no function " + name + ".");
    const FunctionSchema* schema = metadata.schemaOf(name);
    if (!schema) throw mismatch(modelFolder, descriptionFile + " does not describe the function " + name + ".");
    auto compiled = CompiledFunction::compile(*function, modelFolder);
    auto description = describeFunction(modelFolder, names, *schema, *compiled);
    description.creatorDefinedMetadata = metadata.userDefinedMetadata;
    return std::make_shared<ProgramBackend>(std::move(description), std::move(compiled));
}

std::shared_ptr<MLModelBackend> loadProgramBundle(const std::filesystem::path& bundle,
                                                  const MLModelConfiguration& configuration) {
    const BundleMetadata metadata = readBundleMetadata(bundle / kMetadataFile);
    if (!metadata.modelType.empty() && metadata.modelType != "MLModelType_mlProgram")
        throw mismatch(bundle, "its model type is " + metadata.modelType + ", not an ML program.");
    std::string text;
    try {
        text = foundation::readFileText(bundle / kProgramFile);
    } catch (const foundation::Error& error) {
        throw MLModelError(MLModelError::Code::io, std::string("Cannot read ") + kProgramFile + ": " + error.what(), bundle);
    }
    return loadProgram(parseProgram(text), metadata, bundle, configuration, kProgramFile, kMetadataFile);
}

MLBundleKind programBundleKind() {
    MLBundleKind kind;
    kind.name = "mlprogram";
    // A folder whose description names an ML program is one even when its program is gone, so
    // that it is refused as damaged rather than as a kind no loader knows.
    kind.recognizes = [](const std::filesystem::path& bundle) {
        if (bundleHolds(bundle, kProgramFile)) return true;
        if (!bundleHolds(bundle, kMetadataFile)) return false;
        try {
            return readBundleMetadata(bundle / kMetadataFile).modelType == "MLModelType_mlProgram";
        } catch (const MLModelError&) {
            return false;
        }
    };
    kind.load = loadProgramBundle;
    return kind;
}

}  // namespace coreml::mlprogram
