#pragma once
// Dense float matrix products on oneDNN's single-precision GEMM (which picks the processor's
// widest instructions at run time). A small product runs on its caller; a larger one (or a batch
// of them) is one parallel region of the compute pool, cut in tiles of rows and columns fixed by
// its shape, so the figures never depend on how many cores ran them; a single product on a
// weight's packed panels gives each of the pool's threads the same share of its columns every
// time (ProductShares.hpp), where other tiles go to whichever thread claims them first. An operand may be kept in
// half precision, as palettized indices or as 8-bit quantized rows (weights as the bundle stores
// them): each tile widens only its own block (a half-precision weight packed already from its
// panels, whatever the product: its stored halves may be handed back); a half-precision weight with packed panels whose
// rows are the result's columns (a linear's) runs on the panel kernel instead (HalfPanels.hpp),
// widened in registers, and so does one on the left whose other operand its caller writes as
// vectors (a convolution's kernel and its windows: multiplyWeightByVectors); so does a quantized
// weight with packed panels whose rows are the result's columns (QuantizedPanels.hpp: the
// activations quantized per vector to 16 bits once per product, by the first tasks of its region
// or by the tasks that write its vectors, and multiplied in integers), or on the left by
// vectors its caller writes; and a quantized weight whose rows are the result's rows or columns
// otherwise (on the left read in place, or where the panel kernel does not run) makes the
// product an integer one (oneDNN's u8·s8 GEMM), the other operand quantized row by row. A
// matmul's product of float rows by an operand without panels (attention's keys, values and
// positions) runs on the same kernel too, a batch in strips of four panels by bands of rows, its
// right operand's columns read in place where its stored rows are op(b)'s rows, else packed by
// the tile (FloatPanels.hpp; a thread's next tile of the same columns reads them packed already);
// so does a single product of float operands on both sides (a float32 weight's linear, a float
// kernel's unfolded windows) with rows enough for the packing to be small beside it.
#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLProgram/Panels/HalfPanels.hpp"
#include "Platform/CoreML/MLProgram/Panels/QuantizedPanels.hpp"
#include "Platform/CoreML/MLProgram/Tensors/Kernel.hpp"
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace coreml::mlprogram {

// A matrix's elements: floats; half floats (read from their packed panels where those are kept,
// else widened block by block) or palettized indices widened block by block as a product reads
// them; or 8-bit quantized rows that a product reads from their packed panels or as integers
// (the compact forms and the panels from element `offset` of theirs on).
struct MatrixElements {
    const float* floats = nullptr;
    const accelerate::Float16* halves = nullptr;
    const LazyHalfPanels* panels = nullptr;  // of the halves from their element `offset` back
    const QuantizedRows* quantized = nullptr;
    const LazyQuantizedPanels* quantizedPanels = nullptr;  // of `quantized`, from its element `offset` back
    const PalettizedRows* palettized = nullptr;
    std::size_t offset = 0;  // of the compact form's first element

    MatrixElements(const float* values) : floats(values) {}  // NOLINT: floats convert freely
    MatrixElements(const accelerate::Float16* values) : halves(values) {}  // NOLINT
    MatrixElements(const accelerate::Float16* values, const LazyHalfPanels* packed, std::size_t first = 0)
        : halves(values), panels(packed), offset(first) {}
    MatrixElements(const QuantizedRows* rows, std::size_t first = 0) : quantized(rows), offset(first) {}  // NOLINT
    MatrixElements(const QuantizedRows* rows, const LazyQuantizedPanels* packed, std::size_t first = 0)
        : quantized(rows), quantizedPanels(packed), offset(first) {}
    MatrixElements(const PalettizedRows* rows, std::size_t first = 0) : palettized(rows), offset(first) {}  // NOLINT

    // The elements from `first` on.
    MatrixElements from(std::size_t first) const {
        if (quantized) return {quantized, quantizedPanels, offset + first};
        if (palettized) return {palettized, offset + first};
        return floats ? MatrixElements(floats + first) : MatrixElements(halves + first, panels, offset + first);
    }
};
// A floating tensor's elements as it keeps them (half precision, quantized or palettized when it
// was stored so).
MatrixElements matrixElements(const Tensor& tensor);

// What a product does to its result, tile by tile while it is in cache: adds columns[j] to every
// row's column j (n values) or rows[i] to every column of row i (m values), at most one of them;
// then, with `roundToHalf`, rounds it to half precision (for a float16 result, which the caller
// then marks rounded); then, with an `activation`, applies it to every result and rounds again
// (the operation that follows the product in the program, run by the interpreter in its place:
// the same values as the two run one after the other); then, with a `scale`, multiplies it by
// that and, with an `addend` (the result's shape, its rows `addendStride` apart), adds the
// addend's value at the same row and column, each rounded again for a half-precision result
// (the scaling and the sum of a residual branch, folded in as well). For products of depth 1 or
// more; a scale and an addend for single products only (multiplyMatrices). With `gate` (for
// multiplyWeightByVectors by weight row alone, with none of the activation, scale and addend):
// the weight's m rows are two halves, and the result's m / 2 rows are a gated linear unit's, row
// i the first half's row i (biased and rounded) times the sigmoid of the second half's row i,
// the sigmoid and the product each rounded again for a half-precision result.
struct ProductEpilogue {
    const float* columns = nullptr;
    const float* rows = nullptr;
    bool roundToHalf = false;
    std::optional<FloatFunction> activation = std::nullopt;
    std::optional<float> scale = std::nullopt;
    const float* addend = nullptr;
    std::size_t addendStride = 0;
    bool gate = false;

    bool finishesResults() const { return activation || scale || addend; }
};

// What `epilogue` does after the bias and the rounding (its activation, scale and addend) to the
// `count` results of row `row` from column `column` on.
void finishProductResults(const ProductEpilogue& epilogue, float* results, std::size_t row, std::size_t column,
                          std::size_t count);

// A layer norm over each of a product's activation rows (the step before it, folded in by the
// interpreter): row i of k values is `input`'s row i normalized (normalizeRow, by gamma and beta,
// either null for 1 and 0) and, with `roundToHalf`, rounded to half precision, the values the
// norm's step gives. A product whose first phase quantizes its activations for its weight's
// panels makes each row there and quantizes it at once, writing it into `rows` (m rows of k
// floats, the product's activations as floats) only when it does not quantize; any other
// product has every row written into `rows` first and reads them there.
struct ActivationNorm {
    const float* input = nullptr;
    const float* gamma = nullptr;
    const float* beta = nullptr;
    double epsilon = 1e-5;
    bool roundToHalf = false;
    float* rows = nullptr;
};

// The parameters of the layer norm folded into a product step's activations (kFoldedRowNormPrefix)
// for activations of depth k, or null when none is; fails the operation when they do not fit.
// Constant parameters are made once a step (OpInputs::fromConstants).
struct FoldedRowNorm {
    std::vector<float> gamma, beta;
    double epsilon = 1e-5;

    ActivationNorm over(const float* input, float* rows, bool roundToHalf) const {
        return {input, gamma.data(), beta.data(), epsilon, roundToHalf, rows};
    }
};
std::shared_ptr<const FoldedRowNorm> foldedRowNorm(const OpInputs& op, std::size_t k);
// Rows [first, first + count) of `norm`'s activations, k values each, into `out` one after another.
void normalizeActivationRows(const ActivationNorm& norm, std::size_t first, std::size_t count, std::size_t k, float* out);
// Every one of its m rows into norm.rows, in one parallel region.
void normalizeActivations(const ActivationNorm& norm, std::size_t m, std::size_t k);

// c[m×n] = op(a) · op(b), all row-major; op transposes when asked (a is then stored k×m, b n×k),
// plus `epilogue`. With a `norm`, a is its rows (not transposed), made as it says.
void multiplyMatrices(MatrixElements a, bool transposeA, MatrixElements b, bool transposeB, float* c,
                      std::size_t m, std::size_t k, std::size_t n, const ProductEpilogue& epilogue = {},
                      const ActivationNorm* norm = nullptr);

// One of several products of the same rows of activations (multiplyRowsByWeights): its weight's
// n stored rows of the rows' depth (a linear's, transposed on the right), the bias of its n
// columns or none, and its m × n result, row-major.
struct ProductOfSharedRows {
    MatrixElements weight;
    std::size_t n = 0;
    const float* bias = nullptr;
    float* c = nullptr;
};

// Whether products of depth k by these weights run as one (multiplyRowsByWeights): each a
// quantized weight with packed panels where the panel kernel runs (packed now when this is their
// first request), all for activations of the same width.
bool rowsJoinProducts(std::span<const MatrixElements> weights, std::size_t k);

// products[i].c = a · products[i].weightᵀ + products[i].bias for each, a's m rows of k floats
// (consecutive), each result rounded to half precision with `roundToHalf`: the values of as many
// multiplyMatrices calls. Where rowsJoinProducts, the rows are quantized once for all of them
// and every product's tiles are one parallel region, shared by place as a single product's are;
// else they run one after another. With a `norm`, a is its rows, made as it says.
void multiplyRowsByWeights(const float* a, std::size_t m, std::size_t k, std::span<const ProductOfSharedRows> products,
                           bool roundToHalf, const ActivationNorm* norm = nullptr);

// Writes vectors [first, first + count) of a product's right operand, vector v's k elements
// consecutive from rows[(v − first) · k] on. Called from pool threads at once for disjoint
// vectors; must not throw.
using VectorWriter = std::function<void(std::size_t first, std::size_t count, float* rows)>;

// Whether a weight on the left of products of depth k (its stored rows of k elements the
// result's rows: a convolution's kernel) runs on a kernel that reads the other operand as
// vectors of consecutive elements (multiplyWeightByVectors): a half-precision or quantized weight
// with packed panels where the panel kernel runs, packed now when this is their first request.
bool leftWeightRunsOnVectors(const MatrixElements& weight, std::size_t k);

// c[m×n] = weight[m×k] · b[k×n] plus `epilogue.rows`, c's rows `strideC` apart, for a weight that
// leftWeightRunsOnVectors: computed as its transpose, cᵀ = bᵀ · weightᵀ, on the weight's panels.
// b is given by its n columns, which `write` puts in `vectors` (n·k floats of the caller's) as
// rows; each tile's result is written transposed into c (or, by `layout`, as it is made: then
// c is n×m, its rows the vectors'), its bias added and, with `epilogue.roundToHalf`, rounded on
// the way, then its activation applied (ProductEpilogue; by vector, its scale and addend too,
// finishProductResults). The writing and the tiles are one parallel region. With `epilogue.gate`
// (by weight row only), c has m / 2 rows, each tile's results made from both halves' rows of
// its columns as it writes them.
enum class ResultLayout {
    byWeightRow,  // c's rows are the weight's rows, cᵀ's the vectors (a convolution's planes)
    byVector,     // c's rows are the vectors: the product's own transpose, written as it is made
};
void multiplyWeightByVectors(const MatrixElements& weight, std::size_t m, std::size_t k, std::size_t n,
                             const VectorWriter& write, float* vectors, float* c, std::size_t strideC,
                             const ProductEpilogue& epilogue = {}, ResultLayout layout = ResultLayout::byWeightRow);

// c[m×n] = a[m×k] · b[k×n] for matrices cut out of larger tensors: consecutive rows of a, b and c
// lie `strideA`, `strideB` and `strideC` elements apart (at least k, n and n).
void multiplyStridedMatrices(const float* a, std::size_t strideA, const float* b, std::size_t strideB, float* c,
                             std::size_t strideC, std::size_t m, std::size_t k, std::size_t n);

// The axis orders in which multiplyStacks reads its operands and writes its result, each a
// transpose's perm (empty: the tensor's own order) that keeps the last axis last: x is read as
// the transpose of x by `x`, y as y's by `y`, and the result is written as the transpose by
// `result` of the product (its rows then lie apart in place, one matrix's beside another's).
struct StackOrders {
    std::vector<std::int64_t> x, y, result;
};

// numpy's matmul of two stacks of matrices, each of rank 2 or more: x holds m×k matrices (stored
// k×m when transposeX), y k×n ones (n×k when transposeY), and their leading axes broadcast. The
// result, of `type`, is [broadcast leading axes..., m, n], or its transpose by `orders.result`.
// Fails the operation when the matrices do not multiply, the leading axes do not broadcast or an
// order is not one of the axes that keeps the last one last.
Tensor multiplyStacks(const OpInputs& op, const Tensor& x, bool transposeX, const Tensor& y, bool transposeY,
                      DType type, const StackOrders& orders = {});

}  // namespace coreml::mlprogram
