/*
 * Builds the one process-wide table of kernels and gives a running kernel checked access to its
 * step's arguments. A name goes through find(), which adds a folded view's prefix, to a list of
 * slots, and valueAt() then takes each slot's value from the constants or from the prediction's
 * own values. The typed readers sit on argument(), which also records the read, so
 * unreadArgument() is meaningful only once the kernel has done its reading. Mismatches end in
 * fail(), which throws with the step's type, name and line. StepMemo keeps values made from
 * constants under a lock, shared by the calls that use the step.
 */
#include "Platform/CoreML/MLProgram/Tensors/Kernel.hpp"

#include "Platform/CoreML/MLModelError.hpp"

#include <algorithm>
#include <limits>

namespace coreml::mlprogram {

// The first call fills the table; a call arriving on another thread meanwhile waits for it, as the
// language promises for a local static, so later reads need no lock.
const KernelTable& kernelTable() {
    // Never destroyed: a model may still run on another thread while the process's statics are
    // torn down (a voice finishing its last frame at exit), and its steps point into the table.
    static const KernelTable* const table = [] {
        auto* made = new KernelTable;
        KernelTable& built = *made;
        addElementwiseKernels(built);
        addActivationKernels(built);
        addUnaryKernels(built);
        addLinearKernels(built);
        addConvolutionKernels(built);
        addPoolingKernels(built);
        addResamplingKernels(built);
        addCropResampleKernels(built);
        addNormalizationKernels(built);
        addReductionKernels(built);
        addShapeKernels(built);
        addSliceKernels(built);
        addTransformKernels(built);
        addSpaceKernels(built);
        addPaddingKernels(built);
        addRangeKernels(built);
        addScanKernels(built);
        addSelectionKernels(built);
        addGatherKernels(built);
        addScatterKernels(built);
        addIndexingKernels(built);
        addRecurrentKernels(built);
        addAttentionKernels(built);
        addEinsumKernels(built);
        addTopKKernels(built);
        addStateKernels(built);
        addCompressionKernels(built);
        addQuantizationKernels(built);
        return made;
    }();
    return *table;
}

void OpInputs::fail(const std::string& reason) const {
    throw MLModelError(MLModelError::Code::generic, site_.type + " (" + site_.name + ", model.mil line " +
                                                        std::to_string(site_.line) + "): " + reason);
}

// Prefixes add up when a view is folded again, while viewed_ stays the outermost inputs, where
// reads are recorded. The view gives up overwritable_ because its copy would be cleared apart from
// the host's, and one storage could be handed out twice; the activation in followedBy_ is the
// host's to apply.
OpInputs OpInputs::folded(const std::string& prefix) const {
    OpInputs view = *this;
    view.prefix_ = prefix_ + prefix;
    view.viewed_ = viewed_ ? viewed_ : this;
    view.overwritable_.clear();
    view.followedBy_.reset();
    return view;
}

ArgumentMap::const_iterator OpInputs::findWithPrefix(std::string_view name) const {
    // The prefix and the name side by side on the stack: a folded step's arguments are read at
    // every prediction, and their names are longer than a string holds without the heap.
    char joined[128];
    // Exactly 128 characters still fit, since a string_view needs no terminator; longer names are
    // joined on the heap.
    if (prefix_.size() + name.size() > sizeof joined) return arguments_.find(prefix_ + std::string(name));
    prefix_.copy(joined, prefix_.size());
    name.copy(joined + prefix_.size(), name.size());
    return arguments_.find(std::string_view(joined, prefix_.size() + name.size()));
}

// Marks the argument as read, by the address of its map entry. Each entry is listed once, however
// often it is read, and unreadArgument() relies on that when it compares sizes.
const ArgumentSlots& OpInputs::argument(std::string_view name) const {
    auto found = find(name);
    if (found == arguments_.end()) fail("the argument " + prefix_ + std::string(name) + " is missing.");
    auto& read = (viewed_ ? viewed_ : this)->read_;
    if (std::find(read.begin(), read.end(), &found->second) == read.end()) read.push_back(&found->second);
    return found->second;
}

// Equal sizes mean everything was read, as read_ holds distinct entries of this same map.
// Otherwise the first unread in name order is returned.
std::optional<std::string> OpInputs::unreadArgument() const {
    if (read_.size() == arguments_.size()) return std::nullopt;
    for (const auto& entry : arguments_)
        if (std::find(read_.begin(), read_.end(), &entry.second) == read_.end()) return entry.first;
    return std::nullopt;
}

// A tuple is refused even when it holds one value.
const Value& OpInputs::single(std::string_view name) const {
    const ArgumentSlots& found = argument(name);
    if (found.isTuple || found.slots.size() != 1) fail("the argument " + std::string(name) + " must be one value.");
    return valueAt(found.slots[0]);
}

// The same slot number indexes known_, constants_ and slots_; constants_ must be given wherever
// known_ is.
const Value& OpInputs::valueAt(std::size_t slot) const {
    return known_ && (*known_)[slot] ? (*constants_)[slot] : slots_[slot];
}

bool OpInputs::constantArguments(std::initializer_list<const char*> names) const {
    if (!memo_ || !known_) return false;
    for (const char* name : names) {
        auto found = find(name);
        if (found == arguments_.end()) continue;
        // A known slot may hold a state, which has neither tensor nor text, so being known is not
        // enough.
        for (auto slot : found->second.slots)
            if (!(*known_)[slot] || !isKnownValue((*constants_)[slot])) return false;
    }
    // When a kept value is found, make() never runs and reads nothing, so the reads are marked
    // here; otherwise unreadArgument() would report these arguments from the second prediction on.
    for (const char* name : names)
        if (has(name)) argument(name);
    return true;
}

std::shared_ptr<const void> StepMemo::find(const std::string& key, std::size_t count) const {
    const std::lock_guard lock(mutex_);
    for (const auto& entry : entries_)
        if (entry.count == count && entry.key == key) return entry.value;
    return nullptr;
}

// Two threads can both miss in find() and both make the value: the first is kept, and the second
// caller goes on with its own. Nothing is evicted, so once 8 entries are held a further key or
// count is made anew at each call.
void StepMemo::keep(const std::string& key, std::size_t count, std::shared_ptr<const void> value) {
    const std::lock_guard lock(mutex_);
    for (const auto& entry : entries_)
        if (entry.count == count && entry.key == key) return;
    if (entries_.size() < kMostEntries) entries_.push_back({key, count, std::move(value)});
}

const Tensor& OpInputs::tensor(std::string_view name) const {
    const Value& value = single(name);
    if (value.tensor.empty()) fail("the argument " + std::string(name) + " must be a tensor.");
    return value.tensor;
}

// Null only when the argument is absent; one given that is no tensor still fails.
const Tensor* OpInputs::optionalTensor(std::string_view name) const {
    return has(name) ? &tensor(name) : nullptr;
}

std::vector<const Tensor*> OpInputs::tensors(std::string_view name) const {
    std::vector<const Tensor*> result;
    for (auto slot : argument(name).slots) {
        const Value& value = valueAt(slot);
        if (value.tensor.empty()) fail("every value of " + std::string(name) + " must be a tensor.");
        result.push_back(&value.tensor);
    }
    return result;
}

// The fallback stands in for an absent argument only; a given one of the wrong kind fails.
std::string OpInputs::text(std::string_view name, std::optional<std::string> fallback) const {
    if (!has(name) && fallback) return *fallback;
    const Value& value = single(name);
    if (!value.text) fail("the argument " + std::string(name) + " must be a text.");
    return *value.text;
}

std::int64_t OpInputs::integer(std::string_view name, std::optional<std::int64_t> fallback) const {
    if (!has(name) && fallback) return *fallback;
    const Tensor& value = tensor(name);
    if (value.count() != 1) fail("the argument " + std::string(name) + " must be a single number.");
    return integerAt(name, value, 0);
}

std::vector<std::int64_t> OpInputs::integers(std::string_view name) const {
    const Tensor& value = tensor(name);
    std::vector<std::int64_t> result(value.count());
    for (std::size_t i = 0; i < result.size(); ++i) result[i] = integerAt(name, value, i);
    return result;
}

std::int64_t OpInputs::integerAt(std::string_view name, const Tensor& value, std::size_t index) const {
    // Sizes, axes and counts are int32 in a program; a float argument outside that range (or
    // NaN) has no integer meaning, and converting it would be undefined.
    const double number = value.number(index);
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(number >= lowest && number <= highest))
        fail("the argument " + std::string(name) + " holds " + numberText(number) + ", which is not an int32 value.");
    // Truncates toward zero: 2.7 gives 2 and -2.7 gives -2.
    return static_cast<std::int64_t>(number);
}

double OpInputs::real(std::string_view name, std::optional<double> fallback) const {
    if (!has(name) && fallback) return *fallback;
    const Tensor& value = tensor(name);
    if (value.count() != 1) fail("the argument " + std::string(name) + " must be a single number.");
    return value.number(0);
}

// Read as a number, with any nonzero value true.
bool OpInputs::flag(std::string_view name, std::optional<bool> fallback) const {
    return real(name, fallback ? std::optional<double>(*fallback ? 1.0 : 0.0) : std::nullopt) != 0;
}

DType OpInputs::outputType(std::size_t index) const {
    if (index >= outputTypes_.size()) fail("the program declares too few outputs.");
    return outputTypes_[index];
}

namespace {

const void* elementsOf(const Tensor& tensor) {
    return isFloating(tensor.dtype()) ? static_cast<const void*>(tensor.floats()) : tensor.ints();
}

}  // namespace

// The input is matched by the address of its elements, not of the Tensor object, so a copy sharing
// the storage matches as well.
Tensor OpInputs::resultOver(const Tensor& input, DType type) const {
    for (auto& candidate : overwritable_)
        if (candidate && input.dtype() == type && candidate->dtype() == type && candidate->count() == input.count() &&
            elementsOf(*candidate) == elementsOf(input)) {
            // Cleared through the mutable list, so a second request for this input gets new
            // storage instead of overwriting the first result.
            candidate = nullptr;
            return input;
        }
    return Tensor::uninitialized(type, input.shape());
}

MLState& OpInputs::state() const {
    if (!state_) fail("the model was run without a state.");
    return *state_;
}

// Gives the name only; the state itself comes from state().
const std::string& OpInputs::stateName(std::string_view argument) const {
    const Value& value = single(argument);
    if (!value.stateName) fail("the argument " + std::string(argument) + " must be a state.");
    return *value.stateName;
}

}  // namespace coreml::mlprogram
