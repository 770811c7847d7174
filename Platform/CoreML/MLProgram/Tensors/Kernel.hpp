#pragma once
// What an operation's kernel sees: its arguments by name (tensors, texts, tuples), the types the
// program declares for its outputs, and the model state for the state operations. Kernels check
// shapes themselves and fail with the operation's name, line and reason.
#include "Platform/CoreML/MLProgram/Tensors/Tensor.hpp"
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coreml {
class MLState;
}

namespace coreml::mlprogram {

// One named value while a function runs: a tensor, a text, or a reference to a model state.
struct Value {
    Tensor tensor;
    std::optional<std::string> text;
    std::optional<std::string> stateName;
};

// Whether the value is known before a prediction (a constant, or a result worked out at load).
inline bool isKnownValue(const Value& value) { return !value.tensor.empty() || value.text; }

struct ArgumentSlots {
    std::vector<std::size_t> slots;
    bool isTuple = false;
};

// An operation's arguments by name, looked up by any string's characters without making a string
// of them (a kernel names its arguments by literals, a folded step's with a prefix).
using ArgumentMap = std::map<std::string, ArgumentSlots, std::less<>>;

struct OperationSite {
    std::string type;
    std::string name;  // the output's name, for messages
    int line = 0;
};

// Arguments the interpreter gives a linear into which it folded the steps after it (a scaling by
// this constant of one value, then a sum with this value): the program's own steps never name them.
inline constexpr const char* kFoldedScale = "folded_scale";
inline constexpr const char* kFoldedAddend = "folded_addend";
// The arguments of a batch_norm folded into the convolution before it, each batch_norm's own
// name after this prefix (folded_norm_mean, ...).
inline constexpr const char* kFoldedNormPrefix = "folded_norm_";
// The arguments of a layer norm over the last axis folded into the product that alone reads its
// result, each the norm's own name after this prefix (folded_row_norm_axes, _gamma, ...): the
// product's x is then the norm's x, and the product normalizes each row as it quantizes it.
inline constexpr const char* kFoldedRowNormPrefix = "folded_row_norm_";
// The factor a convolution's result is multiplied by, folded in from the mul after it (a length
// mask over its positions); it broadcasts to the result's shape.
inline constexpr const char* kFoldedMask = "folded_mask";
// A gated linear unit folded into the convolution before it (split in two halves along the
// channels, the sigmoid of the second, its product with the first: a convolution module's):
// the split's axis; the convolution's result is then the gate's, half its channels.
inline constexpr const char* kFoldedGate = "folded_gate";
// The arguments of a depthwise convolution folded into the convolution whose result it alone
// reads, each its own name after this prefix (folded_depthwise_weight, ...).
inline constexpr const char* kFoldedDepthwisePrefix = "folded_depthwise_";
// The axis orders (each a transpose's perm) of the transposes the interpreter folded into a
// matmul or a pointwise convolution: of its x or y before it, read in place in that order, and
// of its result after it, written in that order (foldTransposesIntoProducts).
inline constexpr const char* kFoldedTransposeX = "folded_transpose_x";
inline constexpr const char* kFoldedTransposeY = "folded_transpose_y";
inline constexpr const char* kFoldedResultTranspose = "folded_result_transpose";
// The elementwise steps the interpreter folded into a softmax, innermost first: argument
// folded_term_<k>_<operation> (add, sub or mul) is the other operand of the k-th, whose first
// operand is what the steps before it made (the softmax's x for the first).
inline constexpr const char* kFoldedTermPrefix = "folded_term_";
// A term whose operand is attention's position scores read through the relative shift (the
// term's name, then this), and the shapes the shift's steps would have made (then this).
inline constexpr const char* kFoldedShiftedSuffix = "_shifted";
inline constexpr const char* kFoldedShiftShapesSuffix = "_shift_shapes";
// The step that stands for elementwise steps the interpreter runs as one (ElementwiseChain.hpp),
// its arguments x0, x1, ... the values they read.
inline constexpr const char* kElementwiseChain = "elementwise_chain";
// The step that stands for binary elementwise steps of one shared operand, argument x, and each
// an operand of its own, y0, y1, ... (stepsOfOneOperandKernel): their results in order.
inline constexpr const char* kStepsOfOneOperand = "steps_of_one_operand";
// The step that stands for a program's shape of a convolution's result that is folded away: the
// shape worked out from the convolution's own arguments (its bias aside).
inline constexpr const char* kConvolutionShape = "folded_conv_shape";

// The step that stands for linears of one input the interpreter runs as one product
// (joinProductsOfOneInput): its x, the tuple `weights` and, when they have biases, `biases`, one
// result a weight in their order.
inline constexpr const char* kJoinedLinear = "joined_linear";

// What a step's kernel worked out from its constant arguments alone (a norm's parameters as
// floats, a batch_norm's scales), kept with the step for the predictions after the first: a
// handful of entries by key and by the count the value was made for.
class StepMemo {
public:
    std::shared_ptr<const void> find(const std::string& key, std::size_t count) const;
    // Kept unless the step holds kMostEntries already.
    void keep(const std::string& key, std::size_t count, std::shared_ptr<const void> value);
    static constexpr std::size_t kMostEntries = 8;

private:
    struct Entry {
        std::string key;
        std::size_t count = 0;
        std::shared_ptr<const void> value;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// Every argument an operation is given must be read by its kernel (a kernel that does not
// handle an input or option must not drop it silently); `unreadArgument` tells which was not.
// `overwritable` are the argument values the interpreter lets this operation write over: read
// by nothing after it and held by nothing else.
class OpInputs {
public:
    OpInputs(const OperationSite& site, const ArgumentMap& arguments,
             const std::vector<Value>& slots, const std::vector<DType>& outputTypes, MLState* state,
             std::vector<const Tensor*> overwritable = {}, std::optional<FloatFunction> followedBy = std::nullopt,
             const std::vector<Value>* constants = nullptr, const std::vector<char>* known = nullptr,
             StepMemo* memo = nullptr)
        : site_(site), arguments_(arguments), slots_(slots), outputTypes_(outputTypes), state_(state),
          overwritable_(std::move(overwritable)), followedBy_(followedBy), constants_(constants), known_(known),
          memo_(memo) {}
    // With `constants` and `known` (by slot, whether its value is known there: a constant, a
    // state), a known slot is read there, and `slots` holds the prediction's own values; `memo`
    // keeps what fromConstants makes.

    // Whether the argument is given; does not count as reading it.
    bool has(std::string_view name) const { return find(name) != arguments_.end(); }
    // The arguments of a step folded into this one under `prefix` (kFoldedDepthwisePrefix), by
    // their own names; reading one there reads it here. The view must not outlive this.
    OpInputs folded(const std::string& prefix) const;
    const Tensor& tensor(std::string_view name) const;
    const Tensor* optionalTensor(std::string_view name) const;
    std::vector<const Tensor*> tensors(std::string_view name) const;  // a tuple
    std::string text(std::string_view name, std::optional<std::string> fallback = std::nullopt) const;
    std::int64_t integer(std::string_view name, std::optional<std::int64_t> fallback = std::nullopt) const;
    std::vector<std::int64_t> integers(std::string_view name) const;
    double real(std::string_view name, std::optional<double> fallback = std::nullopt) const;
    bool flag(std::string_view name, std::optional<bool> fallback = std::nullopt) const;
    DType outputType(std::size_t index) const;

    // Where a kernel puts a result of `type` and the shape of `input` (an argument as tensor()
    // gave it, or a copy) whose element i it writes only once it has read element i of the input
    // and no other: the input's own storage when the interpreter lets this operation write over
    // it and the types match (at most once per input), else new storage left unset. Results are
    // the same either way.
    Tensor resultOver(const Tensor& input, DType type) const;
    std::size_t outputCount() const noexcept { return outputTypes_.size(); }
    // The activation the interpreter folded into this operation (the program's next operation,
    // of this one's result alone): the kernel applies it to its result before handing it out, in
    // the declared type (a half-precision result rounded before and after it). Only a linear or
    // a convolution is given one (ProductFolding.cpp).
    std::optional<FloatFunction> followedBy() const noexcept { return followedBy_; }

    // The state a state operation names, under the prediction's lock.
    MLState& state() const;
    const std::string& stateName(std::string_view argument) const;

    // What make() works out from the arguments `names` alone (each given or not; the view's
    // names), for `count` (a size the value depends on beside them): when every one given holds
    // constants only and the step has a memo, made at its first call and kept for later ones,
    // else made now. The arguments given count as read either way; a make() that fails keeps
    // nothing.
    template <class T, class Make>
    std::shared_ptr<const T> fromConstants(const std::string& key, std::size_t count, std::initializer_list<const char*> names,
                                           Make make) const {
        if (!constantArguments(names)) return std::make_shared<const T>(make());
        const std::string prefixed = prefix_.empty() ? std::string() : prefix_ + key;
        const std::string& fullKey = prefix_.empty() ? key : prefixed;
        if (auto kept = memo_->find(fullKey, count)) return std::static_pointer_cast<const T>(kept);
        auto made = std::make_shared<const T>(make());
        memo_->keep(fullKey, count, made);
        return made;
    }

    [[noreturn]] void fail(const std::string& reason) const;
    // The first argument given that the kernel never read, if any.
    std::optional<std::string> unreadArgument() const;

private:
    const ArgumentSlots& argument(std::string_view name) const;
    const Value& single(std::string_view name) const;
    const Value& valueAt(std::size_t slot) const;
    // Whether the step has a memo and each of these arguments that is given holds constants
    // alone (each then marked read).
    bool constantArguments(std::initializer_list<const char*> names) const;
    std::int64_t integerAt(std::string_view name, const Tensor& value, std::size_t index) const;

    const OperationSite& site_;
    const ArgumentMap& arguments_;
    const std::vector<Value>& slots_;
    const std::vector<DType>& outputTypes_;
    MLState* state_;
    mutable std::vector<const Tensor*> overwritable_;  // each cleared once handed out
    std::optional<FloatFunction> followedBy_;
    const std::vector<Value>* constants_ = nullptr;
    const std::vector<char>* known_ = nullptr;
    StepMemo* memo_ = nullptr;
    // The argument named `name` after the view's prefix.
    ArgumentMap::const_iterator find(std::string_view name) const {
        return prefix_.empty() ? arguments_.find(name) : findWithPrefix(name);
    }
    ArgumentMap::const_iterator findWithPrefix(std::string_view name) const;

    mutable std::vector<const ArgumentSlots*> read_;  // the arguments read, each once
    std::string prefix_;                // of every name a view looks up (folded)
    const OpInputs* viewed_ = nullptr;  // a view's: the inputs whose reads it marks
};

using Kernel = std::function<std::vector<Tensor>(const OpInputs&)>;
using KernelTable = std::map<std::string, Kernel>;

// Every operation the interpreter runs, by its program name.
const KernelTable& kernelTable();

// The families of kernels, each filling its part of the table.
void addElementwiseKernels(KernelTable& table);
void addActivationKernels(KernelTable& table);
void addUnaryKernels(KernelTable& table);
void addLinearKernels(KernelTable& table);
void addConvolutionKernels(KernelTable& table);
void addPoolingKernels(KernelTable& table);
void addResamplingKernels(KernelTable& table);
void addCropResampleKernels(KernelTable& table);
void addNormalizationKernels(KernelTable& table);
void addReductionKernels(KernelTable& table);
// reduce_mean's kernel over the squares of its x, or of x − y where it has a y (each a float
// product of an element by itself, after a float subtraction, as sub and mul make them), without
// them stored: in place of a mul of a value by itself that only a reduce_mean reads (an instance
// norm's variance, of the deviations from the mean), the same bits.
Kernel meanOfSquaresKernel();
// kJoinedLinear's kernel: the results of its linears, each the values the linear alone makes,
// the input quantized once for all of them where their weights allow (multiplyRowsByWeights).
const Kernel& joinedLinearKernel();
void addShapeKernels(KernelTable& table);
void addSliceKernels(KernelTable& table);
void addTransformKernels(KernelTable& table);
void addSpaceKernels(KernelTable& table);
void addPaddingKernels(KernelTable& table);
void addRangeKernels(KernelTable& table);
void addScanKernels(KernelTable& table);
void addSelectionKernels(KernelTable& table);
void addGatherKernels(KernelTable& table);
void addScatterKernels(KernelTable& table);
void addIndexingKernels(KernelTable& table);
void addRecurrentKernels(KernelTable& table);
void addAttentionKernels(KernelTable& table);
void addEinsumKernels(KernelTable& table);
void addTopKKernels(KernelTable& table);
void addStateKernels(KernelTable& table);
void addCompressionKernels(KernelTable& table);
void addQuantizationKernels(KernelTable& table);

}  // namespace coreml::mlprogram
