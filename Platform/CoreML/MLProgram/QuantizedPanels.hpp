#pragma once
// 8-bit quantized weights (QuantizedRows) packed once into the panel layout (PanelPacking.hpp),
// still a byte an element, and a float product kernel on them for processors with AVX2, FMA and
// F16C (halfPanelKernelRuns()).
//
// The kernel is HalfPanels' in shape: 6 activation vectors by one panel of 16 weight rows, 12
// accumulators of 8 floats (a last group of fewer vectors multiplied at its own size), the depth
// cut in blocks of 1024, the activations read as floats where they lie (never quantized). Each panel byte is widened in
// registers (vpmovsxbd, vcvtdq2ps) as it is read, so the accumulators sum a·q over the stored
// integers; a row's scale s and zero point z are applied once per result, through the vector's
// own sum: s · (Σ a·q − z · Σ a), 16 results at a time where a panel lies wholly inside the
// product's rows. A tile's first group, which reads its panels from memory, prefetches them
// ahead of its reading (PanelKernel.hpp). Each result is summed in the same order whatever the tiling
// or the core count: its a·q block by block from depth 0 on, each block's products
// fused-multiply-added in order and added to the running sum. The weight's float16 rounding of
// its dequantized values (QuantizedRows::halfPrecision) is not reproduced: the product is the
// exact values' one, within float rounding.
#include "Platform/CoreML/MLProgram/CompactWeights.hpp"
#include "Platform/CoreML/MLProgram/HalfPanels.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace coreml::mlprogram {

// A quantized weight's stored rows in panels of kRowsPerPanel rows, with their scales and zero
// points (zeros past the weight's rows).
class QuantizedPanels {
public:
    explicit QuantizedPanels(const QuantizedRows& rows);

    std::size_t rows() const noexcept { return rows_; }
    std::size_t depth() const noexcept { return depth_; }
    // Panel `index`: element p of its row r at [p · kRowsPerPanel + r].
    const std::int8_t* panel(std::size_t index) const noexcept {
        return static_cast<const std::int8_t*>(storage_.get()) + index * kRowsPerPanel * depth_;
    }
    const float* scales() const noexcept { return scales_.get(); }
    const float* zeros() const noexcept { return zeros_.get(); }
    // Whether any row's zero point is not 0 (the activations' sums are needed then).
    bool hasZeros() const noexcept { return hasZeros_; }

    // How many weights have been packed in this process (tests check that a weight is packed once).
    static std::size_t packedSoFar() noexcept;

private:
    std::size_t rows_, depth_;
    std::shared_ptr<const void> storage_;  // the panels' block (PanelPacking.hpp)
    std::unique_ptr<float[]> scales_, zeros_;
    bool hasZeros_ = false;
};

// A quantized tensor's panels, packed on the first request and kept with the tensor's storage
// after (every copy and reshape of the tensor shares them). Integers mapped read-only from a file
// (QuantizedRows::mappedFromFile) have their whole pages handed back to the system once packed.
class LazyQuantizedPanels {
public:
    explicit LazyQuantizedPanels(const QuantizedRows& rows) : rows_(rows) {}

    // The panels, packed now when this is the first request; nullptr when the kernel does not
    // run here, `depth` is not the length of the weight's quantized rows (their scales would
    // not be the product's) or it is shallower than kSmallestQuantizedDepth.
    const QuantizedPanels* panels(std::size_t depth) const;
    // The panels once some request has packed them, else nullptr; never packs. A product that
    // could read the weight either way takes the panels then: its file's pages were handed back.
    const QuantizedPanels* packed() const noexcept { return panels_.packed(); }

private:
    const QuantizedRows& rows_;
    PanelsPackedOnce<QuantizedPanels> panels_;
};

// out[v · outStride + w] += Σ_i activation(v, i) · weight(firstRow + w, i) for every vector
// v < vectors and weight row w < weightRows, the sum over the weight's whole depth, weight(r, i)
// being scales[r] · (q(r, i) − zeros[r]) (a linear's product: the weight transposed on the
// right; a convolution's kernel on the left runs on it turned round, MatrixProduct's
// multiplyWeightByVectors). Only where halfPanelKernelRuns().
void multiplyQuantizedPanels(const QuantizedPanels& weight, std::size_t firstRow, std::size_t weightRows,
                             const PanelActivations& activations, std::size_t vectors, float* out, std::size_t outStride);

}  // namespace coreml::mlprogram
