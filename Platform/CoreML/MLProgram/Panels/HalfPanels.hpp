#pragma once
// Half-precision weights packed once into the layout of a product kernel of our own, and that
// kernel, for processors with AVX2, FMA and F16C.
//
// A weight whose stored rows are a product's result columns (linear's weight, read transposed on
// the right of activations of consecutive elements) is packed the first time a product reads it
// into panels of 16 stored rows, depth-major (PanelPacking.hpp): the 16 rows' elements at depth p lie together, still in
// half precision (the packed form is as large as the stored one). The kernel is register-blocked: 6 activation
// vectors by one panel, 12 accumulators of 8 floats, the panel's halves widened in registers
// (vcvtph2ps) as they are read, the depth cut in blocks of 1024, the activations read where they
// lie, 6 rows at a time (a last group of fewer multiplied at its own size); a tile's first group,
// which reads its panels from memory, prefetches them ahead of its reading (PanelKernel.hpp). A weight on the left
// of a product (a convolution's kernel) is packed the same way and runs on the same kernel with
// the product turned round: its activations are first written as rows of consecutive elements
// and the results written back transposed (MatrixProduct's multiplyWeightByVectors); read in
// place, strided, they made the kernel slower than oneDNN's sgemm. Each result is summed over the
// depth in the same order whatever the tiling or the core count: block by block from depth 0
// on, each block's products fused-multiply-added in order, then added to the result.
#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelPacking.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace coreml::mlprogram {

// Whether this processor runs the kernel (AVX2, FMA and F16C); without them products widen
// half-precision weights tile by tile as before.
bool halfPanelKernelRuns();

// A weight's stored rows (`rows` of `depth` elements) in panels of kRowsPerPanel rows, the last
// panel padded with zeros.
class HalfPanels {
public:
    static constexpr std::size_t kRowsPerPanel = mlprogram::kRowsPerPanel;

    HalfPanels(const accelerate::Float16* rows, std::size_t rowCount, std::size_t depth);

    std::size_t rows() const noexcept { return rows_; }
    std::size_t depth() const noexcept { return depth_; }
    // Panel `index`: element p of its row r at [p · kRowsPerPanel + r].
    const std::uint16_t* panel(std::size_t index) const noexcept {
        return static_cast<const std::uint16_t*>(storage_.get()) + index * kRowsPerPanel * depth_;
    }

    // Stored rows [firstRow, firstRow + rowCount), their elements [firstElement, firstElement +
    // count), widened to floats element by element: element e of row r at out[(e − firstElement)
    // · rowCount + r − firstRow], the rows' block transposed. What a product that does not run on
    // the panel kernel reads once a weight is packed: its stored halves may be gone (a mapped
    // file's pages handed back), and reading them would bring them back beside the panels.
    void widenTransposed(std::size_t firstRow, std::size_t rowCount, std::size_t firstElement, std::size_t count,
                         float* out) const;

    // How many weights have been packed in this process (tests check that a weight is packed once).
    static std::size_t packedSoFar() noexcept;

private:
    std::size_t rows_, depth_;
    std::shared_ptr<const void> storage_;  // the panels' block (PanelPacking.hpp)
};

// A half-precision tensor's panels, packed on the first request and kept with the tensor's
// storage after (every copy and reshape of the tensor shares them). Halves mapped read-only from
// a file (`mappedFromFile`) have their whole pages handed back to the system once packed, so the
// weight stays resident once, as panels: a product that reads the weight later, on any road,
// reads the panels (`packed`), not the halves, which would come back from the file.
class LazyHalfPanels {
public:
    LazyHalfPanels(const accelerate::Float16* halves, std::size_t count, bool mappedFromFile = false)
        : halves_(halves), count_(count), mappedFromFile_(mappedFromFile) {}

    // The panels of the stored rows `depth` elements long, packed now when this is the first
    // request; nullptr when the kernel does not run here, or the weight was packed for another depth.
    const HalfPanels* panels(std::size_t depth) const;
    // The panels once some request has packed them, else nullptr; never packs.
    const HalfPanels* packed() const noexcept { return panels_.packed(); }

private:
    const accelerate::Float16* halves_;
    std::size_t count_;
    bool mappedFromFile_;
    PanelsPackedOnce<HalfPanels> panels_;
};

// A product's activation vectors: vector v's elements from base[v · stride] on, consecutive.
struct PanelActivations {
    const float* base;
    std::size_t stride;
};

// What a panel product's sums are added to, and how its results are written: to what `out` holds
// already, or (`startsFromOut` false; `out` is then only written) to startRow[w], the same for
// every vector (a linear's bias), or to zero without a startRow; rounded to half precision as
// they are written the last time with `roundToHalf`.
struct PanelResults {
    bool startsFromOut = true;
    const float* startRow = nullptr;
    bool roundToHalf = false;

    // The value weight row w (of the product's) starts from, where out does not hold it.
    float start(std::size_t w) const { return startRow ? startRow[w] : 0.0f; }
};

// out[v · outStride + w] += Σ_i activation(v, i) · weight(firstRow + w, i) for every vector
// v < vectors and weight row w < weightRows, the sum over the weight's whole depth (a linear's
// product: the weight transposed on the right), started and written as `results` says. Only
// where halfPanelKernelRuns().
void multiplyHalfPanels(const HalfPanels& weight, std::size_t firstRow, std::size_t weightRows,
                        const PanelActivations& activations, std::size_t vectors, float* out, std::size_t outStride,
                        const PanelResults& results = {});

}  // namespace coreml::mlprogram
