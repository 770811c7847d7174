#pragma once
// Runs one function of an ML program. Compiling resolves every name to a slot, evaluates the
// constants once (weights straight from the memory-mapped file) and finds each operation's
// kernel, so an operation the interpreter lacks fails the load, not a prediction; an activation
// that alone reads a linear's result is folded into the linear's step, which applies it as it
// writes its results; elementwise float steps that only one another read run as one, in one pass
// (ElementwiseChain.hpp). Running is thread-safe: each call has its own values.
#include "Platform/CoreML/MLProgram/Tensors/Kernel.hpp"
#include "Platform/CoreML/MLProgram/Parsing/Program.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace coreml {
class MLState;
}

namespace coreml::mlprogram {

class CompiledFunction {
public:
    // `bundle` is the folder "@model_path" stands for in weight paths. Throws MLModelError:
    // code unsupported for an unknown operation, io for a malformed program or weights.
    static std::shared_ptr<const CompiledFunction> compile(const Function& function,
                                                           const std::filesystem::path& bundle);

    const Function& function() const noexcept { return function_; }
    // The declared type of a value the function computes or takes, or null.
    const ValueType* typeOf(const std::string& name) const;

    // Computes the function's outputs. Inputs are checked against the declared types (rank and
    // every fixed dimension); `state` serves the state operations. The inputs named in `givenUp`
    // are the caller's to lose: an operation that reads one last may write its result over the
    // elements (Tensor::givenUp), so a cache the program updates stays where it is.
    std::map<std::string, Tensor> run(const std::map<std::string, Tensor>& inputs, MLState* state,
                                      const std::set<std::string>& givenUp = {}) const;

    // A program declared at one fixed shape whose operations mean the same at any shorter length
    // of one axis of one input (LengthShapeRules.hpp): it also runs at every length of that axis
    // from `shortest` up to the declared one, its values as long as that length makes them (a
    // length in between that an operation does not take after all is refused when asked for).
    struct LengthAxis {
        std::string input;
        std::size_t axis = 0;
        std::int64_t shortest = 0;
        std::int64_t declared = 0;
    };
    const std::optional<LengthAxis>& lengthAxis() const noexcept { return lengthAxis_; }

private:
    struct Step {
        const Kernel* kernel = nullptr;
        OperationSite site;
        ArgumentMap arguments;
        std::vector<std::size_t> outputSlots;
        std::vector<ValueType> outputTypes;
        std::vector<DType> outputDTypes;
        // Values no later step reads and the function does not return: dropped after this step,
        // so a prediction holds only the intermediates still needed.
        std::vector<std::size_t> releasedAfter;
        // Of those, the values this step reads through one argument only: at run time, one whose
        // storage no other value holds is the kernel's to write over (OpInputs::resultOver), its
        // result taking the place without new storage. A function's input never holds its
        // storage alone unless the caller gave it up.
        std::vector<std::size_t> overwritable;
        // The activation folded into this step (foldIntoProducts): its kernel applies it. A
        // scaling and a sum folded in are arguments of the step (kFoldedScale, kFoldedAddend).
        std::optional<FloatFunction> followedBy;
        // The kernel made for this step alone (an elementwise chain's), which `kernel` points to.
        std::shared_ptr<const Kernel> ownKernel;
        // What its kernel works out from its constants, kept across predictions (made once the
        // steps are final, so that no two steps share one).
        std::shared_ptr<StepMemo> memo;
    };

    explicit CompiledFunction(Function function) : function_(std::move(function)) {}
    void build(const std::filesystem::path& bundle);
    // The step's results when all its arguments are constants and it runs at load, else nothing.
    std::optional<std::vector<Tensor>> foldedResults(const Step& step) const;
    // Folds the steps that alone read a linear's result, one after another, into the linear:
    // an activation, then a scaling by a constant of one value, then a sum with a value of the
    // result's shape (a residual branch's `x + 0.5 · linear(h)`); and into a convolution, a
    // batch_norm of constant statistics, then a multiplication by a factor that keeps its shape
    // (a length mask), then an activation (a convolution module's depthwise step, a subsampling
    // front's stage), then a depthwise convolution of it (the front's next stage). The product's
    // step then makes the last one's result as it writes its own, tile by tile or plane by plane
    // (one parallel region, not several), with the same values as the steps run one after
    // another.
    void foldIntoProducts();
    // Whether the steps after `product`, the convolution at `k`, are a gated linear unit of its
    // result alone (split in two halves along the channels, the sigmoid of the second, its
    // product with the first), which foldIntoProducts folds into it (kFoldedGate).
    bool foldsGate(const Step& product, std::size_t k, std::map<std::size_t, std::size_t>& reads) const;
    // Joins the linears that read the same input by quantized constant weights of its depth, with
    // nothing folded into them (attention's query, key and value projections) into one step in
    // the first one's place (kJoinedLinear), which quantizes the input once for all of them and
    // runs their products as one parallel region: the same values as the linears one by one.
    void joinProductsOfOneInput();
    // Folds each layer norm over the last axis whose result only a linear (or linears joined) by
    // quantized constant weights reads, or a pointwise convolution by one that reads the norm's
    // frames in place, into that product (kFoldedRowNormPrefix), which makes the norm's rows as
    // it quantizes its activations: the same values as the two steps.
    void foldNormsIntoProducts();
    // Moves a convolution whose result is read first for its shape alone (a mask worked out from
    // it) to just before the step that multiplies it by that mask, when a depthwise convolution
    // follows, so that foldIntoProducts folds them (ProductFolding.cpp).
    void deferConvolutionsToTheirMasks();
    // Folds into each matmul the transposes of its operands and of its result (attention's heads
    // moved before it and back after it) that keep the last axis last, and into a pointwise
    // convolution those that swap its channels and frames, when nothing else reads their
    // values: the product reads and writes those values in place (kFoldedTransposeX, ...).
    void foldTransposesIntoProducts();
    // Into the pointwise convolution at `k` whose result the transpose at `transposed` now writes
    // (folded in): the add after it of a value made before the convolution (kFoldedAddend).
    void foldResidualIntoConvolution(std::size_t k, std::size_t transposed, const std::function<bool(std::size_t)>& readOnce,
                                     const std::map<std::size_t, std::size_t>& producers, std::vector<bool>& folded);
    // The axis order (each axis counted from the front) by which `step` transposes the value in
    // `slot` (or, with no slot, any value), when it is a transpose by a constant order.
    std::optional<std::vector<std::int64_t>> transposeOrder(const Step& step, std::optional<std::size_t> slot = std::nullopt) const;
    // Folds into each softmax the add, sub and mul steps before it (up to four, each of the
    // result of the one before alone) whose other operand broadcasts to the softmax's rows:
    // the softmax makes each row from them as it takes it (kFoldedTermPrefix); an operand that
    // attention's relative shift makes from position scores is read from the scores themselves
    // (relativeShiftOf, kFoldedShiftedSuffix), the shift's steps left out.
    void foldElementwiseIntoSoftmax();
    // A softmax term's operand made from attention's position scores by the relative shift as
    // programs write it (pad one place before the last axis, fold the rows in two, drop the first,
    // unfold, keep the first columns): row i of the term is the scores' row i from place T − 1 − i.
    // The scores, the values that give the shapes along the way (checked when the softmax runs)
    // and the steps the term then leaves out.
    struct RelativeShift {
        std::size_t scores = 0;
        std::vector<std::size_t> shapes;  // the folded and the unfolded shape, the kept slice's end
        std::vector<std::size_t> steps;
    };
    std::optional<RelativeShift> relativeShiftOf(std::size_t slot, const std::function<bool(std::size_t)>& readOnce,
                                                 const std::map<std::size_t, std::size_t>& producers,
                                                 const std::map<std::size_t, Shape>& declaredShapes,
                                                 const std::vector<bool>& folded) const;
    // Runs the elementwise float steps whose values only one another read as one step each
    // (ElementwiseChain.hpp): from the last step back, a step of the vector loops' binary
    // operations or functions of one element takes in every such step before it whose value it
    // and the steps it took in alone read (the value not a function output), when it has taken
    // in one at least. Runs after foldIntoProducts, which keeps the steps it folds.
    void fuseElementwiseChains();
    // Runs each reduce_mean of a float32 mul of a value by itself, the product read by nothing
    // else (an instance norm's variance), as a reduce_mean of the squares of that value, summed
    // as they are made (meanOfSquaresKernel): the squares are never stored. Where the value is a
    // float32 sub's (the deviations from a mean), of the squares of its x − y, read from them:
    // the sub then has one reader fewer, and an elementwise chain may take it in. Runs before
    // fuseElementwiseChains.
    void fuseMeansOfSquares();
    // Whether `step` is a one-dimensional convolution of one batch item, one group and kernel
    // size 1, its weight a constant.
    bool isPointwiseConvolution(const Step& step) const;
    // How many steps (and function outputs) read each slot, and of those counts slot's.
    std::map<std::size_t, std::size_t> readCounts() const;
    static std::size_t readsOf(const std::map<std::size_t, std::size_t>& reads, std::size_t slot);
    // The step that makes each slot a step makes.
    std::map<std::size_t, std::size_t> producersOfSlots() const;
    // Drops the steps marked, the others kept in order.
    void dropSteps(const std::vector<bool>& dropped);
    // The single slot of argument `name`, if it is one.
    static std::optional<std::size_t> singleSlot(const Step& step, const char* name);
    // Of a binary step's x and y, the slot that is not `slot` when the other is it.
    static std::optional<std::size_t> otherOperandOf(const Step& step, std::size_t slot);
    // The first step after the one at `after` that reads `slot`.
    std::optional<std::size_t> firstReaderAfter(std::size_t after, std::size_t slot) const;
    // Whether `step` is a depthwise convolution of the result in `slot`, of `type`: its weight a
    // constant of the result's rank, [channels × m, 1, taps...], and its groups the channels.
    bool isDepthwiseOf(const Step& step, std::size_t slot, const ValueType& type) const;
    void planReleases();
    // Runs one operation and checks its results against the declared types, converting and
    // rounding them. At load a result over the tensor limit is rethrown as TensorTooLargeError
    // for the caller to name; in a prediction it fails the operation.
    enum class Stage { load, prediction };
    // `types`, when given, stands for the step's declared output types; `constants`, when given,
    // holds the values known before the prediction, which `values` then leaves out.
    static std::vector<Tensor> runStep(const Step& step, const std::vector<Value>& values, MLState* state,
                                       Stage stage, std::vector<const Tensor*> overwritable = {},
                                       const std::vector<ValueType>* types = nullptr,
                                       const std::vector<Value>* constants = nullptr,
                                       const std::vector<char>* known = nullptr);

    // Every step's output types with input `input` (of function_.inputs) at `length` along
    // `axis` (LengthAxis.cpp), or nothing where an operation's meaning may depend on that length.
    // `base` holds every value's shape at the declared length; without it, `length` must be the
    // declared one: every value that comes from the input is worked out by the rules, must fit
    // its declared type, and its shape is written to `baseOut`.
    using StepTypes = std::vector<std::vector<ValueType>>;
    std::optional<StepTypes> typesAtLength(std::size_t input, std::size_t axis, std::int64_t length,
                                           const std::vector<Shape>* base, std::vector<Shape>* baseOut = nullptr) const;
    void findLengthAxis();
    // typesAtLength along lengthAxis_, kept for the lengths predictions have asked for.
    std::shared_ptr<const StepTypes> stepTypesAt(std::int64_t length) const;

    // Marks the steps whose values follow from the program's constants and its inputs' shapes
    // alone (a band mask made from the frames' count, the shapes a relative shift folds its
    // scores through): they are the same at every prediction of one length, so a prediction
    // takes the values the first one at its length made (ShapeDeterminedValues.cpp). A step of
    // a random draw, or of a value the function returns, is never one.
    void findShapeDeterminedSteps();
    // Runs the binary elementwise float steps that alone read one value, each with a constant
    // of its own that broadcasts to it, as one step of several results (ElementwiseChain.hpp,
    // stepsOfOneOperandKernel), where the first of them ran.
    void fuseStepsOfOneOperand();
    struct ShapeDeterminedValues {
        std::optional<std::vector<Tensor>> resultsOf(std::size_t step) const;
        // Kept unless one of them is large.
        void keep(std::size_t step, const std::vector<Tensor>& made);

        mutable std::mutex mutex;
        std::map<std::size_t, std::vector<Tensor>> results;  // by step
    };
    // The values kept for the predictions at `length` (the length axis's; -1 for the declared
    // shapes), for a few lengths.
    std::shared_ptr<ShapeDeterminedValues> shapeDeterminedValuesAt(std::int64_t length) const;

    Function function_;
    std::map<std::string, std::size_t> slotByName_;
    std::map<std::string, ValueType> typeByName_;
    std::vector<Value> constants_;  // the initial value of every slot
    std::vector<char> knownSlots_;  // by slot: whether constants_ holds its value (a constant, a state)
    std::vector<Step> steps_;
    std::optional<LengthAxis> lengthAxis_;
    std::vector<Shape> lengthBaseShapes_;  // every slot's shape at the declared length
    mutable std::mutex lengthTypesMutex_;
    mutable std::map<std::int64_t, std::shared_ptr<const StepTypes>> lengthTypes_;
    std::vector<bool> shapeDetermined_;  // by step
    mutable std::mutex shapeDeterminedMutex_;
    mutable std::map<std::int64_t, std::shared_ptr<ShapeDeterminedValues>> shapeDeterminedValues_;
};

}  // namespace coreml::mlprogram
