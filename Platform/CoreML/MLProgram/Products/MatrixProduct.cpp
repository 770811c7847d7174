#include "Platform/CoreML/MLProgram/Products/MatrixProduct.hpp"

#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Panels/FloatPanels.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelPacking.hpp"
#include "Platform/CoreML/MLProgram/Parallel/ChunkBarrier.hpp"
#include "Platform/CoreML/MLProgram/Parallel/ProductShares.hpp"
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Tensors/HalfRoundedSteps.hpp"
#include "Platform/CoreML/MLProgram/Tensors/StridedCopy.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"
#include "Platform/Foundation/ComputePool.hpp"
#include "Platform/Foundation/Watching.hpp"

#include <oneapi/dnnl/dnnl.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace coreml::mlprogram {
namespace {

// A product below this many multiply-adds (a few tens of microseconds on one core) runs on its
// caller: waking other cores for it costs more than it saves, most of all on a busy machine.
constexpr std::size_t kInlineWork = std::size_t(1) << 22;
// Larger products are cut into tiles of the result, in two dimensions, so that a window of a few
// hundred rows still gives every core several tiles: about this many of them, each of at least
// kMinimumTileWork multiply-adds.
constexpr std::size_t kTargetTiles = 64;
constexpr std::size_t kMinimumTileWork = std::size_t(1) << 20;
constexpr std::size_t kRowGranule = 16;  // rows of a tile are a multiple of this (but for the last tile)
// The most rows of a band of a single product on panels that several threads share
// (ProductShares.hpp): a thread goes through each of its strips band by band, the strip's panels
// staying in its second-level cache, and a thread that ran out takes a band of another's strip,
// so the product ends at most a band's time after its first thread is done. With bands of a
// window's whole height, that was a tile's time (about 170 µs on average in a real-size layer,
// one thread in 13 idle). A band's rows are whole groups of the kernel's (kPanelGroupVectors)
// where the rows allow: against bands of at most 48 rows (47 in a 15 s window, seven groups and
// one of five), these took 0.6-1.4 % less of the fp16 layer's time on eight threads, 5 % of the
// int8 one's; bands whose last group was short (27 or 32 rows) took more.
constexpr std::size_t kSharedBandRows = 24;

// One operand as the GEMM reads it: a row-major matrix `rows`×`columns` of stored elements
// `leading` apart per row, read transposed when `transposed`.
struct StoredMatrix {
    MatrixElements elements;
    std::size_t leading;
    bool transposed;
};

// How a product's result is cut into tiles: `rowTiles` bands of `rowBlock` rows (the last one
// shorter) by `columnTiles` strips of `columnBlock` columns. Fixed by the product's shape alone,
// never by the core count, so the figures never depend on how many cores ran them (a product on
// half panels, whose sums do not depend on its tiles, is cut otherwise on one thread alone:
// inWholeHeightStrips).
struct TileGrid {
    std::size_t rowBlock, rowTiles, columnBlock, columnTiles;
    std::size_t count() const { return rowTiles * columnTiles; }
};

std::size_t ceilingDivision(std::size_t value, std::size_t divisor) { return (value + divisor - 1) / divisor; }

// The steps of `epilogue` after a product's sums over `count` results of row `row` from column
// `column` on (finishFloats: its scale and addend in one loop): with `roundsGiven`, the sums are
// rounded first for a half-precision result; then the activation, the scale and the addend,
// each rounded again.
void finishResults(const ProductEpilogue& epilogue, float* results, std::size_t row, std::size_t column, std::size_t count,
                   bool roundsGiven = false) {
    finishFloats({.roundsGiven = roundsGiven,
                  .activation = epilogue.activation,
                  .scale = epilogue.scale,
                  .addend = epilogue.addend ? epilogue.addend + row * epilogue.addendStride + column : nullptr,
                  .roundToHalf = epilogue.roundToHalf},
                 results, count);
}

// What moving one element of each operand costs a tile.
struct OperandCosts {
    std::size_t a, b;
};

// A GEMM's tile packs its block of a (rows × k) and of b (k × columns), and widens a
// half-precision block first: twice the cost of a float one.
OperandCosts packedCosts(bool halfA, bool halfB) { return {halfA ? 2u : 1u, halfB ? 2u : 1u}; }

// A tile on half panels packs nothing: it reads its rows of float activations (4 bytes an
// element) and its strip of the weight's halves (2 bytes) where they lie, the rows once for every
// strip and the strip once for every band.
constexpr OperandCosts kHalfPanelReads{4, 2};

// The grid of at least the wanted number of tiles (as many as there can be, when the product is
// too small for that) that moves the least: a grid of `bands` bands and `strips` strips moves
// k · (strips · m · costs.a + bands · n · costs.b).
TileGrid tileGrid(std::size_t m, std::size_t k, std::size_t n, OperandCosts costs) {
    const std::size_t work = m * k * n;
    if (work < kInlineWork) return {m, 1, n, 1};
    const std::size_t wanted = std::clamp<std::size_t>(work / kMinimumTileWork, 2, kTargetTiles);
    std::optional<TileGrid> best;
    std::size_t bestCost = 0;
    for (std::size_t bands = 1; bands <= ceilingDivision(m, kRowGranule); ++bands) {
        const std::size_t rowBlock = ceilingDivision(ceilingDivision(m, bands), kRowGranule) * kRowGranule;
        const std::size_t rowTiles = ceilingDivision(m, rowBlock);
        if (rowTiles != bands) continue;  // the same grid as a smaller count of bands
        for (const std::size_t columnBlock : {256, 128, 64, 32, 16}) {
            const std::size_t columnTiles = ceilingDivision(n, columnBlock);
            const TileGrid grid{rowBlock, rowTiles, columnBlock, columnTiles};
            const std::size_t cost = k * (columnTiles * m * costs.a + rowTiles * n * costs.b);
            const bool enough = grid.count() >= wanted, bestEnough = best && best->count() >= wanted;
            if (!best || (enough && !bestEnough) || (enough == bestEnough && (enough ? cost < bestCost : grid.count() > best->count())))
                best = grid, bestCost = cost;
        }
    }
    return *best;
}

// The fewest columns of a strip of a product on quantized panels whose tiles several threads
// share: the 512-bit kernel's four panels together. The grid's 32-column strips of a product of
// 1024 columns (tiles enough for one thread alone) ran the kernel on two panels, each group's
// activations loaded for half the sums; in strips of 64 an eight-thread int8 layer's products of
// 1024 columns took 5-14 % less time, and strips of 128 (one a thread) took more again. The sums
// are the same bits whatever the tiles.
constexpr std::size_t kSharedQuantizedStripColumns = 64;

// `grid` of a product of `columns` columns on quantized panels shared by place: strips of at
// least kSharedQuantizedStripColumns columns, unless the product is one tile.
TileGrid inWideStrips(TileGrid grid, std::size_t columns) {
    if (grid.count() == 1 || grid.columnBlock >= kSharedQuantizedStripColumns) return grid;
    grid.columnBlock = kSharedQuantizedStripColumns, grid.columnTiles = ceilingDivision(columns, kSharedQuantizedStripColumns);
    return grid;
}

// `grid` of a product of `rows` rows whose tiles are shared by place (ProductShares.hpp): bands
// of about kSharedBandRows rows (or the grid's fewer), evened out and rounded up to whole groups
// of the kernel's, the last band what is left.
TileGrid withSharedBands(const TileGrid& grid, std::size_t rows) {
    const std::size_t most = std::min({kSharedBandRows, grid.rowBlock, rows});
    const std::size_t even = ceilingDivision(rows, ceilingDivision(rows, most));
    const std::size_t rowBlock = std::min(rows, ceilingDivision(even, kPanelGroupVectors) * kPanelGroupVectors);
    return {rowBlock, ceilingDivision(rows, rowBlock), grid.columnBlock, grid.columnTiles};
}

// The columns of a strip that one thread takes alone on half panels: the 512-bit kernel's four
// panels together.
constexpr std::size_t kAloneStripColumns = 64;

// `grid` of a product of `rows` × `columns` on half panels that one thread runs alone: strips of
// kAloneStripColumns over the whole height. A tile's first group of vectors reads its strip of
// the weight from memory and waits on it (in bands, every band's first group did: 11 % of the
// fp16 layer's time in bands of 47 rows, 3.5 % in strips of the window's 188), and the activations
// read once a strip stay in the caches (a window's 188 rows of 1024 are 770 KB). A product too
// small to cut keeps its one tile. The sums are the same bits whatever the tiles.
TileGrid inWholeHeightStrips(const TileGrid& grid, std::size_t rows, std::size_t columns) {
    if (grid.count() == 1) return grid;
    return {rows, 1, kAloneStripColumns, ceilingDivision(columns, kAloneStripColumns)};
}

// Rows ahead of the one being finished whose addend is asked for: a tile's rows lie a whole row
// of the addend apart, beyond the hardware's prefetching, and read one after the other each
// stalled the finishing on memory (a residual's sum took 2.6 % of the fp16 layer's time on eight
// threads, 1.0 % with the rows asked for ahead).
constexpr std::size_t kAddendRowsAhead = 6;

// Asks for row `row`'s `width` addend values from column `column` on.
void prefetchAddendRow(const ProductEpilogue& epilogue, std::size_t row, std::size_t column, std::size_t width) {
    constexpr std::size_t kLineFloats = 64 / sizeof(float);
    const float* first = epilogue.addend + row * epilogue.addendStride + column;
    for (std::size_t at = 0; at < width; at += kLineFloats) __builtin_prefetch(first + at, 0, 3);
    __builtin_prefetch(first + width - 1, 0, 3);
}

// What `epilogue` does after a tile's sums to its rows [row, row + height) × columns [column,
// column + width) of `c` (rows `strideC` apart), the addend asked for some rows ahead.
void finishTile(const ProductEpilogue& epilogue, float* c, std::size_t strideC, std::size_t row, std::size_t height,
                std::size_t column, std::size_t width) {
    if (!epilogue.finishesResults()) return;
    for (std::size_t r = 0; r < height; ++r) {
        // The first row asks for the rows up to kAddendRowsAhead, each later one for the row that
        // far ahead of it (in the loop that finishes them: a loop of prefetches alone is dropped).
        for (std::size_t ahead = r == 0 ? 0 : kAddendRowsAhead; epilogue.addend && ahead <= kAddendRowsAhead; ++ahead)
            if (r + ahead < height) prefetchAddendRow(epilogue, row + r + ahead, column, width);
        finishProductResults(epilogue, c + (row + r) * strideC + column, row + r, column, width);
    }
}

// oneDNN parallelizes with OpenMP on its own; here every call is one tile on one pool thread.
void keepLibrarySerialOnThisThread() {
    thread_local const bool serial = [] {
        omp_set_num_threads(1);
        return true;
    }();
    (void)serial;
}

// The block of `matrix` a tile reads: stored rows [row, row + rows) × columns [column, column +
// columns), as floats, row-major or, when `transposed`, column-major. Float storage is used in
// place; compact storage is widened into `scratch`, a half-precision weight packed already from
// its panels (transposed, as they lie) whose stored rows are the matrix's.
struct Block {
    const float* data;
    std::size_t leading;
    bool transposed = false;
};
Block blockOf(const StoredMatrix& matrix, std::size_t row, std::size_t rows, std::size_t column, std::size_t columns,
              std::vector<float>& scratch) {
    const std::size_t offset = row * matrix.leading + column;
    if (matrix.elements.floats) return {matrix.elements.floats + offset, matrix.leading};
    scratch.resize(rows * columns);
    const HalfPanels* packed = matrix.elements.panels ? matrix.elements.panels->packed() : nullptr;
    if (packed && packed->depth() == matrix.leading && matrix.elements.offset % matrix.leading == 0) {
        packed->widenTransposed(matrix.elements.offset / matrix.leading + row, rows, column, columns, scratch.data());
        return {scratch.data(), rows, true};
    }
    for (std::size_t r = 0; r < rows; ++r) {
        float* to = scratch.data() + r * columns;
        const std::size_t first = matrix.elements.offset + offset + r * matrix.leading;
        if (const QuantizedRows* quantized = matrix.elements.quantized) quantized->widen(first, columns, to);
        else if (const PalettizedRows* palettized = matrix.elements.palettized) palettized->widen(first, columns, to);
        else accelerate::convertHalfToFloat({matrix.elements.halves + offset + r * matrix.leading, columns}, {to, columns});
    }
    return {scratch.data(), columns};
}

// ---- integer products of quantized weights

// Activations are quantized to 14 bits, as two digits of 7 bits (0..127) each multiplied on their
// own: the u8·s8 GEMM sums pairs of products in 16 bits on processors without VNNI, which 8-bit
// activations against int8 weights could overflow, and one 7-bit digit alone would leave a
// layer's output further from exact than its fp16 steps do.
constexpr int kDigitBits = 7;
constexpr int kDigitLevels = (1 << kDigitBits) - 1;
constexpr int kActivationLevels = (1 << (2 * kDigitBits)) - 1;
// Activations quantized per chunk of the quantizing region: some microseconds of work, so that a
// window's vectors give every one of eight threads some chunks (at 32,768 a chunk, 188 vectors
// of 1024 made six, two threads waited idle for them and all for the slowest).
constexpr std::size_t kQuantizedPerChunk = std::size_t(1) << 13;

// Whether the stored rows of `matrix` (rows of k elements, `leading` apart) are whole rows of
// its quantized weight, so that a product over them can run on integers.
bool runsOnIntegers(const StoredMatrix& matrix, std::size_t k) {
    const QuantizedRows* quantized = matrix.elements.quantized;
    return quantized && k >= kSmallestQuantizedDepth && matrix.leading == k && quantized->columns == k &&
           matrix.elements.offset % k == 0;
}

// Activation vectors of k values quantized each on its own, asymmetrically, to 14 bits: value ≈
// scale × (q − zero), zero representing 0 exactly. Vector v's high digits (q >> 7) are row 2v of
// `digits`, its low ones (q & 127) row 2v + 1, k to a row, so any run of vectors is one GEMM
// operand; `sums` holds each vector's sum of q.
struct QuantizedVectors {
    RecycledArray<std::uint8_t> digits;
    std::vector<float> scales;
    std::vector<std::int64_t> zeros, sums;

    void resize(std::size_t count, std::size_t k) {
        digits.reserve(2 * count * k);
        scales.resize(count), zeros.resize(count), sums.resize(count);
    }
};

// Where a product's activations lie: vector v's element i at base[v·vectorStride + i·elementStride].
struct ActivationLayout {
    const float* base;
    std::size_t vectorStride, elementStride;
};

// Quantizes vectors [first, first + count) into `out` (sized for them), at their own indices
// less `first`. False when a value is not finite (the product is then left to floats, which
// carry it through).
bool quantizeVectors(const ActivationLayout& layout, std::size_t first, std::size_t count, std::size_t k,
                     QuantizedVectors& out, std::size_t outFirst) {
    for (std::size_t v = 0; v < count; ++v) {
        const float* vector = layout.base + (first + v) * layout.vectorStride;
        const std::size_t stride = layout.elementStride;
        float lowest = 0, highest = 0;
        bool finite = true;
        for (std::size_t i = 0; i < k; ++i) {
            const float value = vector[i * stride];
            finite &= std::isfinite(value);
            lowest = std::min(lowest, value), highest = std::max(highest, value);
        }
        if (!finite || !std::isfinite(highest - lowest)) return false;
        const float range = highest - lowest;
        const float scale = range > 0 ? range / kActivationLevels : 1.0f;
        const float inverse = 1.0f / scale;
        // Rounded halves up: every level is at least zero here.
        const auto zero = static_cast<std::int32_t>(std::min(-lowest * inverse, float(kActivationLevels)) + 0.5f);
        const std::size_t at = outFirst + v;
        std::uint8_t* high = out.digits.data() + 2 * at * k;
        std::uint8_t* low = high + k;
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < k; ++i) {
            const float level = std::clamp(vector[i * stride] * inverse + float(zero), 0.0f, float(kActivationLevels));
            const auto q = static_cast<std::int32_t>(level + 0.5f);
            high[i] = static_cast<std::uint8_t>(q >> kDigitBits);
            low[i] = static_cast<std::uint8_t>(q & kDigitLevels);
            sum += q;
        }
        out.scales[at] = scale, out.zeros[at] = zero, out.sums[at] = sum;
    }
    return true;
}

[[noreturn]] void failedProduct(std::size_t height, std::size_t k, std::size_t width, dnnl_status_t status) {
    throw MLModelError(MLModelError::Code::generic, "The matrix product of " + std::to_string(height) + "×" +
                                                        std::to_string(k) + " by " + std::to_string(k) + "×" +
                                                        std::to_string(width) + " failed (oneDNN status " +
                                                        std::to_string(int(status)) + ").");
}

// One tile's product of quantized activation vectors [first, first + vectors) of `quantized` by
// `weightRows` stored rows of a quantized weight from stored row `firstRow` on: result(v, w) is
// added to out[v · vectorStep + w · weightStep].
void multiplyOnIntegers(const QuantizedVectors& quantized, std::size_t first, std::size_t vectors,
                        const StoredMatrix& weight, std::size_t firstRow, std::size_t weightRows, std::size_t k, float* out,
                        std::size_t vectorStep, std::size_t weightStep) {
    thread_local std::vector<std::int32_t> products;
    const QuantizedRows& rows = *weight.elements.quantized;
    const std::size_t firstWeightRow = weight.elements.offset / k + firstRow;
    const std::int8_t* values = rows.values + firstWeightRow * k;
    // Each vector's high digits' products, then its low digits', in one GEMM of twice the vectors.
    products.resize(2 * vectors * weightRows);
    keepLibrarySerialOnThisThread();
    const auto dim = [](std::size_t value) { return static_cast<dnnl_dim_t>(value); };
    const std::int32_t noOffset = 0;
    const dnnl_status_t status =
        dnnl_gemm_u8s8s32('N', 'T', 'F', dim(2 * vectors), dim(weightRows), dim(k), 1.0f, quantized.digits.data() + 2 * first * k,
                          dim(k), 0, values, dim(k), 0, 0.0f, products.data(), dim(weightRows), &noOffset);
    if (status != dnnl_success) failedProduct(vectors, k, weightRows, status);
    // With Σ qa·qw = 128 · Σ high·qw + Σ low·qw:
    // Σ (qa − za)(qw − zw) = Σ qa·qw − za·Σ qw − zw·Σ qa + k·za·zw, per weight row and vector.
    for (std::size_t v = 0; v < vectors; ++v) {
        const std::int64_t zero = quantized.zeros[first + v], sum = quantized.sums[first + v];
        const double scale = quantized.scales[first + v];
        const std::int32_t* high = products.data() + 2 * v * weightRows;
        const std::int32_t* low = high + weightRows;
        for (std::size_t w = 0; w < weightRows; ++w) {
            const std::size_t index = firstWeightRow + w;
            const auto weightZero = static_cast<std::int64_t>(rows.zeros[index]);  // a whole number (CompressionKernels)
            const std::int64_t total = (std::int64_t(high[w]) << kDigitBits) + low[w] - zero * rows.sums[index] -
                                       weightZero * sum + std::int64_t(k) * zero * weightZero;
            out[v * vectorStep + w * weightStep] += static_cast<float>(scale * double(rows.scales[index]) * double(total));
        }
    }
}

// A product's integer form: its quantized weight, which operand that is, and its activations
// quantized (once for the whole product, or by each tile for a batch's).
struct IntegerProduct {
    bool weightOnTheLeft;       // a is the weight, its stored rows op(a)'s rows; else b, transposed
    ActivationLayout layout;    // of op(b)'s columns with the weight on the left, else of op(a)'s rows
    const QuantizedVectors* quantized = nullptr;  // all the product's vectors, when quantized already
};

// The integer form of op(a) · op(b) when one operand is a quantized weight whose stored rows are
// the result's rows or columns and the other is floats.
std::optional<IntegerProduct> integerProduct(const StoredMatrix& a, const StoredMatrix& b, std::size_t k) {
    if (b.transposed && a.elements.floats && runsOnIntegers(b, k))
        return IntegerProduct{false, {a.elements.floats, a.transposed ? 1 : a.leading, a.transposed ? a.leading : 1}};
    if (!a.transposed && b.elements.floats && runsOnIntegers(a, k))
        return IntegerProduct{true, {b.elements.floats, b.transposed ? b.leading : 1, b.transposed ? 1 : b.leading}};
    return std::nullopt;
}

// The tile's product on integers; false when its activations do not quantize. The tile holds its
// bias or zeros already.
bool multiplyTileOnIntegers(const IntegerProduct& product, const StoredMatrix& a, const StoredMatrix& b, float* out,
                            std::size_t strideC, std::size_t k, std::size_t row, std::size_t height, std::size_t column,
                            std::size_t width) {
    thread_local QuantizedVectors own;
    const std::size_t first = product.weightOnTheLeft ? column : row, vectors = product.weightOnTheLeft ? width : height;
    const QuantizedVectors* quantized = product.quantized;
    std::size_t at = first;
    if (!quantized) {
        own.resize(vectors, k);
        if (!quantizeVectors(product.layout, first, vectors, k, own, 0)) return false;
        quantized = &own, at = 0;
    }
    if (product.weightOnTheLeft) multiplyOnIntegers(*quantized, at, vectors, a, row, height, k, out, 1, strideC);
    else multiplyOnIntegers(*quantized, at, vectors, b, column, width, k, out, strideC, 1);
    return true;
}

// A single product's activation vectors quantized once, chunk by chunk, by the first tasks of
// its region (about kQuantizedPerChunk elements a chunk); its tiles wait for the chunks of their
// own vectors, or for every chunk (ChunkBarrier).
class VectorChunks {
public:
    VectorChunks(std::size_t vectors, std::size_t k) : vectors_(vectors), ended_(vectors, kQuantizedPerChunk / std::max<std::size_t>(k, 1)) {}

    std::size_t tasks() const { return ended_.chunks(); }

    // quantize(first, count) over chunk `chunk`'s vectors, then the chunk's end.
    template <typename Quantize> void run(std::size_t chunk, Quantize&& quantize) noexcept {
        const std::size_t begin = chunk * ended_.perChunk();
        quantize(begin, std::min(ended_.perChunk(), vectors_ - begin));
        ended_.arrive(chunk);
    }

    void await(std::size_t first, std::size_t count) const noexcept { ended_.await(first, count); }
    void await() const noexcept { ended_.await(); }

private:
    std::size_t vectors_;
    ChunkBarrier ended_;
};

// ---- products of half-precision and quantized weights on their packed panels

// A product's form on packed panels: the weight's panels, half-precision or quantized (neither
// when the product has no such form), and where its stored rows start in them.
struct PanelProduct {
    const HalfPanels* halves = nullptr;
    const QuantizedPanels* quantized = nullptr;
    PanelActivations activations{};
    std::size_t firstRow = 0;
    // The activations quantized for quantized panels, once for the whole product; without them
    // each tile quantizes its own.
    const QuantizedActivations* quantizedActivations = nullptr;

    bool runs() const { return halves || quantized; }
};

// The panel form of a product of `activations` by a half-precision or quantized weight whose
// stored rows (k long, from its element `offset` on) are the product's weight rows. Packs the
// weight when this is its first product.
PanelProduct weightPanelProduct(const MatrixElements& weight, std::size_t k, const PanelActivations& activations) {
    if (k == 0 || weight.offset % k != 0) return {};
    if (weight.quantizedPanels) {
        const QuantizedPanels* panels = weight.quantizedPanels->panels(k);
        return panels ? PanelProduct{nullptr, panels, activations, weight.offset / k} : PanelProduct{};
    }
    const HalfPanels* panels = weight.panels ? weight.panels->panels(k) : nullptr;
    return panels ? PanelProduct{panels, nullptr, activations, weight.offset / k} : PanelProduct{};
}

// The panel form of op(a) · op(b) when a is floats of consecutive rows and b a weight with
// panels, transposed, whose stored rows are the result's columns (a linear's product).
PanelProduct panelProduct(const StoredMatrix& a, const StoredMatrix& b, std::size_t k) {
    if (!a.elements.floats || a.transposed || !b.transposed || b.leading != k) return {};
    return weightPanelProduct(b.elements, k, {a.elements.floats, a.leading});
}

// The tile's product on panels, started and written as `results` says (by default added to what
// the tile holds).
void multiplyTileOnPanels(const PanelProduct& product, float* out, std::size_t strideC, std::size_t row,
                          std::size_t height, std::size_t column, std::size_t width, const PanelResults& results = {}) {
    const PanelActivations rows{product.activations.base + row * product.activations.stride, product.activations.stride};
    if (!product.quantized)
        return multiplyHalfPanels(*product.halves, product.firstRow + column, width, rows, height, out, strideC, results);
    const QuantizedActivations* quantized = product.quantizedActivations;
    std::size_t first = row;
    if (!quantized) {
        thread_local QuantizedActivations own;
        own.resize(height, product.quantized->depth(), product.quantized->activationBits());
        own.quantize(rows, height, 0);
        quantized = &own, first = 0;
    }
    multiplyQuantizedPanels(*product.quantized, product.firstRow + column, width, *quantized, first, rows, height, out, strideC,
                            results);
}

// Row `row` of a norm's activations, k values, into `out`.
void normalizeActivationRow(const ActivationNorm& norm, std::size_t row, std::size_t k, float* out) {
    if (norm.roundToHalf) normalizeRowToHalf(norm.input + row * k, out, k, norm.epsilon, norm.gamma, norm.beta);
    else normalizeRow(norm.input + row * k, out, k, norm.epsilon, norm.gamma, norm.beta);
}

// The first phase of a single product on quantized panels (VectorChunks). With a norm, each
// vector is made from its input row in a buffer of the task's and quantized from there, and
// written to the activations only when it does not quantize (the tiles then read it as floats).
class PanelQuantizingPhase {
public:
    PanelQuantizingPhase(const PanelActivations& activations, std::size_t vectors, std::size_t k, ActivationBits bits,
                         QuantizedActivations& out, const ActivationNorm* norm = nullptr)
        : activations_(activations), out_(out), chunks_(vectors, k), norm_(norm) {
        out.resize(vectors, k, bits);
    }

    std::size_t tasks() const { return chunks_.tasks(); }

    void quantize(std::size_t chunk) noexcept {
        chunks_.run(chunk, [this](std::size_t begin, std::size_t count) {
            if (!norm_) return out_.quantize({activations_.base + begin * activations_.stride, activations_.stride}, count, begin);
            const std::size_t k = out_.depth();
            thread_local std::vector<float> row;
            row.resize(std::max(row.size(), k));
            for (std::size_t v = begin; v < begin + count; ++v) {
                normalizeActivationRow(*norm_, v, k, row.data());
                out_.quantize({row.data(), k}, 1, v);
                if (std::isnan(out_.scale(v))) std::copy_n(row.data(), k, norm_->rows + v * activations_.stride);
            }
        });
    }

    // After the chunks of vectors [first, first + count) have ended: the vectors.
    const QuantizedActivations* awaitVectors(std::size_t first, std::size_t count) const {
        chunks_.await(first, count);
        return &out_;
    }

private:
    PanelActivations activations_;
    QuantizedActivations& out_;
    VectorChunks chunks_;
    const ActivationNorm* norm_;
};

// c[row.., column..] of one tile: op(a) rows [row, row + height) times op(b) columns [column,
// column + width), plus the bias of those columns or rows when there is one.
// A product on quantized panels reads `quantizedActivations` when they are given.
void multiplyTile(const StoredMatrix& a, const StoredMatrix& b, const std::optional<IntegerProduct>& integers, float* c,
                  std::size_t strideC, std::size_t k, const ProductEpilogue& epilogue, std::size_t row, std::size_t height,
                  std::size_t column, std::size_t width, const QuantizedActivations* quantizedActivations) {
    float* out = c + row * strideC + column;
    PanelProduct panels = integers ? PanelProduct{} : panelProduct(a, b, k);
    panels.quantizedActivations = quantizedActivations;
    // On panels a bias of the columns (or zero) is what the kernel adds its sums to, and the
    // results are rounded as it writes them.
    if (k != 0 && panels.runs() && !epilogue.rows)
        return multiplyTileOnPanels(panels, out, strideC, row, height, column, width,
                                    {.startsFromOut = false, .startRow = epilogue.columns ? epilogue.columns + column : nullptr,
                                     .roundToHalf = epilogue.roundToHalf});
    // Elsewhere the bias is written first and the product added to it, while the tile is in cache.
    const bool biased = epilogue.columns || epilogue.rows;
    for (std::size_t r = 0; r < height; ++r)
        if (epilogue.columns) std::copy_n(epilogue.columns + column, width, out + r * strideC);
        else if (epilogue.rows) std::fill_n(out + r * strideC, width, epilogue.rows[row + r]);
        else if (k == 0 || integers || panels.runs()) std::fill_n(out + r * strideC, width, 0.0f);
    if (k == 0) return;  // zeros and biases of fp16 values are rounded by the caller
    if (panels.runs())
        return multiplyTileOnPanels(panels, out, strideC, row, height, column, width, {.roundToHalf = epilogue.roundToHalf});
    if (!integers || !multiplyTileOnIntegers(*integers, a, b, out, strideC, k, row, height, column, width)) {
        thread_local std::vector<float> scratchA, scratchB;
        // In storage, op(a)'s rows are a's rows, or a's columns when a is transposed; likewise for b.
        const Block blockA = a.transposed ? blockOf(a, 0, k, row, height, scratchA) : blockOf(a, row, height, 0, k, scratchA);
        const Block blockB = b.transposed ? blockOf(b, column, width, 0, k, scratchB) : blockOf(b, 0, k, column, width, scratchB);
        keepLibrarySerialOnThisThread();
        const auto dim = [](std::size_t value) { return static_cast<dnnl_dim_t>(value); };
        const dnnl_status_t status =
            dnnl_sgemm(a.transposed != blockA.transposed ? 'T' : 'N', b.transposed != blockB.transposed ? 'T' : 'N',
                       dim(height), dim(width), dim(k), 1.0f,
                       blockA.data, dim(blockA.leading), blockB.data, dim(blockB.leading),
                       biased || integers.has_value() ? 1.0f : 0.0f,
                       out, dim(strideC));
        if (status != dnnl_success) failedProduct(height, k, width, status);
    }
    if (epilogue.roundToHalf)
        for (std::size_t r = 0; r < height; ++r) accelerate::roundToHalfPrecision({out + r * strideC, width});
}

// One product of a batch: its operands and where its result goes.
struct BatchedProduct {
    StoredMatrix a, b;
    float* c;
};

// A batch's strips on float panels (attention's products, one a head): the 512-bit kernel's
// four panels together, each product's columns cut in strips this wide (the last what is left).
// In strips of 32 (two panels, where the batch was cut for more tiles so) the kernel loaded two
// panels and six activations for every twelve multiply-adds where four give it twenty-four.
constexpr std::size_t kFloatBatchStripColumns = 4 * kRowsPerPanel;
// The most rows of a band of such a strip: a thread goes through its strips band by band, each
// strip's panels packed once for all its bands (packedFloatStrip) or read in place, and a thread
// that ran out takes a band of another's, so the batch ends at most a band's time (a few
// microseconds) after its first thread is done, where with bands of a window's whole height it
// was a whole strip's. Whole groups of the kernel's (kPanelGroupVectors) where the rows allow.
constexpr std::size_t kFloatBatchBandRows = 48;

// The grid of a batch of `count` products on float panels: strips of kFloatBatchStripColumns
// by bands of about kFloatBatchBandRows rows, evened out and rounded up to whole groups of the
// kernel's. A single product's: tiles as tall as the product where its columns make enough of
// them (each tile packs its columns once for all its rows), at most 64 columns wide (a tile's
// panels stay in the first- and second-level caches, and the buffer it packs them in small) and
// down to 16 for more tiles, the rows cut only then. Over the batch's rows, as tileGrid's.
TileGrid floatPanelGrid(std::size_t count, std::size_t m, std::size_t k, std::size_t n) {
    const std::size_t work = count * m * k * n;
    if (work < kInlineWork) return {m * count, 1, n, 1};
    if (count > 1) {
        const std::size_t even = ceilingDivision(m, ceilingDivision(m, kFloatBatchBandRows));
        const std::size_t rowBlock = std::min(m, ceilingDivision(even, kPanelGroupVectors) * kPanelGroupVectors);
        return {rowBlock, count * ceilingDivision(m, rowBlock), kFloatBatchStripColumns, ceilingDivision(n, kFloatBatchStripColumns)};
    }
    const std::size_t wanted = std::clamp<std::size_t>(work / kMinimumTileWork, 2, kTargetTiles / 2);
    std::size_t columnBlock = 64;
    while (columnBlock > kRowsPerPanel && ceilingDivision(n, columnBlock) < wanted) columnBlock /= 2;
    const std::size_t strips = ceilingDivision(n, columnBlock);
    const std::size_t bands = std::min(ceilingDivision(wanted, strips), ceilingDivision(m, kRowGranule));
    const std::size_t rowBlock = ceilingDivision(ceilingDivision(m, bands), kRowGranule) * kRowGranule;
    return {rowBlock, ceilingDivision(m, rowBlock), columnBlock, ceilingDivision(n, columnBlock)};
}

// Whether a product of float operands can pack its right operand (floats or halves) tile by tile
// for the panel kernel (FloatPanels.hpp): its left one's rows lie in place, and it has rows
// enough for the packing to be small beside the tile's products.
bool packsFloatPanels(const BatchedProduct& first, std::size_t m, std::size_t k, const ProductEpilogue& epilogue) {
    return k > 0 && m >= kRowGranule && first.a.elements.floats && !first.a.transposed &&
           (first.b.elements.floats || first.b.elements.halves) && !epilogue.rows && halfPanelKernelRuns();
}

// The float panels a thread packed last: a strip of one product of one run of products on
// float panels (its `region`, never 0), which the thread's next bands of the same strip read
// again. The panels start on a cache line, so that no panel row's load straddles two.
struct PackedFloatStrip {
    std::uint64_t region = 0;
    std::size_t product = 0, column = 0, width = 0;
    std::vector<float> storage;
    float* panels = nullptr;
};

// A number of its own for each run of products on float panels.
std::uint64_t newFloatPanelRegion() {
    static std::atomic<std::uint64_t> regions{0};
    return regions.fetch_add(1, std::memory_order_relaxed) + 1;
}

// op(b)'s columns [column, column + width) of product `product` of `region` packed, by this
// thread now unless it packed them last.
const float* packedFloatStrip(const BatchedProduct& p, std::size_t k, std::size_t column, std::size_t width,
                              std::uint64_t region, std::size_t product) {
    thread_local PackedFloatStrip last;
    if (last.region == region && last.product == product && last.column == column && last.width == width) return last.panels;
    constexpr std::size_t kLineFloats = 64 / sizeof(float);
    const std::size_t elements = floatPanelElements(k, width) + kLineFloats;
    if (last.storage.size() < elements) last.storage.resize(elements);
    const auto address = reinterpret_cast<std::uintptr_t>(last.storage.data());
    last.panels = last.storage.data() + (kLineFloats - address / sizeof(float) % kLineFloats) % kLineFloats;
    packFloatPanels({p.b.elements.floats, p.b.elements.halves, p.b.leading, p.b.transposed}, k, column, width, last.panels);
    last.region = region, last.product = product, last.column = column, last.width = width;
    return last.panels;
}

// Each depth's offset in a float operand's stored rows `leading` apart, for its columns read in
// place (FloatWindows), made again only when k or the rows' distance change.
const std::size_t* depthOffsets(std::size_t k, std::size_t leading) {
    thread_local std::vector<std::size_t> offsets;
    thread_local std::size_t madeFor = 0;
    if (offsets.size() != k || madeFor != leading) {
        offsets.resize(k);
        for (std::size_t p = 0; p < k; ++p) offsets[p] = p * leading;
        madeFor = leading;
    }
    return offsets.data();
}

// c[row.., column..] of one tile of such a product (product `product` of a run on float
// panels, `region`): a's rows read where they lie, started from the bias of those columns (or
// zero) and rounded as the epilogue says. op(b)'s columns of the tile are read in place when
// `inPlace` allows it where they are float rows of op(b) (untransposed) and the road reads them
// so, but for a last panel only partly inside the tile, which is packed; else packed
// (packedFloatStrip). The same bits either way. (Read in place, attention's weighted values took
// 15-17 µs less of an eight-thread layer; a single product's operand is packed as it was: read
// cold from memory in place, a head's position scores took half as long again as packed.)
void multiplyTileOnFloatPanels(const BatchedProduct& p, std::size_t strideC, std::size_t k, const ProductEpilogue& epilogue,
                               std::size_t row, std::size_t height, std::size_t column, std::size_t width, std::uint64_t region,
                               std::size_t product, bool inPlace) {
    const PanelActivations rows{p.a.elements.floats + row * p.a.leading, p.a.leading};
    float* const out = p.c + row * strideC + column;
    const auto results = [&](std::size_t from) {
        return PanelResults{.startsFromOut = false, .startRow = epilogue.columns ? epilogue.columns + column + from : nullptr,
                            .roundToHalf = epilogue.roundToHalf};
    };
    std::size_t read = 0;  // columns read in place
    if (inPlace && p.b.elements.floats && !p.b.transposed && floatWindowsReadInPlace()) {
        read = width / kRowsPerPanel * kRowsPerPanel;
        if (read > 0)
            multiplyFloatWindows({p.b.elements.floats + column, depthOffsets(k, p.b.leading)}, k, read, rows, height, out, strideC,
                                 results(0));
        if (read == width) return;
    }
    const float* panels = packedFloatStrip(p, k, column + read, width - read, region, product);
    multiplyFloatPanels(panels, k, width - read, rows, height, out + read, strideC, results(read));
}

// The first phase of a single product on integers (VectorChunks): its tiles then read the
// vectors, or floats where a value did not quantize.
class QuantizingPhase {
public:
    QuantizingPhase(const IntegerProduct& product, std::size_t vectors, std::size_t k, QuantizedVectors& out)
        : product_(product), k_(k), out_(out), chunks_(vectors, k) {
        out.resize(vectors, k);
    }

    std::size_t tasks() const { return chunks_.tasks(); }

    void quantize(std::size_t chunk) noexcept {
        chunks_.run(chunk, [this](std::size_t begin, std::size_t count) {
            if (!quantizeVectors(product_.layout, begin, count, k_, out_, begin)) finite_ = false;
        });
    }

    // After every chunk has ended: the vectors, or nullptr when a value did not quantize.
    const QuantizedVectors* awaitVectors() {
        chunks_.await();
        return finite_.load() ? &out_ : nullptr;
    }

private:
    const IntegerProduct& product_;
    std::size_t k_;
    QuantizedVectors& out_;
    VectorChunks chunks_;
    std::atomic<bool> finite_{true};
};

// The products of a batch, all m×k by k×n with results `strideC` apart per row, in one parallel
// region: every tile of every product is a task of its own. A single product on integers
// quantizes its activations once, in the same region before its tiles (QuantizingPhase); a
// batch's tiles each quantize their own. Activations that do not quantize leave the product to
// floats. With `packRightPerTile` (a matmul's: its right operand computed by the program, or a
// constant read as stored, without panels kept), float operands run on float panels their tiles
// pack where they can (packsFloatPanels).
// A `norm` (of a single product on quantized panels only) makes the activations as they are quantized.
void multiplyTiled(std::size_t count, const std::function<BatchedProduct(std::size_t)>& product, std::size_t strideC,
                   std::size_t m, std::size_t k, std::size_t n, const ProductEpilogue& epilogue = {}, bool packRightPerTile = false,
                   const ActivationNorm* norm = nullptr) {
    if (count == 0 || m == 0 || n == 0) return;
    const BatchedProduct first = product(0);
    // A weight's first product on panels packs it here, on the caller, before the tiles read it;
    // a quantized weight without them runs on integers.
    const PanelProduct firstPanels = panelProduct(first.a, first.b, k);
    const bool onPanels = firstPanels.runs();
    const bool onFloatPanels = packRightPerTile && !onPanels && packsFloatPanels(first, m, k, epilogue);
    const OperandCosts costs =
        firstPanels.halves ? kHalfPanelReads : packedCosts(!first.a.elements.floats, !first.b.elements.floats);
    const TileGrid tiles = onFloatPanels ? floatPanelGrid(count, m, k, n) : tileGrid(m * count, k, n, costs);
    // A single product on a weight's panels, on several threads, is shared by place (below).
    const bool sharedByPlace = onPanels && count == 1 && foundation::ComputePool::shared().concurrency() > 1;
    const bool aloneOnHalves = firstPanels.halves && count == 1 && foundation::ComputePool::shared().concurrency() == 1;
    const TileGrid grid = sharedByPlace ? withSharedBands(firstPanels.quantized ? inWideStrips(tiles, n) : tiles, m)
                          : aloneOnHalves ? inWholeHeightStrips(tiles, m, n)
                                          : tiles;
    const std::optional<IntegerProduct> integers = k > 0 && !onPanels ? integerProduct(first.a, first.b, k) : std::nullopt;
    // The product's own while it runs (their large arrays from the recycler, which serves the next
    // product with them), not each calling thread's for good at the most it ever needed.
    QuantizedVectors callersVectors;
    QuantizedActivations callersActivations;
    std::optional<QuantizingPhase> quantizing;
    std::optional<PanelQuantizingPhase> panelQuantizing;
    if (integers && count == 1) quantizing.emplace(*integers, integers->weightOnTheLeft ? n : m, k, callersVectors);
    if (firstPanels.quantized && count == 1)
        panelQuantizing.emplace(firstPanels.activations, m, k, firstPanels.quantized->activationBits(), callersActivations, norm);
    const std::size_t quantizingTasks = quantizing ? quantizing->tasks() : panelQuantizing ? panelQuantizing->tasks() : 0;
    // Tiles over the batch: the grid's bands cut each product's rows, evened out (bands shared by
    // place are cut as withSharedBands says).
    const bool floatBatch = onFloatPanels && count > 1;
    const std::size_t rowTiles = ceilingDivision(m, std::min(grid.rowBlock, m));
    const std::size_t rowBlock = sharedByPlace || floatBatch ? std::min(grid.rowBlock, m) : ceilingDivision(m, rowTiles);
    const std::uint64_t floatRegion = onFloatPanels ? newFloatPanelRegion() : 0;
    const std::size_t tilesPerProduct = rowTiles * grid.columnTiles;
    const auto multiplyTask = [&](std::size_t task) {
        const std::size_t index = task / tilesPerProduct, tile = task % tilesPerProduct;
        const BatchedProduct p = index == 0 ? first : product(index);
        const std::size_t row = tile / grid.columnTiles * rowBlock, column = tile % grid.columnTiles * grid.columnBlock;
        std::optional<IntegerProduct> own;
        if (quantizing) {
            own = integers;
            if (!(own->quantized = quantizing->awaitVectors())) own.reset();
        } else if (integers) {
            own = index == 0 ? integers : integerProduct(p.a, p.b, k);
        }
        const std::size_t height = std::min(rowBlock, m - row), width = std::min(grid.columnBlock, n - column);
        if (onFloatPanels) multiplyTileOnFloatPanels(p, strideC, k, epilogue, row, height, column, width, floatRegion, index, floatBatch);
        else
            multiplyTile(p.a, p.b, own, p.c, strideC, k, epilogue, row, height, column, width,
                         panelQuantizing ? panelQuantizing->awaitVectors(row, height) : nullptr);
        finishTile(epilogue, p.c, strideC, row, height, column, width);
    };
    const auto run = [&](std::size_t begin, std::size_t end) {
        for (std::size_t task = begin; task < end; ++task)
            if (task >= quantizingTasks) multiplyTask(task - quantizingTasks);
            else if (quantizing) quantizing->quantize(task);
            else panelQuantizing->quantize(task);
    };
    const std::size_t tasks = quantizingTasks + count * tilesPerProduct;
    if (grid.count() == 1) return run(0, tasks);
    // A single product on a weight's panels, on several threads: each keeps to its share of the
    // weight's columns (ProductShares.hpp). One thread alone goes band by band as before, a band
    // of activations serving every strip while it is in cache. A batch on float panels
    // (attention's products, one a head) is shared out likewise, its products' strips one
    // product after another: a thread keeps to a run of them, so mostly to products of its own,
    // whose left operand then serves all their strips from its cache (with tiles claimed in turn,
    // several cores read each head's, and the batch took 23-35 % longer on eight threads). On
    // one thread too, a strip's bands come one after another, its panels packed once for them.
    if (sharedByPlace || floatBatch)
        return runShareByPlace(
            quantizingTasks, count * grid.columnTiles, rowTiles, [&](std::size_t task) { run(task, task + 1); },
            [&](std::size_t tile) {
                const std::size_t strip = tile / rowTiles, band = tile % rowTiles;
                multiplyTask(strip / grid.columnTiles * tilesPerProduct + band * grid.columnTiles + strip % grid.columnTiles);
            });
    parallelForLargeChunks(tasks, 1, run);
}

// ---- a weight on the left on its packed panels, the product computed as its transpose

// Vectors a writing task puts in place (and quantizes, for quantized panels): some microseconds
// of work, so that a window's vectors give every one of eight threads several tasks. At 32,768
// elements a task, the 188 vectors of 1024 of a 15 s window made six tasks for eight threads: two
// threads waited idle for them and every tile for the slowest, 190-220 µs·thread of the int8
// layer's two pointwise convolutions each (60-65 at 8,192: both products 10-13 µs shorter).
constexpr std::size_t kWrittenPerChunk = std::size_t(1) << 13;
// A tile's vectors multiplied and written back at a time: their block of results stays in cache.
constexpr std::size_t kWrittenBackVectors = 96;

}  // namespace

void normalizeActivationRows(const ActivationNorm& norm, std::size_t first, std::size_t count, std::size_t k, float* out) {
    for (std::size_t row = 0; row < count; ++row) normalizeActivationRow(norm, first + row, k, out + row * k);
}

void normalizeActivations(const ActivationNorm& norm, std::size_t m, std::size_t k) {
    parallelFor(m, std::max<std::size_t>(kSmallStepElementsPerTask / std::max<std::size_t>(k, 1), 1),
                [&](std::size_t begin, std::size_t end) { normalizeActivationRows(norm, begin, end - begin, k, norm.rows + begin * k); });
}

bool leftWeightRunsOnVectors(const MatrixElements& weight, std::size_t k) {
    return weightPanelProduct(weight, k, {}).runs();
}

void multiplyWeightByVectors(const MatrixElements& weight, std::size_t m, std::size_t k, std::size_t n,
                             const VectorWriter& write, float* vectors, float* c, std::size_t strideC,
                             const ProductEpilogue& epilogue, ResultLayout layout) {
    if (m == 0 || n == 0) return;
    // The vectors as the panels' activations, vector v from vectors[v · k] on; for quantized
    // panels, quantized by the task that writes them.
    PanelProduct panels = weightPanelProduct(weight, k, {vectors, k});
    QuantizedActivations quantized;  // the product's own while it runs, as multiplyTiled's
    if (panels.quantized) quantized.resize(n, k, panels.quantized->activationBits()), panels.quantizedActivations = &quantized;
    if (!panels.runs())
        throw MLModelError(MLModelError::Code::generic, "A product of " + std::to_string(m) + "×" + std::to_string(k) +
                                                            " has no packed weight to run on.");
    // The transposed product's grid: its rows are b's vectors, its columns the weight's rows
    // (of a gate, the pairs of rows of its halves: a tile multiplies both of each pair).
    const bool gated = epilogue.gate && layout == ResultLayout::byWeightRow;
    const std::size_t columns = gated ? m / 2 : m;
    const TileGrid tiles = tileGrid(n, k, columns, panels.halves ? kHalfPanelReads : packedCosts(false, true));
    const TileGrid grid = foundation::ComputePool::shared().concurrency() > 1
                              ? withSharedBands(panels.quantized ? inWideStrips(tiles, columns) : tiles, n)
                          : panels.halves ? inWholeHeightStrips(tiles, n, columns)
                                          : tiles;
    ChunkBarrier written(n, kWrittenPerChunk / std::max<std::size_t>(k, 1));
    const std::size_t perChunk = written.perChunk(), writingTasks = written.chunks();
    const auto writeVectors = [&](std::size_t chunk) noexcept {
        const std::size_t first = chunk * perChunk;
        const std::size_t count = std::min(perChunk, n - first);
        write(first, count, vectors + first * k);
        if (panels.quantized) quantized.quantize({vectors + first * k, k}, count, first);
        written.arrive(chunk);
    };
    const auto multiplyTile = [&](std::size_t tile) {
        // Tiles of one strip of the weight's rows come one after another, so that a strip read
        // from memory serves every band of vectors while it is in cache.
        const std::size_t row = tile % grid.rowTiles * grid.rowBlock, column = tile / grid.rowTiles * grid.columnBlock;
        const std::size_t height = std::min(grid.rowBlock, n - row), width = std::min(grid.columnBlock, columns - column);
        written.await(row, height);
        thread_local std::vector<float> block;
        const bool byVector = layout == ResultLayout::byVector;
        const std::size_t blockSize = std::min(height, kWrittenBackVectors) * width;
        if (!byVector) block.resize((gated ? 2 : 1) * blockSize);
        // The results of weight rows [first, first + width) for vectors [from, from + count), a
        // vector a row of `rows`, `rowStride` apart.
        const auto multiplyRows = [&](float* rows, std::size_t rowStride, std::size_t from, std::size_t count,
                                      std::size_t first) {
            for (std::size_t v = 0; v < count; ++v)
                if (epilogue.rows) std::copy_n(epilogue.rows + first, width, rows + v * rowStride);
                else std::fill_n(rows + v * rowStride, width, 0.0f);
            multiplyTileOnPanels(panels, rows, rowStride, from, count, first, width);
        };
        for (std::size_t done = 0; done < height; done += kWrittenBackVectors) {
            const std::size_t count = std::min(kWrittenBackVectors, height - done);
            // The kernel's results for these vectors, a vector a row: c's own rows by vector.
            float* const rows = byVector ? c + (row + done) * strideC + column : block.data();
            const std::size_t rowStride = byVector ? strideC : width;
            multiplyRows(rows, rowStride, row + done, count, column);
            if (gated) {
                // The second half's rows of the same columns beside them, then the gate, each
                // step's values rounded as its own step rounds them.
                float* const gates = block.data() + blockSize;
                multiplyRows(gates, width, row + done, count, columns + column);
                gateFloats(rows, gates, count * width, epilogue.roundToHalf);
                transposeFloats(block.data(), width, width, count, c + column * strideC + row + done, strideC);
                continue;
            }
            if (byVector) {
                for (std::size_t v = 0; (epilogue.roundToHalf || epilogue.finishesResults()) && v < count; ++v)
                    finishResults(epilogue, rows + v * rowStride, row + done + v, column, width, true);
                continue;
            }
            // Back into c's layout: weight row w's results for these vectors lie together there.
            float* const to = c + column * strideC + row + done;
            transposeFloats(block.data(), width, width, count, to, strideC);
            const FinishingSteps steps{.roundsGiven = true, .activation = epilogue.activation, .roundToHalf = epilogue.roundToHalf};
            for (std::size_t w = 0; (epilogue.roundToHalf || epilogue.activation) && w < width; ++w) finishFloats(steps, to + w * strideC, count);
        }
    };
    const auto run = [&](std::size_t begin, std::size_t end) {
        for (std::size_t task = begin; task < end; ++task)
            if (task < writingTasks) writeVectors(task);
            else multiplyTile(task - writingTasks);
    };
    const std::size_t tasks = writingTasks + grid.count();
    if (grid.count() == 1) return run(0, tasks);
    // Strips of the weight's rows (the transposed product's columns), each thread its own share.
    runShareByPlace(writingTasks, grid.columnTiles, grid.rowTiles, writeVectors, [&](std::size_t tile) { multiplyTile(tile); });
}

void finishProductResults(const ProductEpilogue& epilogue, float* results, std::size_t row, std::size_t column,
                          std::size_t count) {
    if (epilogue.finishesResults()) finishResults(epilogue, results, row, column, count);
}

MatrixElements matrixElements(const Tensor& tensor) {
    if (const accelerate::Float16* halves = tensor.halves()) return {halves, tensor.halfPanels()};
    if (const QuantizedRows* quantized = tensor.quantizedRows()) return {quantized, tensor.quantizedPanels()};
    if (const PalettizedRows* palettized = tensor.palettizedRows()) return palettized;
    return tensor.floats();
}

void multiplyMatrices(MatrixElements a, bool transposeA, MatrixElements b, bool transposeB, float* c, std::size_t m,
                      std::size_t k, std::size_t n, const ProductEpilogue& epilogue, const ActivationNorm* norm) {
    const StoredMatrix storedA{a, transposeA ? m : k, transposeA}, storedB{b, transposeB ? k : n, transposeB};
    // A norm is made as the activations are quantized where a single product on quantized panels
    // quantizes them (multiplyTiled's first phase), else whole before the product.
    if (norm && (k == 0 || m == 0 || n == 0 || !panelProduct(storedA, storedB, k).quantized)) {
        if (k > 0 && n > 0) normalizeActivations(*norm, m, k);
        norm = nullptr;
    }
    // Float operands on both sides (a float32 weight's linear, the windows of a float kernel's
    // convolution) run on the float panel kernel, each tile packing its columns of b, where its
    // rows are enough for that (packsFloatPanels): on a text encoder's [57, 768] by [768, 768]
    // products they take two thirds of sgemm's time.
    multiplyTiled(1, [&](std::size_t) { return BatchedProduct{storedA, storedB, c}; }, n, m, k, n, epilogue,
                  b.floats != nullptr, norm);
}

void multiplyStridedMatrices(const float* a, std::size_t strideA, const float* b, std::size_t strideB, float* c,
                             std::size_t strideC, std::size_t m, std::size_t k, std::size_t n) {
    const StoredMatrix storedA{a, strideA, false}, storedB{b, strideB, false};
    multiplyTiled(1, [&](std::size_t) { return BatchedProduct{storedA, storedB, c}; }, strideC, m, k, n);
}

bool rowsJoinProducts(std::span<const MatrixElements> weights, std::size_t k) {
    std::optional<ActivationBits> bits;
    for (const MatrixElements& weight : weights) {
        const PanelProduct panels = weightPanelProduct(weight, k, {});
        if (!panels.quantized || (bits && *bits != panels.quantized->activationBits())) return false;
        bits = panels.quantized->activationBits();
    }
    return !weights.empty();
}

void multiplyRowsByWeights(const float* a, std::size_t m, std::size_t k, std::span<const ProductOfSharedRows> products,
                           bool roundToHalf, const ActivationNorm* norm) {
    if (m == 0 || products.empty()) return;
    std::vector<MatrixElements> weights;
    for (const ProductOfSharedRows& product : products) weights.push_back(product.weight);
    if (!rowsJoinProducts(weights, k)) {
        if (norm && k > 0) normalizeActivations(*norm, m, k);
        for (const ProductOfSharedRows& product : products)
            multiplyMatrices(a, false, product.weight, true, product.c, m, k, product.n,
                             {.columns = product.bias, .roundToHalf = roundToHalf});
        return;
    }
    const PanelActivations activations{a, k};
    // Each product's strips of columns as its own grid cuts them; the bands of rows are the same
    // for all, of about kSharedBandRows rows when several threads share the tiles (a single
    // product's cut), and the strips of every product one after another.
    struct Strip {
        std::size_t product, column, width;
    };
    std::vector<PanelProduct> panels;
    std::vector<Strip> strips;
    const bool shared = foundation::ComputePool::shared().concurrency() > 1;
    std::size_t rowBlock = m;
    for (std::size_t i = 0; i < products.size(); ++i) {
        panels.push_back(weightPanelProduct(products[i].weight, k, activations));
        const TileGrid grid = tileGrid(m, k, products[i].n, packedCosts(false, true));
        const TileGrid tiles = shared ? inWideStrips(grid, products[i].n) : grid;
        rowBlock = std::min(rowBlock, shared ? withSharedBands(tiles, m).rowBlock : tiles.rowBlock);
        for (std::size_t column = 0; column < products[i].n; column += tiles.columnBlock)
            strips.push_back({i, column, std::min(tiles.columnBlock, products[i].n - column)});
    }
    QuantizedActivations quantized;  // the products' own while they run, as multiplyTiled's
    PanelQuantizingPhase quantizing(activations, m, k, panels.front().quantized->activationBits(), quantized, norm);
    const std::size_t bands = ceilingDivision(m, rowBlock);
    runShareByPlace(
        quantizing.tasks(), strips.size(), bands, [&](std::size_t chunk) { quantizing.quantize(chunk); },
        [&](std::size_t tile) {
            const Strip& strip = strips[tile / bands];
            const std::size_t row = tile % bands * rowBlock, height = std::min(rowBlock, m - row);
            PanelProduct product = panels[strip.product];
            product.quantizedActivations = quantizing.awaitVectors(row, height);
            const ProductOfSharedRows& of = products[strip.product];
            multiplyTileOnPanels(product, of.c + row * of.n + strip.column, of.n, row, height, strip.column, strip.width,
                                 {.startsFromOut = false, .startRow = of.bias ? of.bias + strip.column : nullptr,
                                  .roundToHalf = roundToHalf});
        });
}

namespace {

// A tensor of `shape` read in the axis order `order` (a transpose's perm; empty for its own): the
// shape it is read as, and each of those axes' strides in the tensor's elements.
PermutedAxes orderedAxes(const OpInputs& op, const Shape& shape, const std::vector<std::int64_t>& order) {
    if (order.empty()) return {shape, denseStridesOf(shape)};
    PermutedAxes axes = permutedAxes(op, shape, order);
    if (axes.strides.back() != 1) op.fail("a folded transpose must keep the last axis last.");
    return axes;
}

// The order that undoes the transpose by `order`.
std::vector<std::int64_t> inverseOrder(const OpInputs& op, const std::vector<std::int64_t>& order) {
    std::vector<std::int64_t> inverse(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) inverse[normalizedAxis(op, order[k], order.size())] = std::int64_t(k);
    return inverse;
}

// Where batch item `index` of the leading axes `batch` (counted in their own order) starts, those
// axes `strides` apart.
std::size_t batchOffset(std::size_t index, const Shape& batch, const std::vector<std::int64_t>& strides) {
    std::size_t offset = 0;
    for (std::size_t axis = batch.size(); axis-- > 0;) {
        const auto extent = static_cast<std::size_t>(batch[axis]);
        offset += index % extent * static_cast<std::size_t>(strides[axis]);
        index /= extent;
    }
    return offset;
}

}  // namespace

Tensor multiplyStacks(const OpInputs& op, const Tensor& x, bool transposeX, const Tensor& y, bool transposeY,
                      DType type, const StackOrders& orders) {
    if (x.rank() < 2 || y.rank() < 2) op.fail("needs matrices of rank 2 or more.");
    const PermutedAxes ax = orderedAxes(op, x.shape(), orders.x), ay = orderedAxes(op, y.shape(), orders.y);
    const Shape &xs = ax.shape, &ys = ay.shape;
    const auto m = static_cast<std::size_t>(transposeX ? xs[xs.size() - 1] : xs[xs.size() - 2]);
    const auto k = static_cast<std::size_t>(transposeX ? xs[xs.size() - 2] : xs[xs.size() - 1]);
    const auto ky = static_cast<std::size_t>(transposeY ? ys[ys.size() - 1] : ys[ys.size() - 2]);
    const auto n = static_cast<std::size_t>(transposeY ? ys[ys.size() - 2] : ys[ys.size() - 1]);
    if (k != ky) op.fail("x " + shapeText(xs) + " and y " + shapeText(ys) + " do not multiply.");
    const Shape batchX(xs.begin(), xs.end() - 2), batchY(ys.begin(), ys.end() - 2);
    const Shape batch = broadcastShapes(op, batchX, batchY);
    Shape shape = batch;
    shape.push_back(static_cast<std::int64_t>(m));
    shape.push_back(static_cast<std::int64_t>(n));
    // The result is stored in its transposed order; `written` is that storage read as the product.
    Shape stored = shape;
    if (!orders.result.empty()) {
        if (orders.result.size() != shape.size())
            op.fail("a folded transpose of the result must name each of its " + std::to_string(shape.size()) + " axes.");
        for (std::size_t axis = 0; axis < shape.size(); ++axis) stored[axis] = shape[normalizedAxis(op, orders.result[axis], shape.size())];
    }
    const PermutedAxes written =
        orders.result.empty() ? PermutedAxes{shape, denseStridesOf(shape)} : orderedAxes(op, stored, inverseOrder(op, orders.result));
    Tensor result = Tensor::uninitialized(type, stored);
    std::vector<std::size_t> offsetsX, offsetsY, offsetsC;
    const std::size_t batches = limitedElementCount(batch, 3 * sizeof(std::size_t));
    offsetsX.reserve(batches);
    offsetsY.reserve(batches);
    offsetsC.reserve(batches);
    forEachBroadcast(batch, batchX, batchY, [&](std::size_t item, std::size_t i, std::size_t j) {
        offsetsX.push_back(batchOffset(i, batchX, ax.strides));
        offsetsY.push_back(batchOffset(j, batchY, ay.strides));
        offsetsC.push_back(batchOffset(item, batch, written.strides));
    });
    const MatrixElements px = matrixElements(x), py = matrixElements(y);
    const auto leading = [](const PermutedAxes& axes) { return static_cast<std::size_t>(axes.strides[axes.strides.size() - 2]); };
    const std::size_t leadingX = leading(ax), leadingY = leading(ay), strideC = leading(written);
    float* out = result.mutableFloats();
    multiplyTiled(offsetsX.size(), [&](std::size_t b) {
        return BatchedProduct{{px.from(offsetsX[b]), leadingX, transposeX}, {py.from(offsetsY[b]), leadingY, transposeY},
                              out + offsetsC[b]};
    }, strideC, m, k, n, {.roundToHalf = type == DType::float16 && k > 0}, true);
    if (type == DType::float16 && k > 0) result.markRoundedToHalf();
    return result;
}

}  // namespace coreml::mlprogram
