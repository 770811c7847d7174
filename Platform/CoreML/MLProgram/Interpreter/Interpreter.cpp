/*
 * Turns a parsed program function into a list of kernel steps and runs that list for each
 * prediction. Compiling gives every value a numbered slot, fills the slots of constants, computes
 * ahead what depends on constants alone, and plans when each remaining value can be dropped or
 * written over. A run keeps its own values under the same slot numbers, checks the inputs,
 * executes the steps in order and gathers the returned names. Both phases execute kernels through
 * runStep, which holds results to their declared types.
 */
#include "Platform/CoreML/MLProgram/Interpreter/Interpreter.hpp"

#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Parsing/WeightFile.hpp"
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"

#include <algorithm>

namespace coreml::mlprogram {
namespace {

constexpr const char* kModelPathPrefix = "@model_path/";

// Faults in the program itself carry the io code. What is well formed but beyond this interpreter
// carries the unsupported code, as in unsupportedType and constantValue.
MLModelError programError(int line, const std::string& reason) {
    return MLModelError(MLModelError::Code::io, "model.mil line " + std::to_string(line) + ": " + reason);
}

// Weight paths stay inside the bundle: "@model_path/" and no step up or absolute part.
std::filesystem::path weightPath(const std::filesystem::path& bundle, const std::string& path, int line) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. "@model_path/weights/w.bin" becomes weights/w.bin below the bundle, while
    // "weights/w.bin" is refused.
    if (path.rfind(kModelPathPrefix, 0) != 0)
        throw programError(line, "the weight path \"" + path + "\" does not start with @model_path/.");
    const std::filesystem::path relative(path.substr(std::string(kModelPathPrefix).size()));
    // "@model_path//a" leaves "/a", and joining an absolute path to the bundle would discard the
    // bundle part, so it is refused before the join.
    if (relative.empty() || relative.is_absolute())
        throw programError(line, "the weight path \"" + path + "\" is not inside the bundle.");
    // Compares whole path components: a file named "a..b" passes, and "a/../b" is refused even
    // though it would end up inside.
    for (const auto& part : relative)
        if (part == "..") throw programError(line, "the weight path \"" + path + "\" leaves the bundle.");
    return bundle / relative;
}

// Opens weight files on first use and keeps them for the length of one build, so many constants
// stored in the same file share one opening.
class WeightFiles {
public:
    explicit WeightFiles(std::filesystem::path bundle) : bundle_(std::move(bundle)) {}
    // The key is the path as the program spells it, checked by weightPath before the first
    // opening. If that check or the opening throws, the slot stays null and a later call tries
    // again. The reference returned is good for as long as this object lives.
    const WeightFile& file(const std::string& path, int line) {
        auto& slot = files_[path];
        if (!slot) slot = WeightFile::open(weightPath(bundle_, path, line));
        return *slot;
    }

private:
    std::filesystem::path bundle_;
    std::map<std::string, std::shared_ptr<const WeightFile>> files_;
};

MLModelError unsupportedType(int line, DType type) {
    return MLModelError(MLModelError::Code::unsupported, "model.mil line " + std::to_string(line) +
                                                             ": the element type " + dtypeName(type) +
                                                             " is not supported by this interpreter.");
}

// Values of fp64 are never computed with: a program declaring one cannot run here.
void checkComputable(const ValueType& type, int line) {
    // A string has no element type worth checking. For other kinds, states included, the element
    // type is looked at.
    if (type.kind != ValueType::Kind::string && type.dtype == DType::float64) throw unsupportedType(line, type.dtype);
}

// Makes a Value that holds either a text or a tensor. The kinds without a usable element type or
// shape are dealt with first, because everything after them reads both.
Value literalValue(const Literal& literal, WeightFiles& weights, int line) {
    Value value;
    if (literal.type.kind == ValueType::Kind::string) {
        if (literal.texts.size() != 1) throw programError(line, "a string literal must hold one text.");
        value.text = literal.texts[0];
        return value;
    }
    if (literal.type.kind == ValueType::Kind::state) throw programError(line, "a state cannot be a literal.");
    if (literal.type.kind == ValueType::Kind::compound)
        throw programError(line, "a dict, tuple or list cannot be an operation's value.");
    checkComputable(literal.type, line);
    const Shape& shape = literal.type.shape;
    // Must come before the element count: the marker for a flexible dimension is not a size and
    // would spoil the product.
    for (auto dimension : shape)
        if (dimension == kFlexibleDimension) throw programError(line, "a constant cannot have a flexible dimension.");
    if (literal.blob) {
        // Asked before the file is touched, so a type no weight file can hold is reported as such
        // and not as a reading failure.
        if (!blobDataTypeOf(literal.type.dtype))
            throw programError(line, "no weight file holds " + dtypeName(literal.type.dtype) + " values.");
        value.tensor = weights.file(literal.blob->path, line).tensorAt(literal.blob->offset, literal.type.dtype, shape);
        return value;
    }
    if (!literal.texts.empty()) throw programError(line, "a " + typeText(literal.type) + " literal holds texts.");
    // The count is empty when the product of the dimensions is too large, so it is tested before
    // it is read. A [2, 2] literal needs exactly 4 numbers; 3 or 5 are refused, and nothing is
    // padded or repeated.
    const auto count = checkedElementCount(shape);
    if (!count || literal.numbers.size() != *count)
        throw programError(line, "the literal has " + std::to_string(literal.numbers.size()) + " values, its type " +
                                     typeText(literal.type) + " needs " +
                                     (count ? std::to_string(*count) : "more than memory holds") + ".");
    if (!isFloating(literal.type.dtype)) {
        // Integers are converted from the exact doubles, not through float.
        Tensor integers = Tensor::uninitialized(literal.type.dtype, shape);
        // Going through float would lose digits above 2^24: 16777217 would become 16777216.
        // Doubles hold every int32 exactly.
        const IntegerRange range = integerRange(literal.type.dtype);
        for (std::size_t i = 0; i < *count; ++i) {
            const double number = literal.numbers[i];
            // Any number other than zero counts as true and is stored as 1, so a boolean skips the
            // range test.
            if (literal.type.dtype == DType::boolean) {
                integers.mutableInts()[i] = number != 0;
                continue;
            }
            // The test must precede the cast, since converting a double that int32 cannot hold is
            // undefined behaviour. For types wider than 31 bits other than int32 the message adds
            // that they are held as int32 here, because the number might fit the type the program
            // names.
            if (!range.contains(number))  // NaN included
                throw programError(line, "the literal value " + numberText(number) + " does not fit " +
                                             dtypeName(literal.type.dtype) +
                                             (packedBits(literal.type.dtype) > 31 && literal.type.dtype != DType::int32
                                                  ? " as held here (int32)."
                                                  : "."));
            integers.mutableInts()[i] = static_cast<std::int32_t>(number);
        }
        value.tensor = integers;
    } else {
        // Floating literals are first written as fp32 and then converted, so one path serves fp32
        // and fp16 alike.
        Tensor numbers = Tensor::uninitialized(DType::float32, shape);
        for (std::size_t i = 0; i < *count; ++i) numbers.mutableFloats()[i] = static_cast<float>(literal.numbers[i]);
        value.tensor = numbers.converted(literal.type.dtype);
    }
    return value;
}

// A constant's value; one over the tensor limit fails the load as something this machine cannot
// run (downloading the bundle again would not help).
Value constantValue(const Literal& literal, WeightFiles& weights, const std::string& what, int line) {
    // Only the size error is rewritten, to add the line and the name that the error itself lacks.
    // Other errors of literalValue already carry the line and pass through.
    try {
        return literalValue(literal, weights, line);
    } catch (const TensorTooLargeError& error) {
        throw MLModelError(MLModelError::Code::unsupported, "model.mil line " + std::to_string(line) + ": " + what +
                                                                " asks for " + error.request() + ".");
    }
}

// The ranks must agree, and only the declared side may be flexible, so the order of the arguments
// matters. A declared [flexible, 4] accepts [7, 4] but not [7, 5] or [4].
bool shapeFits(const Shape& actual, const Shape& declared) {
    if (actual.size() != declared.size()) return false;
    for (std::size_t k = 0; k < actual.size(); ++k)
        if (declared[k] != kFlexibleDimension && declared[k] != actual[k]) return false;
    return true;
}

}  // namespace

std::shared_ptr<const CompiledFunction> CompiledFunction::compile(const Function& function,
                                                                  const std::filesystem::path& bundle) {
    // The object is handed out, as const, only after build has finished; if build throws, this
    // pointer frees the half-built one.
    std::shared_ptr<CompiledFunction> compiled(new CompiledFunction(function));
    compiled->build(bundle);
    return compiled;
}

// Knows the inputs and the named outputs of operations, constants included; literals written
// directly as arguments have no name to find. An unknown name gives null, and the pointer refers
// into this object, so it must not outlive it.
const ValueType* CompiledFunction::typeOf(const std::string& name) const {
    auto found = typeByName_.find(name);
    return found == typeByName_.end() ? nullptr : &found->second;
}

namespace {

// The operations the compiler keeps for compressed weights: evaluated once, at load.
bool isLoadTimeOperation(const Operation& operation) { return operation.type.rfind("constexpr_", 0) == 0; }

// The name an operation goes by in messages: its first output's, else its "name" attribute.
std::string siteName(const Operation& operation) {
    // An operation such as write_state has no outputs and goes by its name attribute; the
    // operation type is the last resort, so messages have something to print.
    if (!operation.outputs.empty()) return operation.outputs[0].name;
    auto name = operation.attributes.find("name");
    if (name != operation.attributes.end() && name->second.texts.size() == 1) return name->second.texts[0];
    return operation.type;
}

}  // namespace

// Works through inputs and operations in program order and then rewrites the resulting step list.
// An operation ends in one of three ways: as a constant, as results computed here, or as a step
// for the predictions. The first two leave values in constants_ and add no step.
void CompiledFunction::build(const std::filesystem::path& bundle) {
    WeightFiles weights(bundle);
    // A slot number is an index into constants_, so the name is entered with the current size just
    // before the value is appended. Values known only during a prediction get an empty entry,
    // which keeps the numbering the same for constants_ and a run's values.
    auto define = [&](const std::string& name, const ValueType& type, Value initial, int line) {
        if (!slotByName_.emplace(name, constants_.size()).second)
            throw programError(line, "the value " + name + " is defined twice.");
        typeByName_[name] = type;
        constants_.push_back(std::move(initial));
        return constants_.size() - 1;
    };
    for (const auto& input : function_.inputs) {
        checkComputable(input.type, function_.line);
        Value initial;
        // A state's slot carries its name and no tensor; the contents come from the MLState passed
        // to run.
        if (input.type.kind == ValueType::Kind::state) initial.stateName = input.name;
        define(input.name, input.type, std::move(initial), function_.line);
    }
    const auto& kernels = kernelTable();
    for (const auto& operation : function_.operations) {
        for (const auto& output : operation.outputs) checkComputable(output.type, operation.line);
        if (operation.type == "const") {
            auto val = operation.attributes.find("val");
            if (val == operation.attributes.end() || operation.outputs.size() != 1)
                throw programError(operation.line, "a constant needs one output and a val.");
            const auto& name = operation.outputs[0].name;
            define(name, operation.outputs[0].type,
                   constantValue(val->second, weights, "the constant " + name, operation.line), operation.line);
            continue;
        }
        auto kernel = kernels.find(operation.type);
        if (kernel == kernels.end())
            throw MLModelError(MLModelError::Code::unsupported,
                               "The program uses the operation \"" + operation.type + "\" (model.mil line " +
                                   std::to_string(operation.line) + "), which this interpreter does not support.");
        Step step;
        step.kernel = &kernel->second;
        step.site = {operation.type, siteName(operation), operation.line};
        // Gives a literal argument a slot of its own without a name, so kernels read literals and
        // named values the same way.
        auto literalSlot = [&](const Literal& literal, const std::string& what) {
            constants_.push_back(constantValue(literal, weights, what + " of " + step.site.name, operation.line));
            return constants_.size() - 1;
        };
        for (const auto& [name, argument] : operation.arguments) {
            ArgumentSlots slots;
            slots.isTuple = argument.isTuple;
            for (const auto& item : argument.items) {
                if (item.literal) {
                    slots.slots.push_back(literalSlot(*item.literal, "the argument " + name));
                    continue;
                }
                // Names are entered as their operations are reached, so a lookup finds only what
                // was defined earlier. This operation's own outputs are defined further down and
                // cannot be its arguments.
                auto found = slotByName_.find(item.name);
                if (found == slotByName_.end())
                    throw programError(operation.line, "the value " + item.name + " is used before it is defined.");
                slots.slots.push_back(found->second);
            }
            step.arguments[name] = std::move(slots);
        }
        for (const auto& output : operation.outputs) {
            if (output.type.kind == ValueType::Kind::state) throw programError(operation.line, "an operation cannot make a state.");
            step.outputTypes.push_back(output.type);
            step.outputDTypes.push_back(output.type.dtype);
        }
        if (isLoadTimeOperation(operation)) {
            // Older operation sets keep these operations' parameters in attributes.
            for (const auto& [name, attribute] : operation.attributes)
                if (name != "name" && !step.arguments.count(name))
                    step.arguments[name] = {{literalSlot(attribute, "the parameter " + name)}, false};
            // These operations have to be computed now, so an argument that depends on a
            // prediction's input is an error here. For other operations it simply means they
            // become a step.
            for (const auto& [name, argument] : step.arguments)
                for (auto slot : argument.slots)
                    if (!isKnownValue(constants_[slot]))
                        throw programError(operation.line, "the parameter " + name + " of " + step.site.name +
                                                               " is not a constant.");
            std::vector<Tensor> results;
            try {
                // The load stage makes runStep pass the size error on, so that it can be reported
                // here as unsupported. Unlike in foldedResults, a failure ends the load, because
                // no step is left to try it again.
                results = runStep(step, constants_, nullptr, Stage::load);
            } catch (const TensorTooLargeError& error) {
                throw MLModelError(MLModelError::Code::unsupported, "model.mil line " + std::to_string(operation.line) +
                                                                        ": " + step.site.name + " asks for " +
                                                                        error.request() + ".");
            }
            // runStep has checked that there are as many results as declared outputs, so k is in
            // range for both lists.
            for (std::size_t k = 0; k < results.size(); ++k) {
                Value value;
                // Decompressed fp16 weights stay in half precision, as the bundle's own do.
                value.tensor = results[k].inHalfPrecision();
                define(operation.outputs[k].name, operation.outputs[k].type, std::move(value), operation.line);
            }
            continue;
        }
        // When the results are computed here, later operations find them as constants and may be
        // computed ahead in turn, so whole chains can disappear from the predictions.
        if (auto folded = foldedResults(step)) {
            for (std::size_t k = 0; k < folded->size(); ++k) {
                Value value;
                value.tensor = std::move((*folded)[k]);
                define(operation.outputs[k].name, operation.outputs[k].type, std::move(value), operation.line);
            }
            continue;
        }
        for (const auto& output : operation.outputs)
            step.outputSlots.push_back(define(output.name, output.type, Value{}, operation.line));
        steps_.push_back(std::move(step));
    }
    for (const auto& output : function_.outputs)
        if (!slotByName_.count(output))
            throw programError(function_.line, "the function returns " + output + ", which it never defines.");
    // The order matters. planReleases records step indexes and counts how often each step reads a
    // slot, so it has to follow the passes that merge steps; changing the steps' arguments after
    // it could free a value too early. The memos and knownSlots_ come last, to match the final
    // steps and slots.
    foldIntoProducts();
    joinProductsOfOneInput();
    foldNormsIntoProducts();
    fuseMeansOfSquares();
    fuseElementwiseChains();
    fuseStepsOfOneOperand();
    planReleases();
    findLengthAxis();
    findShapeDeterminedSteps();
    for (Step& step : steps_) step.memo = std::make_shared<StepMemo>();
    knownSlots_.resize(constants_.size());
    // Marks the slots a prediction finds in constants_ and not among its own values: the
    // constants, and the states, whose entry holds the name.
    for (std::size_t slot = 0; slot < constants_.size(); ++slot)
        knownSlots_[slot] = isKnownValue(constants_[slot]) || constants_[slot].stateName;
}

std::optional<std::vector<Tensor>> CompiledFunction::foldedResults(const Step& step) const {
    // Results of constants alone are the same every prediction (a sinusoidal position table and
    // its projection, a mask): computed once here. A step that fails, or whose results would be
    // large to keep, is left to the predictions, which report its failure as before.
    constexpr std::size_t kLargestFolded = std::size_t(16) << 20;
    // One argument not known at load is enough to leave the step to the predictions.
    for (const auto& [name, argument] : step.arguments)
        for (auto slot : argument.slots)
            if (!isKnownValue(constants_[slot])) return std::nullopt;
    try {
        std::vector<Tensor> results = runStep(step, constants_, nullptr, Stage::load);
        std::size_t bytes = 0;
        // Counts four bytes per element whatever the type. The limit is 16 MiB inclusive: a 2048
        // by 2048 result takes exactly 16777216 bytes and is kept, one element more is not.
        for (const auto& result : results) bytes += result.count() * sizeof(float);
        if (bytes > kLargestFolded) return std::nullopt;
        return results;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Finds the last step that reads each slot and lists the slot there, to be released and perhaps
// written over. With a = mul(x), b = relu(a) as two steps and b returned, x ends at step 0, a ends
// at step 1 and b is kept. This plan knows slots, not shared storage; run checks that part before
// it offers anything for overwriting.
void CompiledFunction::planReleases() {
    // Not a step index: it marks a slot that no step reads or makes, and later also one the
    // function returns.
    constexpr std::size_t kKept = static_cast<std::size_t>(-1);
    std::vector<std::size_t> lastStep(constants_.size(), kKept);
    std::vector<bool> isConstant(constants_.size());
    for (std::size_t slot = 0; slot < constants_.size(); ++slot) isConstant[slot] = isKnownValue(constants_[slot]);
    // Whether every reader of the slot reads half precision as it is: a product's matrix operand,
    // or a slice, which widens only what it takes (anything else would widen a half-precision
    // constant and keep both).
    std::vector<bool> readAsStoredOnly(constants_.size(), true);
    // Steps are visited in order, so the last assignment to lastStep is the latest reader.
    for (std::size_t k = 0; k < steps_.size(); ++k) {
        const std::string& type = steps_[k].site.type;
        for (const auto& [name, argument] : steps_[k].arguments) {
            const bool asStored = (type == "matmul" && (name == "x" || name == "y")) ||
                                  ((type == "linear" || type == "conv") && name == "weight") || (type == kJoinedLinear && name == "weights") ||
                                  ((type == "slice_by_index" || type == "slice_by_size") && name == "x");
            for (auto slot : argument.slots) {
                lastStep[slot] = k;
                if (!asStored) readAsStoredOnly[slot] = false;
            }
        }
        // An output nobody reads keeps this index and is therefore released right after the step
        // that makes it.
        for (auto slot : steps_[k].outputSlots)
            lastStep[slot] = k;  // read only by later steps, which raise it
    }
    std::vector<bool> isOutput(constants_.size());
    // Has to follow the loop over the steps, since it overrides their readings: a returned value
    // must last to the end of the run, however early its last reader comes, and so is never
    // offered for overwriting.
    for (const auto& output : function_.outputs) {
        lastStep[slotByName_.at(output)] = kKept;
        isOutput[slotByName_.at(output)] = true;
    }
    // Constants no prediction reads (weights and intermediate results of what was computed at
    // load, such as a position table before its projection) are let go: their results stay.
    for (std::size_t slot = 0; slot < constants_.size(); ++slot)
        if (isConstant[slot] && lastStep[slot] == kKept && !isOutput[slot]) constants_[slot].tensor = Tensor();
    // What was computed at load in fp16 for products and slices alone (a position table's
    // projection) is kept in half precision, as the bundle's own fp16 weights are.
    for (std::size_t slot = 0; slot < constants_.size(); ++slot) {
        Tensor& tensor = constants_[slot].tensor;
        // The test for an empty tensor skips the constants let go just above.
        if (isConstant[slot] && readAsStoredOnly[slot] && !isOutput[slot] && tensor.dtype() == DType::float16 &&
            !tensor.empty())
            tensor = tensor.inHalfPrecision();
    }
    for (std::size_t slot = 0; slot < lastStep.size(); ++slot) {
        // Constants stay in `constants_` anyway; dropping a prediction's copy frees nothing.
        if (lastStep[slot] == kKept || isConstant[slot]) continue;
        Step& last = steps_[lastStep[slot]];
        last.releasedAfter.push_back(slot);
        // A step may read one slot more than once, as mul(x = a, y = a) does. Writing over a for
        // one operand could change what the other still has to read, so such a slot is released
        // after the step but not offered for overwriting.
        std::size_t reads = 0;
        for (const auto& [name, argument] : last.arguments)
            reads += static_cast<std::size_t>(std::count(argument.slots.begin(), argument.slots.end(), slot));
        if (reads == 1) last.overwritable.push_back(slot);
    }
}

// Runs one kernel and checks what it made. At load the values are constants_ itself and the
// optional pointers stay null; a prediction passes its own values together with the constants and
// the marks that tell which of the two holds a slot. types replaces the declared output types when
// the input has another length.
std::vector<Tensor> CompiledFunction::runStep(const Step& step, const std::vector<Value>& values, MLState* state,
                                              Stage stage, std::vector<const Tensor*> overwritable,
                                              const std::vector<ValueType>* types, const std::vector<Value>* constants,
                                              const std::vector<char>* known) {
    // The memo is handed over only along with the constants, that is during a prediction; while
    // build computes results ahead, the steps have no memo yet.
    const OpInputs op(step.site, step.arguments, values, step.outputDTypes, state, std::move(overwritable), step.followedBy,
                      constants, known, constants ? step.memo.get() : nullptr);
    std::vector<Tensor> results;
    try {
        results = (*step.kernel)(op);
    } catch (const TensorTooLargeError& error) {
        if (stage == Stage::load) throw;  // the caller names what asked
        op.fail("asks for " + error.request() + ".");
    }
    // Checked after the kernel has run, when it is known which arguments it asked for. A parameter
    // the kernel does not know thus becomes an error, where it would otherwise be ignored and give
    // wrong results.
    if (auto unread = op.unreadArgument()) op.fail("does not handle the argument " + *unread + ".");
    if (results.size() != step.outputTypes.size())
        op.fail("makes " + std::to_string(results.size()) + " values, the program names " +
                std::to_string(step.outputTypes.size()) + ".");
    for (std::size_t k = 0; k < results.size(); ++k) {
        Tensor& result = results[k];
        const ValueType& declared = (types ? *types : step.outputTypes)[k];
        // Conversion stays within a family: an fp32 result becomes fp16 where fp16 is declared,
        // but an integer result for a floating output is an error.
        if (result.dtype() != declared.dtype) {
            if (isFloating(result.dtype()) != isFloating(declared.dtype))
                op.fail("makes a " + dtypeName(result.dtype()) + " value, the program declares " + typeText(declared) + ".");
            result = result.converted(declared.dtype);
        } else if (declared.dtype == DType::float16) {
            // Kernels compute in float; a half-precision result is rounded where it is made.
            result.roundToHalf();
        }
        if (!shapeFits(result.shape(), declared.shape))
            op.fail("makes a value of shape " + shapeText(result.shape()) + ", the program declares " +
                    typeText(declared) + ".");
    }
    return results;
}

// Runs one prediction. What changes from step to step lives in local values, and the constants are
// read in place. An input named in givenUp may be written over once its last reader runs, so the
// caller must not count on its elements afterwards.
std::map<std::string, Tensor> CompiledFunction::run(const std::map<std::string, Tensor>& inputs, MLState* state,
                                                    const std::set<std::string>& givenUp) const {
    // The prediction's own values; the steps read the constants where they are.
    std::vector<Value> values(constants_.size());
    std::shared_ptr<const StepTypes> types;  // at a length other than the declared one
    std::int64_t atLength = -1;
    for (const auto& input : function_.inputs) {
        if (input.type.kind == ValueType::Kind::state) continue;
        auto given = inputs.find(input.name);
        if (given == inputs.end())
            throw MLModelError(MLModelError::Code::featureType, "The program input " + input.name + " is missing.");
        const Shape& shape = given->second.shape();
        bool atOtherLength = false;
        // An input that misses its declared shape may still differ along the one length axis. With
        // [1, 512] declared and the axis at 1, [1, 128] is tried as [1, 512]; that fits, so 128 is
        // accepted if it is at least the shortest length and stepTypesAt has types for it.
        // Otherwise the shape error below is thrown.
        if (lengthAxis_ && input.name == lengthAxis_->input && !shapeFits(shape, input.type.shape) &&
            lengthAxis_->axis < shape.size()) {
            Shape atDeclared = shape;
            const std::int64_t length = shape[lengthAxis_->axis];
            atDeclared[lengthAxis_->axis] = lengthAxis_->declared;
            if (shapeFits(atDeclared, input.type.shape) && length >= lengthAxis_->shortest && length < lengthAxis_->declared)
                types = stepTypesAt(length);
            atOtherLength = types != nullptr;
            if (atOtherLength) atLength = length;
        }
        if (!atOtherLength && !shapeFits(shape, input.type.shape))
            throw MLModelError(MLModelError::Code::featureType, "The program input " + input.name + " has shape " +
                                                                    shapeText(given->second.shape()) + ", not " +
                                                                    typeText(input.type) + ".");
        Tensor tensor = given->second;
        // A converted tensor is a new one, so giving up the caller's storage matters only when the
        // type already matches.
        if (tensor.dtype() != input.type.dtype) tensor = tensor.converted(input.type.dtype);
        else if (givenUp.contains(input.name)) tensor = tensor.givenUp();
        values[slotByName_.at(input.name)].tensor = std::move(tensor);
    }
    const bool anyShapeDetermined = std::find(shapeDetermined_.begin(), shapeDetermined_.end(), true) != shapeDetermined_.end();
    // The length of -1 stands for the declared one. The pointer stays null when no step qualifies,
    // and the loop below then runs every step.
    const auto kept = anyShapeDetermined ? shapeDeterminedValuesAt(atLength) : nullptr;
    for (std::size_t index = 0; index < steps_.size(); ++index) {
        const Step& step = steps_[index];
        const bool shapeDetermined = kept && shapeDetermined_[index];
        if (shapeDetermined) {
            // Results kept from an earlier run at this length replace the kernel call. The
            // releases are repeated here because continue skips those at the end of the loop.
            if (auto results = kept->resultsOf(index)) {
                for (std::size_t k = 0; k < results->size(); ++k) values[step.outputSlots[k]].tensor = std::move((*results)[k]);
                for (auto slot : step.releasedAfter) values[slot].tensor = Tensor();
                continue;
            }
        }
        // The plan says nothing later reads the slot; whether another tensor, such as a view in
        // another slot, shares its storage is known only now. The pointers refer into values,
        // which is not resized and receives the results only after the step returns.
        std::vector<const Tensor*> overwritable;
        for (auto slot : step.overwritable)
            if (values[slot].tensor.holdsStorageAlone()) overwritable.push_back(&values[slot].tensor);
        auto results = runStep(step, values, state, Stage::prediction, std::move(overwritable),
                               types ? &(*types)[index] : nullptr, &constants_, &knownSlots_);
        // Has to come before the results are moved into their slots, which leaves them empty.
        if (shapeDetermined) kept->keep(index, results);
        // Results are stored before anything is released, because an output nobody reads is in the
        // step's own release list; the other order would keep it to the end of the run.
        for (std::size_t k = 0; k < results.size(); ++k) values[step.outputSlots[k]].tensor = std::move(results[k]);
        for (auto slot : step.releasedAfter) values[slot].tensor = Tensor();
    }
    std::map<std::string, Tensor> outputs;
    for (const auto& name : function_.outputs) {
        const std::size_t slot = slotByName_.at(name);
        // A returned constant has no tensor among the run's values, so it is taken from
        // constants_.
        outputs[name] = (knownSlots_[slot] ? constants_[slot] : values[slot]).tensor;
    }
    return outputs;
}

}  // namespace coreml::mlprogram
