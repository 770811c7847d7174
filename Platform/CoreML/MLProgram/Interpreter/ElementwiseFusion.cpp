// The elementwise float steps the interpreter runs as one (CompiledFunction::fuseElementwiseChains).
#include "Platform/CoreML/MLProgram/Kernels/ElementwiseChain.hpp"
#include "Platform/CoreML/MLProgram/Interpreter/Interpreter.hpp"

#include <algorithm>

namespace coreml::mlprogram {
namespace {

// The binary operations and the functions of one element whose kernels compute them in the
// vector loops on float operands (ElementwiseKernels.cpp, UnaryKernels.cpp, ActivationKernels.cpp).
const std::map<std::string, FloatOperation>& chainedOperations() {
    // The keys are operation types as a step's site gives them. fuseStepsOfOneOperand looks them
    // up here too, so a new entry widens both that pass and the chains.
    static const std::map<std::string, FloatOperation> operations = {
        {"add", FloatOperation::add}, {"sub", FloatOperation::sub},         {"mul", FloatOperation::mul},
        {"real_div", FloatOperation::div}, {"maximum", FloatOperation::maximum}, {"minimum", FloatOperation::minimum}};
    return operations;
}

const std::map<std::string, FloatFunction>& chainedFunctions() {
    // Functions whose step has x as its sole argument. leaky_relu and pow carry a second one that
    // must be a constant scalar, so fuseElementwiseChains handles them apart.
    static const std::map<std::string, FloatFunction> functions = {
        {"relu", FloatFunction::relu}, {"relu6", FloatFunction::relu6}, {"sigmoid", FloatFunction::sigmoid},
        {"tanh", FloatFunction::tanh}, {"silu", FloatFunction::silu},   {"softsign", FloatFunction::softsign},
        {"exp", FloatFunction::exp},   {"sqrt", FloatFunction::sqrt},   {"erf", FloatFunction::erf},
        {"sin", FloatFunction::sin},   {"cos", FloatFunction::cos}};
    return functions;
}

// A step as one of a chain, and the slots of its operands.
struct ChainedStep {
    // Its operands a and b stay unset until the chain is put together, when it is known which
    // slots are leaves and which are values of earlier steps.
    ElementwiseChain::Step step;
    // In argument order: x then y for a binary operation, x alone for a function.
    std::vector<std::size_t> operands;
};

// Once this holds, callers may dereference singleSlot for the given names. An additional argument
// makes it fail, so a step with an option that the fused kernel would not see stays as it is.
bool hasExactly(const ArgumentMap& arguments, std::initializer_list<const char*> names) {
    if (arguments.size() != names.size()) return false;
    for (const char* name : names) {
        const auto found = arguments.find(name);
        if (found == arguments.end() || found->second.isTuple || found->second.slots.size() != 1) return false;
    }
    return true;
}

}  // namespace

// Turns reduce_mean(mul(d, d)) into one step that reads d, or a and b where d is sub(a, b). Only x
// and y of the mean's arguments change; the others stay for the new kernel. A product already
// fused into a chain no longer has the type mul and is not found here.
void CompiledFunction::fuseMeansOfSquares() {
    const auto reads = readCounts();
    const auto producers = producersOfSlots();
    std::vector<bool> taken(steps_.size(), false);
    for (Step& step : steps_) {
        if (step.site.type != "reduce_mean" || step.ownKernel || step.outputDTypes.size() != 1 ||
            step.outputDTypes[0] != DType::float32)
            continue;
        const auto squares = singleSlot(step, "x");
        // With a second reader the product would still have to be computed, so its step could not
        // go.
        if (!squares || readsOf(reads, *squares) != 1) continue;
        const auto producer = producers.find(*squares);
        if (producer == producers.end() || taken[producer->second]) continue;
        const Step& product = steps_[producer->second];
        const auto x = singleSlot(product, "x");
        // Both operands must be the same slot, which makes the product a square; two slots that
        // merely hold equal values do not count.
        if (product.site.type != "mul" || product.ownKernel || product.followedBy || !hasExactly(product.arguments, {"x", "y"}) ||
            x != singleSlot(product, "y") || product.outputDTypes.size() != 1 || product.outputDTypes[0] != DType::float32)
            continue;  // a float32 product is of float32 operands
        taken[producer->second] = true;
        step.arguments["x"] = {{*x}, false};
        // Squares of differences (deviations from a mean) read the difference's operands; its
        // step stays where something else reads it too (the norm's division).
        if (const auto maker = producers.find(*x); maker != producers.end() && !taken[maker->second]) {
            const Step& difference = steps_[maker->second];
            if (difference.site.type == "sub" && !difference.ownKernel && !difference.followedBy &&
                hasExactly(difference.arguments, {"x", "y"}) && difference.outputDTypes.size() == 1 &&
                difference.outputDTypes[0] == DType::float32) {
                // Having a y is what sets a mean of squared differences apart from a mean of
                // squares in the fused step.
                step.arguments["x"] = difference.arguments.at("x");
                step.arguments["y"] = difference.arguments.at("y");
                // The product reads the difference twice, as x and as y, so a count of 2 means
                // that nothing else reads it.
                if (readsOf(reads, *x) == 2) taken[maker->second] = true;
            }
        }
        // ownKernel keeps the kernel alive and kernel points to the same object, so the two have
        // to be set together. A set ownKernel also makes the passes here skip the step.
        step.ownKernel = std::make_shared<const Kernel>(meanOfSquaresKernel());
        step.kernel = step.ownKernel.get();
    }
    // Producers and taken go by position in steps_, so nothing is removed until the loop is done.
    dropSteps(taken);
}

// Merges steps such as mul(v, c0) and sub(c1, v) into one that reads v once, as x, with the
// constants as y0 and y1 and one output for each step merged.
void CompiledFunction::fuseStepsOfOneOperand() {
    const auto reads = readCounts();
    std::map<std::size_t, Shape> declaredShapes;
    for (const auto& [name, slot] : slotByName_) declaredShapes[slot] = typeByName_.at(name).shape;
    // The binary steps of one value and a constant, by that value, in program order.
    std::map<std::size_t, std::vector<std::size_t>> readers;
    for (std::size_t k = 0; k < steps_.size(); ++k) {
        const Step& step = steps_[k];
        const auto x = singleSlot(step, "x"), y = singleSlot(step, "y");
        // hasExactly comes before the dereferences of x and y, which may be empty for other steps.
        // A step that reads one slot twice is left out, so each step listed counts as one read of
        // the shared value.
        if (!chainedOperations().count(step.site.type) || step.ownKernel || step.followedBy ||
            !hasExactly(step.arguments, {"x", "y"}) || *x == *y || step.outputSlots.size() != 1 ||
            (step.outputDTypes[0] != DType::float32 && step.outputDTypes[0] != DType::float16))
            continue;
        const bool xConstant = isKnownValue(constants_[*x]), yConstant = isKnownValue(constants_[*y]);
        if (xConstant == yConstant) continue;
        // For the shape test below: a shared {2, 3} with a constant {3} keeps {2, 3} and
        // qualifies, while a shared {3} with a constant {2, 3} grows to {2, 3} and does not.
        const std::size_t shared = xConstant ? *y : *x, other = xConstant ? *x : *y;
        // The constant broadcasts to the shared value, whose shape the result keeps.
        if (!isFloating(constants_[other].tensor.dtype()) || step.outputTypes[0].shape != declaredShapes.at(shared)) continue;
        readers[shared].push_back(k);
    }
    std::vector<bool> taken(steps_.size(), false);
    // The steps can all run at the first one's place because their other operand is a constant,
    // which no step has to compute first. With two steps listed but three reads of the value, the
    // group is left alone.
    for (const auto& [shared, steps] : readers) {
        // Only a value that these steps alone read, as the first of them runs where each ran.
        if (steps.size() < 2 || readsOf(reads, shared) != steps.size()) continue;
        std::vector<StepOfOneOperand> made;
        Step fused;
        fused.arguments["x"] = {{shared}, false};
        for (const std::size_t k : steps) {
            const Step& step = steps_[k];
            // The side matters for sub and real_div: v - c is not c - v.
            const bool sharedFirst = *singleSlot(step, "x") == shared;
            made.push_back({chainedOperations().at(step.site.type), sharedFirst, step.outputDTypes[0] == DType::float16});
            // The step has just been added to made, so the number in the name is its position
            // there: the third step's constant is y2. The outputs follow the same order.
            fused.arguments["y" + std::to_string(made.size() - 1)] = step.arguments.at(sharedFirst ? "y" : "x");
            fused.outputSlots.push_back(step.outputSlots[0]);
            fused.outputTypes.push_back(step.outputTypes[0]);
            fused.outputDTypes.push_back(step.outputDTypes[0]);
            taken[k] = k != steps.front();
        }
        Step& first = steps_[steps.front()];
        fused.ownKernel = std::make_shared<const Kernel>(stepsOfOneOperandKernel(std::move(made)));
        fused.kernel = fused.ownKernel.get();
        // The site is read from the first step, so this must come before that step is overwritten.
        fused.site = {kStepsOfOneOperand, first.site.name, first.site.line};
        first = std::move(fused);
    }
    dropSteps(taken);
}

// Joins steps whose values feed only one another into one step. For relu(add(mul(a, b), c)) the
// chain has the leaves x0 = a, x1 = b and x2 = c and the steps mul, add and relu; add reads step 0
// and leaf 2, and only relu's value gets a slot.
void CompiledFunction::fuseElementwiseChains() {
    // The element type of every slot: a constant's own, else the type its step or input declares.
    std::vector<std::optional<DType>> types(constants_.size());
    for (std::size_t slot = 0; slot < constants_.size(); ++slot)
        if (isKnownValue(constants_[slot])) types[slot] = constants_[slot].tensor.dtype();
    for (const auto& input : function_.inputs)
        if (input.type.kind == ValueType::Kind::tensor) types[slotByName_.at(input.name)] = input.type.dtype;
    for (const Step& step : steps_)
        for (std::size_t k = 0; k < step.outputSlots.size(); ++k) types[step.outputSlots[k]] = step.outputDTypes[k];
    const auto isFloat = [&](std::size_t slot) { return types[slot] == DType::float32 || types[slot] == DType::float16; };
    const auto constantScalar = [&](std::size_t slot) -> std::optional<double> {
        if (!isKnownValue(constants_[slot]) || constants_[slot].tensor.count() != 1 || !isFloating(constants_[slot].tensor.dtype()))
            return std::nullopt;
        return constants_[slot].tensor.number(0);
    };
    // What a step is as one of a chain, if it can be one: of float32 or float16 operands to a
    // float32 or float16 value (rounded to half precision where the step's value is float16).
    const auto chained = [&](const Step& step) -> std::optional<ChainedStep> {
        if (step.ownKernel || step.followedBy || step.outputSlots.size() != 1 ||
            (step.outputDTypes[0] != DType::float32 && step.outputDTypes[0] != DType::float16))
            return std::nullopt;
        const std::string& type = step.site.type;
        ChainedStep made;
        const auto x = singleSlot(step, "x"), y = singleSlot(step, "y");
        if (const auto operation = chainedOperations().find(type); operation != chainedOperations().end()) {
            if (!hasExactly(step.arguments, {"x", "y"})) return std::nullopt;
            made.step.operation = operation->second;
            made.operands = {*x, *y};
        } else if (const auto function = chainedFunctions().find(type); function != chainedFunctions().end()) {
            if (!hasExactly(step.arguments, {"x"})) return std::nullopt;
            made.step.function = function->second;
            made.operands = {*x};
        } else if (type == "leaky_relu" && hasExactly(step.arguments, {"x", "alpha"}) && constantScalar(*singleSlot(step, "alpha"))) {
            // The test above asks whether alpha is a constant scalar, not whether it is nonzero,
            // so an alpha of 0 qualifies too. The value is stored in the step, and its slot does
            // not become an operand.
            made.step.function = FloatFunction::leakyRelu;
            made.step.parameters.alpha = static_cast<float>(*constantScalar(*singleSlot(step, "alpha")));
            made.operands = {*x};
        } else if (type == "pow" && hasExactly(step.arguments, {"x", "y"}) && constantScalar(*y) == 2.0) {
            // An exponent that is not a constant scalar gives an empty optional, which does not
            // equal 2.0, so such a pow is refused along with those of other exponents.
            made.step.function = FloatFunction::square;  // pow's own road for a scalar 2 (ElementwiseKernels.cpp)
            made.operands = {*x};
        } else {
            return std::nullopt;
        }
        if (!std::all_of(made.operands.begin(), made.operands.end(), isFloat)) return std::nullopt;
        // Set for each step rather than for the chain: a float16 mul read by a float32 add is
        // rounded before the add, as when the two run apart.
        made.step.roundsToHalf = step.outputDTypes[0] == DType::float16;
        return made;
    };

    const auto reads = readCounts();
    const auto producers = producersOfSlots();
    std::vector<std::optional<ChainedStep>> chainable(steps_.size());
    // Worked out before the loop, which overwrites roots in steps_; the entries go on describing
    // the original steps.
    for (std::size_t k = 0; k < steps_.size(); ++k) chainable[k] = chained(steps_[k]);
    std::vector<bool> taken(steps_.size(), false);
    // A chain grows from a step to the producers of its operands, so the search starts at the last
    // step. Starting from the mul of mul, add, relu would find nothing to take in.
    for (std::size_t root = steps_.size(); root-- > 0;) {
        if (!chainable[root] || taken[root]) continue;
        // The steps taken in: each one whose value only the chain's steps read, until none is left.
        std::vector<std::size_t> members{root};
        // A value with two readers in the chain qualifies only once both are members. For
        // add(sin(t), cos(t)) the first round takes in sin and cos; the second counts two reads of
        // t, which match its total, and takes in the step that makes t.
        for (bool grew = true; grew;) {
            grew = false;
            std::map<std::size_t, std::size_t> memberReads;
            for (auto member : members)
                for (auto slot : chainable[member]->operands) ++memberReads[slot];
            for (const auto& [slot, count] : memberReads) {
                const auto producer = producers.find(slot);
                if (producer == producers.end()) continue;
                const std::size_t step = producer->second;
                // The fused step writes the root's slot alone, so a value that is also read
                // outside the chain must keep its own step.
                if (!chainable[step] || taken[step] || step == root || readsOf(reads, slot) != count) continue;
                taken[step] = true;
                members.push_back(step);
                grew = true;
            }
        }
        // A root on its own has marked nothing as taken, so it can stay as it is.
        if (members.size() < 2) continue;
        std::sort(members.begin(), members.end());  // in program order: each step after those it reads
        const auto chain = std::make_shared<ElementwiseChain>();
        std::map<std::size_t, std::size_t> leafOfSlot, stepOfSlot;
        Step fused;
        for (auto member : members) {
            ElementwiseChain::Step step = chainable[member]->step;
            const auto operands = chainable[member]->operands;
            for (std::size_t k = 0; k < operands.size(); ++k) {
                ElementwiseChain::Operand operand;
                // This lookup relies on program order: the value of a member not yet visited would
                // be missing here and pass for a leaf.
                if (const auto made = stepOfSlot.find(operands[k]); made != stepOfSlot.end()) {
                    operand = {true, made->second};
                } else {
                    // A slot read again gets the leaf it already has, so mul(a, a) has the single
                    // leaf x0. The leaf's number and the one in the argument's name are the same.
                    const auto [leaf, added] = leafOfSlot.emplace(operands[k], chain->leaves);
                    if (added) fused.arguments["x" + std::to_string(chain->leaves++)] = {{operands[k]}, false};
                    operand = {false, leaf->second};
                }
                (k == 0 ? step.a : step.b) = operand;
            }
            // Noted before the step is added, while the size is still the position it will take.
            stepOfSlot[steps_[member].outputSlots[0]] = chain->steps.size();
            chain->steps.push_back(step);
        }
        // The root comes last in program order among the members, so the leaves are all computed
        // by the time the fused step runs in its place.
        Step& last = steps_[root];
        fused.ownKernel = std::make_shared<const Kernel>(elementwiseChainKernel(chain));
        fused.kernel = fused.ownKernel.get();
        fused.site = {kElementwiseChain, last.site.name, last.site.line};
        fused.outputSlots = last.outputSlots;
        fused.outputTypes = last.outputTypes;
        fused.outputDTypes = last.outputDTypes;
        last = std::move(fused);
    }
    dropSteps(taken);
}

}  // namespace coreml::mlprogram
