// The reductions against a float64 reference written from their definitions (numpy's sum, mean,
// prod, max, min, Σ|x|, √Σx², Σx², log Σx and log Σ exp x over the axes, all of them when none
// are named), int32 inputs against hand-computed exact results, and reduce_argmax/argmin.
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

#include <cmath>
#include <functional>
#include <optional>

namespace coreml::mlprogram {
namespace {

using mlbundle::BundleBuilder;
using mlbundle::DataType;
using namespace testing;

// The tests fill this by position, so the order of the fields matters: a new one belongs at the
// end, with a default, or the existing cases would set the wrong members.
struct ReduceCase {
    const char* name;
    const char* op;
    Shape x;
    std::optional<std::vector<std::int64_t>> axes{};  // reduce_* other than the arg ones
    // Left unset, the argument is not written into the program at all, which puts the kernel's own
    // default to the test; the reference then counts it as false.
    std::optional<bool> keepDims{};
    DType type = DType::float32;  // of x; the floating cases run in both precisions
    std::optional<std::int64_t> axis{};  // reduce_argmax, reduce_argmin
    std::string outputDtype{};           // reduce_argmax, reduce_argmin; not given when empty
};

// The names are turned into std::string first because comparing two const char pointers would
// compare addresses, not text.
bool isArg(const ReduceCase& c) { return std::string(c.op) == "reduce_argmax" || std::string(c.op) == "reduce_argmin"; }

// Which axes are reduced, each position in [0, rank).
std::vector<bool> reducedAxes(const ReduceCase& c) {
    const auto rank = static_cast<std::int64_t>(c.x.size());
    // Without axes an ordinary reduction takes them all. The arg operations start from false
    // instead, because they reduce exactly one axis, the last when none is given.
    std::vector<bool> reduced(c.x.size(), !c.axes && !isArg(c));
    std::vector<std::int64_t> named = c.axes.value_or(std::vector<std::int64_t>{});
    if (isArg(c)) named = {c.axis.value_or(-1)};
    // A negative axis counts from the end: -2 in rank 3 becomes 1. There is no range check, so an
    // axis outside the rank must not reach this function; the fault test describes its outputs
    // without calling it.
    for (auto axis : named) reduced[static_cast<std::size_t>(axis < 0 ? axis + rank : axis)] = true;
    return reduced;
}

// The shape both declared for the output and expected of it. [2, 3, 5, 4] over axes 1 and 2 gives
// [2, 1, 1, 4] when the dimensions are kept and [2, 4] when they are not.
Shape referenceShape(const ReduceCase& c) {
    const auto reduced = reducedAxes(c);
    Shape shape;
    for (std::size_t k = 0; k < c.x.size(); ++k)
        if (!reduced[k]) shape.push_back(c.x[k]);
        else if (c.keepDims.value_or(false)) shape.push_back(1);
    return shape;
}

// The input's elements grouped by the position they reduce into, each group in storage order.
std::vector<std::vector<double>> referenceGroups(const ReduceCase& c, const std::vector<double>& x) {
    const auto reduced = reducedAxes(c);
    // Keeping the dimensions adds only axes of size 1, so the number of groups is the same either
    // way.
    std::vector<std::vector<double>> groups(elementCount(referenceShape(c)));
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Takes the flat index apart from the last axis to the first and rebuilds an index from
        // the axes that stay. In [2, 3, 4] with axis 1 reduced, i = 17 has the positions 1, 1, 1:
        // the last axis adds 1 and raises the stride to 4, the middle one is skipped, and the
        // first adds 4, which gives group 5 of 8.
        std::size_t rest = i, group = 0, stride = 1;
        for (std::size_t k = c.x.size(); k-- > 0;) {
            const auto size = static_cast<std::size_t>(c.x[k]);
            const std::size_t at = rest % size;
            rest /= size;
            if (!reduced[k]) {
                group += at * stride;
                stride *= size;
            }
        }
        // Visiting i in ascending order is what makes a place within a group equal the index along
        // the axis for the arg operations; a different order of visits would make their expected
        // indices wrong.
        groups[group].push_back(x[i]);
    }
    return groups;
}

// Reduces one group by the operation's definition, in double throughout. The group must not be
// empty for the extremes and the arg operations, because max_element and min_element return the
// end iterator for an empty range, and that iterator is dereferenced or counted here.
double fold(const std::string& op, const std::vector<double>& v) {
    // The operations built on a sum differ only in the term applied to each value, and in what is
    // done to the total afterwards.
    auto sum = [&](const std::function<double(double)>& term) {
        double total = 0;
        for (double value : v) total += term(value);
        return total;
    };
    if (op == "reduce_sum") return sum([](double a) { return a; });
    if (op == "reduce_mean") return sum([](double a) { return a; }) / double(v.size());
    if (op == "reduce_prod") {
        double product = 1;
        for (double value : v) product *= value;
        return product;
    }
    if (op == "reduce_max") return *std::max_element(v.begin(), v.end());
    if (op == "reduce_min") return *std::min_element(v.begin(), v.end());
    if (op == "reduce_l1_norm") return sum([](double a) { return std::fabs(a); });
    if (op == "reduce_l2_norm") return std::sqrt(sum([](double a) { return a * a; }));
    if (op == "reduce_sum_square") return sum([](double a) { return a * a; });
    if (op == "reduce_log_sum") return std::log(sum([](double a) { return a; }));
    if (op == "reduce_log_sum_exp") return std::log(sum([](double a) { return std::exp(a); }));
    // max_element and min_element return the first of equal extremes, so a tie resolves to the
    // lowest index.
    if (op == "reduce_argmax") return double(std::max_element(v.begin(), v.end()) - v.begin());
    if (op == "reduce_argmin") return double(std::min_element(v.begin(), v.end()) - v.begin());
    // A misspelt operation name in a case stops the test here instead of producing a made-up
    // expectation.
    throw std::invalid_argument(op);
}

// One value per group, in group order, which is the row-major order of referenceShape, so the list
// can be compared element by element with the output.
std::vector<double> reference(const ReduceCase& c, const std::vector<double>& x) {
    std::vector<double> out;
    for (const auto& group : referenceGroups(c, x)) out.push_back(fold(c.op, group));
    return out;
}

// Describes a program of one operation whose arguments are just the options the case sets. The
// type and output shape come in separately from c, because the floating cases run in two
// precisions and the fault cases have no meaningful output shape.
Description describeReduction(const ReduceCase& c, DType type, const Shape& output) {
    // The captures are copies, so the description can still run after the caller's loop has moved
    // on. The copied name and op remain pointers, which is enough because the cases set them from
    // string literals.
    return [c, type, output](BundleBuilder& b) {
        std::vector<mlbundle::Arg> arguments{{"x", b.input("x", builderTypeOf(type), c.x)}};
        if (c.axes) arguments.push_back({"axes", b.integers("axes", *c.axes)});
        if (c.axis) arguments.push_back({"axis", b.integer("axis", *c.axis)});
        if (c.keepDims) arguments.push_back({"keep_dims", b.flag("keep_dims", *c.keepDims)});
        if (!c.outputDtype.empty()) arguments.push_back({"output_dtype", b.text("output_dtype", c.outputDtype)});
        // The arg operations declare an integer result whatever the type of x: uint16 when asked
        // for by name, otherwise int32. The remaining reductions declare the type of x.
        const DataType result = !isArg(c) ? builderTypeOf(type) : c.outputDtype == "uint16" ? DataType::uint16 : DataType::int32;
        b.output(b.op(c.op, arguments, {"z", result, output}));
    };
}

TEST(ReductionKernels, FloatingReductionsMatchTheReference) {
    // Cases that set a late field must spell out the ones before it, hence the nullopt for axes
    // ahead of the arg operations' axis. The list covers negative axes, separated axes, kept
    // dimensions, and axes or keep_dims left out.
    const std::vector<ReduceCase> cases{
        {"sum over the middle axis", "reduce_sum", {2, 3, 4}, std::vector<std::int64_t>{1}},
        {"mean over the first axis, more columns than one task folds", "reduce_mean", {5, 600}, std::vector<std::int64_t>{0}},
        {"max over two middle axes, kept", "reduce_max", {2, 3, 5, 4}, std::vector<std::int64_t>{1, 2}, true},
        {"min over a middle axis", "reduce_min", {3, 4, 2}, std::vector<std::int64_t>{1}},
        {"sum of squares over a middle axis", "reduce_sum_square", {3, 4, 2}, std::vector<std::int64_t>{-2}},
        {"l2 norm over a middle axis", "reduce_l2_norm", {3, 4, 2}, std::vector<std::int64_t>{1}},
        {"mean over every axis when none are named: a scalar", "reduce_mean", {2, 3, 4}},
        {"prod over two axes apart, kept", "reduce_prod", {2, 3, 4}, std::vector<std::int64_t>{0, 2}, true},
        {"max over the last axis, counted from the end", "reduce_max", {2, 3, 4}, std::vector<std::int64_t>{-1}},
        {"min over two axes counted from the end", "reduce_min", {2, 3, 4}, std::vector<std::int64_t>{-3, -1}, false},
        {"l1 norm", "reduce_l1_norm", {3, 5}, std::vector<std::int64_t>{1}},
        {"l2 norm, kept", "reduce_l2_norm", {2, 3, 4}, std::vector<std::int64_t>{2}, true},
        {"sum of squares over every axis, kept", "reduce_sum_square", {2, 3, 4}, std::nullopt, true},
        {"log of the sum", "reduce_log_sum", {4, 3}, std::vector<std::int64_t>{0}},
        {"log of the sum of exponentials", "reduce_log_sum_exp", {2, 3, 4}, std::vector<std::int64_t>{1, 2}},
        {"argmax along the last axis by default", "reduce_argmax", {3, 5}},
        {"argmin along the first axis, kept", "reduce_argmin", {3, 4, 2}, std::nullopt, true, DType::float32, 0},
        {"argmax as uint16", "reduce_argmax", {2, 6}, std::nullopt, false, DType::float32, 1, "uint16"},
    };
    // Each case becomes one result per precision, with the precision in its name so that a failure
    // tells which run it came from.
    std::vector<ResultCase> results;
    for (const auto& c : cases)
        for (const auto& precision : bothPrecisions()) {
            // Logarithms need positive sums; the others see negative values too.
            const bool positive = std::string(c.op) == "reduce_log_sum";
            const auto x = sampleValues(elementCount(c.x), 1, precision.dtype, positive ? 0.25 : -2, 2);
            results.push_back({std::string(c.name) + ", " + precision.name, describeReduction(c, precision.dtype, referenceShape(c)),
                               {{"x", floatTensor(c.x, x, precision.dtype)}}, referenceShape(c), reference(c, x), precision.tolerance});
        }
    expectResults(results);
}

// Values a float32 detour would change (16777217 is not a float), NaN where numpy keeps it, and
// exponentials that would overflow unless shifted by the maximum; all by hand.
TEST(ReductionKernels, ExactIntegersAndEdgeValues) {
    // The expected values are literals and do not pass through fold; only the output shape still
    // comes from the reference helpers.
    struct Case {
        ReduceCase reduction;
        std::vector<double> x, expected;
    };
    const double nan = std::nan("");
    const auto lastAxis = std::vector<std::int64_t>{1};
    // Some arithmetic behind the list: the means are -3.5 and 4.5, which truncate to -3 and 4; the
    // second product passes 10737418240 before the final 0 brings it back into range; 46340
    // squared plus 1 is 2147395601, just under the int32 maximum; the root of 13 is about 3.6 and
    // becomes 3; and the log-sum-exp of 2 and 3 is about 3.31 and becomes 3.
    std::vector<Case> cases{
        {{"int32 sum", "reduce_sum", {2, 2}, lastAxis, {}, DType::int32}, {16777217, 1, -3, 5}, {16777218, 2}},
        {{"int32 mean truncates toward zero", "reduce_mean", {2, 2}, lastAxis, {}, DType::int32}, {-7, 0, 7, 2}, {-3, 4}},
        {{"int32 prod", "reduce_prod", {2, 3}, lastAxis, {}, DType::int32}, {-3, 4, 5, 65536, 32768, 0}, {-60, 0}},
        {{"int32 max", "reduce_max", {2, 2}, lastAxis, {}, DType::int32}, {16777217, 16777216, -5, -9}, {16777217, -5}},
        {{"int32 min", "reduce_min", {2, 2}, lastAxis, {}, DType::int32}, {16777217, 16777216, -5, -9}, {16777216, -9}},
        {{"int32 l1 norm", "reduce_l1_norm", {2, 2}, lastAxis, {}, DType::int32}, {-16777217, 2, 3, -4}, {16777219, 7}},
        {{"int32 sum of squares", "reduce_sum_square", {2, 2}, lastAxis, {}, DType::int32}, {46340, 1, -3, 4}, {2147395601, 25}},
        {{"int32 l2 norm rounds the root down", "reduce_l2_norm", {2, 2}, lastAxis, {}, DType::int32}, {3, -4, 2, 3}, {5, 3}},
        {{"int32 log-sum-exp truncates", "reduce_log_sum_exp", {2, 2}, lastAxis, {}, DType::int32}, {2, 3, 0, 0}, {3, 0}},
        {{"int32 argmin", "reduce_argmin", {2, 3}, {}, {}, DType::int32}, {16777217, 16777216, 16777218, 4, -2, -2}, {1, 1}},
        {{"log-sum-exp of large values", "reduce_log_sum_exp", {2, 2}, lastAxis}, {1000, 1000, -INFINITY, -INFINITY},
         {1000 + std::log(2.0), -INFINITY}},
        {{"max keeps NaN", "reduce_max", {2, 3}, lastAxis}, {1, nan, 3, 4, 5, 6}, {nan, 6}},
        {{"max keeps NaN down a column", "reduce_max", {3, 2}, std::vector<std::int64_t>{0}}, {1, 2, nan, 7, 3, 4}, {nan, 7}},
        {{"argmax finds the first NaN, else the first of equals", "reduce_argmax", {2, 3}}, {1, nan, nan, 4, 6, 6}, {1, 1}},
    };
    // Rows of 150 (two blocks of 64 and a tail): the first of equal extremes in a later block,
    // zeros of either sign equal, a NaN in the tail after larger values.
    constexpr std::size_t kRow = 150;
    // Each argument is a flat list of index and value pairs, so {70, 8, 130, 8} puts an 8 at
    // positions 70 and 130. The length must be even, because the loops read the entry after each
    // index.
    const auto longRows = [&](std::vector<double> first, std::vector<double> second) {
        std::vector<double> rows(2 * kRow, 0.0);
        // The first row cycles through -3 to 3 and the second through 0 down to -4, so a planted 8
        // or -5 stands out from the background.
        for (std::size_t i = 0; i < kRow; ++i) rows[i] = double(i % 7) - 3, rows[kRow + i] = -double(i % 5);
        for (std::size_t i = 0; i < first.size(); i += 2) rows[std::size_t(first[i])] = first[i + 1];
        for (std::size_t i = 0; i < second.size(); i += 2) rows[kRow + std::size_t(second[i])] = second[i + 1];
        return rows;
    };
    const Shape rows{2, std::int64_t(kRow)};
    // Position 70 lies in the second block and 130 in the tail, which starts at 128, so the
    // earlier 8 must win. In the second row the NaN at 140 must win over the 9 at 20.
    cases.push_back({{"argmax of long rows", "reduce_argmax", rows}, longRows({70, 8, 130, 8}, {140, nan, 20, 9}), {70, 140}});
    // 127 ends the second block and 128 begins the tail, so the equal minima sit on either side of
    // the boundary. The second row has nothing planted, and its first -4 is at index 4.
    cases.push_back({{"argmin of long rows", "reduce_argmin", rows}, longRows({127, -5, 128, -5}, {}), {127, 4}});
    // Since -0.0 equals 0.0, the negative zeros at index 3 of the first row and index 1 of the
    // second must not displace the answer 0. The lambda is called on the spot to supply the
    // values.
    cases.push_back({{"argmax of zeros of either sign", "reduce_argmax", rows}, [&] {
                         std::vector<double> zeros(2 * kRow, 0.0);
                         zeros[3] = -0.0, zeros[kRow + 1] = -0.0;
                         return zeros;
                     }(),
                     {0, 0}});
    std::vector<ResultCase> results;
    for (const auto& [c, x, expected] : cases) {
        const Shape shape = referenceShape(c);
        // Only the integer cases' values convert (an infinity or NaN converted is undefined).
        std::vector<std::int32_t> integers;
        if (c.type == DType::int32) integers.assign(x.begin(), x.end());
        const Tensor input = c.type == DType::int32 ? intTensor(c.x, integers) : floatTensor(c.x, x);
        // Integer results must match exactly; the others get the first precision's tolerance, as
        // their inputs are built without naming a precision.
        results.push_back({c.name, describeReduction(c, c.type, shape), {{"x", input}}, shape, expected,
                           c.type == DType::int32 ? 0 : bothPrecisions()[0].tolerance});
    }
    expectResults(results);
}

TEST(ReductionKernels, FaultsNameTheOperationAndTheCause) {
    // Unlike the cases above, each of these brings its finished input tensor, so that an empty
    // axis or a very long one can be given directly.
    struct Case {
        ReduceCase reduction;
        Tensor x;
        std::string message;
    };
    // The sizes sit right at the limits: 2147483647 + 1 is one past int32, 65536 × 65536 × -1 is
    // far below its minimum, and an axis of 65537 has the last index 65536 where uint16 ends at
    // 65535. In the first case axis 0 is valid, so the message has to name the 2.
    const std::vector<Case> cases{
        {{"an axis outside x", "reduce_sum", {2, 3}, std::vector<std::int64_t>{0, 2}}, floatTensor({2, 3}, {1, 2, 3, 4, 5, 6}),
         "axis 2 is outside a tensor of rank 2"},
        {{"max of an empty axis", "reduce_max", {2, 0}, std::vector<std::int64_t>{1}}, floatTensor({2, 0}, {}), "reduces an empty axis"},
        {{"an int32 sum past int32", "reduce_sum", {2}, std::nullopt, {}, DType::int32}, intTensor({2}, {2147483647, 1}),
         "the result 2147483648 does not fit int32"},
        {{"an int32 product past int32", "reduce_prod", {3}, std::nullopt, {}, DType::int32}, intTensor({3}, {65536, 65536, -1}),
         "the result does not fit int32"},
        {{"argmax to int64", "reduce_argmax", {2, 3}, std::nullopt, {}, DType::float32, {}, "int64"},
         floatTensor({2, 3}, {1, 2, 3, 4, 5, 6}), "output_dtype must be int32 or uint16, not \"int64\""},
        {{"argmin along an axis outside x", "reduce_argmin", {2, 3}, std::nullopt, {}, DType::float32, 2},
         floatTensor({2, 3}, {1, 2, 3, 4, 5, 6}), "axis 2 is outside a tensor of rank 2"},
        {{"argmin of an empty axis", "reduce_argmin", {2, 0}}, floatTensor({2, 0}, {}), "reduces an empty axis"},
        {{"argmax to uint16 along an axis of more than 65536", "reduce_argmax", {65537}, std::nullopt, {}, DType::float32, {}, "uint16"},
         floatTensor({65537}, std::vector<double>(65537, 0)), "an axis of 65537 has indices beyond uint16"},
    };
    std::vector<FaultCase> faults;
    // The shape {1} merely fills the declaration. The true output shape cannot be worked out for
    // an axis outside x, and these operations are expected to fail before giving a result.
    for (const auto& [c, x, message] : cases) faults.push_back({c.name, describeReduction(c, c.type, {1}), {{"x", x}}, c.op, message});
    expectFaults(faults);
}

}  // namespace
}  // namespace coreml::mlprogram
