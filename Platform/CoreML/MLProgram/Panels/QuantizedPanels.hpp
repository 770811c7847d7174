#pragma once
// 8-bit quantized weights (QuantizedRows) packed once into the panel layout (PanelPacking.hpp),
// still a byte an element, and integer product kernels on them for processors with AVX2, FMA and
// F16C (halfPanelKernelRuns()).
//
// A product's activation vectors are quantized first, once per product, each vector on its own
// (QuantizedActivations), in one of two widths (ActivationBits), the panels packed for it:
//
//   sixteen  symmetric, to 16 bits, scale max |a| / 32767; the panels' depths two by two side by
//            side, each pair of depths one vpmaddwd (or vpdpwssd) of the vector's pair by the
//            panel's bytes widened to 16 bits;
//   eight    asymmetric, to unsigned bytes u with a zero point z (a ≈ scale · (u − z), zero held
//            exactly), scale (max a − min a) / 255 over a range holding 0; the panels' depths four
//            by four, each quad one u8 × s8 vpdpbusd (VNNI), or on a road without VNNI the same
//            integer sums by vpmaddwd of the bytes widened.
//
// The kernels (PanelKernel.hpp, WidePanelKernel.hpp) are HalfPanels' in shape: 6 vectors by
// panels of 16 weight rows (a last group of fewer vectors multiplied at its own size), the depth
// cut in blocks of 1024 (the 512-bit byte sums' in spans that int32 holds); a tile's first group, which reads its panels from memory, prefetches
// them. Every sum is exact (int32 flushed to doubles before it could overflow), and each result is
// then, in double, s_w · s_a · (Σ (u − z_a) · q − z_w · Σ (u − z_a)) (the row's scale s_w and zero
// point z_w, the vector's scale s_a and zero point z_a, 0 at sixteen bits; Σ (u − z_a) · q taken as
// Σ u · q − z_a · Σ q from the row's sum of levels), rounded once to float and added to what the
// result holds: the same bits whatever the road, the tiling or the core count. The activations'
// rounding (at most s_a / 2 an element) is the product's one difference from the exact
// dequantized weight's; at sixteen bits far below the float16 steps of the programs that run it,
// at eight bits some hundred times that, which the recognizer's word error was measured to keep
// (bench/README.md). Where the road has a ByteGroupResults (PanelRoads.hpp: the 512-bit ones),
// a group of byte vectors by whole panels goes from its int32 sums to its results in one pass,
// by the same operations in double. The weight's float16 rounding of its dequantized values
// (QuantizedRows::halfPrecision) is not reproduced. A vector holding a value that is not finite
// does not quantize: its results are summed in floats, plainly, and are what floats give
// (infinities or NaN).
#include "Platform/CoreML/MLProgram/Storage/CompactWeights.hpp"
#include "Platform/CoreML/MLProgram/Panels/HalfPanels.hpp"
#include "Platform/CoreML/MLProgram/Storage/StorageRecycler.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace coreml::mlprogram {

// The width a quantized product's activations are held in (the header's comment).
enum class ActivationBits { sixteen, eight };

// A quantized weight's stored rows in panels of kRowsPerPanel rows, with their scales and zero
// points (zeros past the weight's rows).
class QuantizedPanels {
public:
    // Packed for products whose activations are quantized to `bits` (at eight, a depth of at most
    // kDeepestBytePanelDepth); `rows` outlive the panels.
    explicit QuantizedPanels(const QuantizedRows& rows, ActivationBits bits = ActivationBits::sixteen);

    // Depths side by side in a panel, for activations of 16 bits and of 8.
    static constexpr std::size_t kDepthsTogether = 2;
    static constexpr std::size_t kDepthsTogetherOfBytes = 4;
    static constexpr std::size_t depthsTogetherFor(ActivationBits bits) {
        return bits == ActivationBits::eight ? kDepthsTogetherOfBytes : kDepthsTogether;
    }

    std::size_t rows() const noexcept { return rows_; }
    std::size_t depth() const noexcept { return depth_; }
    ActivationBits activationBits() const noexcept { return bits_; }
    std::size_t depthsTogether() const noexcept { return together_; }
    // Panel `index`: element p of its row r at [p / T · T · kRowsPerPanel + T · r + p % T], T the
    // depths together, its depth padded to a multiple of T with zeros.
    const std::int8_t* panel(std::size_t index) const noexcept {
        return static_cast<const std::int8_t*>(storage_.get()) + index * kRowsPerPanel * panelDepth(depth_, together_);
    }
    // Element `p` of stored row `row`.
    std::int8_t element(std::size_t row, std::size_t p) const noexcept {
        return panel(row / kRowsPerPanel)[p / together_ * together_ * kRowsPerPanel + together_ * (row % kRowsPerPanel) + p % together_];
    }
    const float* scales() const noexcept { return scales_.get(); }
    const float* zeros() const noexcept { return zeros_.get(); }
    // Σ_p q(row, p) of each stored row, what an activation's zero point adds: for 8-bit
    // activations only (nullptr for 16-bit ones).
    const std::int64_t* levelSums() const noexcept { return levelSums_; }
    // For 8-bit activations (nullptr for 16-bit ones), what the one-pass scaling of byte sums
    // reads (PanelRoads.hpp's ByteGroupScaling), made at packing so that no row converts them:
    // the scales and zero points as doubles and the level sums as int32 (their low 32 bits: what
    // int32 arithmetic of the exact sums needs), each over the rows padded to whole panels
    // (zeros past the weight's rows).
    const double* wideScales() const noexcept { return wideScales_.get(); }
    const double* wideZeros() const noexcept { return wideZeros_.get(); }
    const std::int32_t* narrowLevelSums() const noexcept { return narrowLevelSums_.get(); }
    // Whether any row's zero point is not 0 (the activations' sums are needed then).
    bool hasZeros() const noexcept { return hasZeros_; }

    // How many weights have been packed in this process (tests check that a weight is packed once).
    static std::size_t packedSoFar() noexcept;

private:
    std::size_t rows_, depth_;
    ActivationBits bits_;
    std::size_t together_;
    std::shared_ptr<const void> storage_;  // the panels' block (PanelPacking.hpp)
    std::unique_ptr<float[]> scales_, zeros_;
    const std::int64_t* levelSums_ = nullptr;  // the rows' own sums, or ownLevelSums_
    std::unique_ptr<std::int64_t[]> ownLevelSums_;
    std::unique_ptr<double[]> wideScales_, wideZeros_;
    std::unique_ptr<std::int32_t[]> narrowLevelSums_;
    bool hasZeros_ = false;
};

// A quantized tensor's panels, packed on the first request and kept with the tensor's storage
// after (every copy and reshape of the tensor shares them). Integers mapped read-only from a file
// (QuantizedRows::mappedFromFile) have their whole pages handed back to the system once packed.
class LazyQuantizedPanels {
public:
    explicit LazyQuantizedPanels(const QuantizedRows& rows) : rows_(rows) {}

    // The panels, packed now when this is the first request for the process's activation width
    // (chosenActivationBits(), PanelRoads.hpp); nullptr when the kernel does not run here, `depth` is not the length of the weight's quantized rows (their scales would
    // not be the product's), it is shallower than kSmallestQuantizedDepth or deeper than
    // kDeepestQuantizedPanelDepth.
    const QuantizedPanels* panels(std::size_t depth) const;
    // The panels once some request has packed them, else nullptr; never packs. A product that
    // could read the weight either way takes the panels then: its file's pages were handed back.
    const QuantizedPanels* packed() const noexcept { return panels_.packed(); }

private:
    const QuantizedRows& rows_;
    PanelsPackedOnce<QuantizedPanels> panels_;
};

// The deepest product on the panels: its integer sums stay exact in doubles (below 2^53); on
// panels for 8-bit activations, whose rows' sums of levels the scaling reads as int32, 2^24 (a
// deeper weight is packed for 16-bit activations).
inline constexpr std::size_t kDeepestQuantizedPanelDepth = std::size_t(1) << 30;
inline constexpr std::size_t kDeepestBytePanelDepth = std::size_t(1) << 24;

// A product's activation vectors quantized for the panels' kernel, each on its own, at sixteen
// bits: values a ≈ scale · q, q the integer nearest a · (32767 / max |a|) (within float rounding
// of that product), scale = max |a| / 32767 (0 for a vector of zeros), the depth padded to an
// even one with a zero; at eight: a ≈ scale · (u − z), scale = (h − l) / 255 over l = min(0,
// min a), h = max(0, max a), z the integer nearest −l / scale, u = z + the integer nearest a /
// scale (within float rounding), within [0, 255], the depth padded to a multiple of 4 with zeros.
// A vector of float32 values loses at most scale / 2 (plus that rounding) an element.
class QuantizedActivations {
public:
    // Room for `vectors` vectors of `depth`, quantized to `bits`.
    void resize(std::size_t vectors, std::size_t depth, ActivationBits bits = ActivationBits::sixteen);
    // Quantizes `count` vectors of `from` (vector i from from.base + i · from.stride on) into
    // vectors [first, first + count).
    void quantize(const PanelActivations& from, std::size_t count, std::size_t first);

    std::size_t depth() const noexcept { return depth_; }
    ActivationBits bits() const noexcept { return bits_; }
    // Vector v's integers at sixteen bits, panelDepth(depth(), 2) of them.
    const std::int16_t* values(std::size_t v) const noexcept {
        return reinterpret_cast<const std::int16_t*>(block_.data()) + v * paddedDepth_;
    }
    // Its bytes at eight, panelDepth(depth(), 4) of them.
    const std::uint8_t* bytes(std::size_t v) const noexcept {
        return reinterpret_cast<const std::uint8_t*>(block_.data()) + v * paddedDepth_;
    }
    // Its scale: NaN when the vector holds a value that is not finite (its integers are zeros).
    double scale(std::size_t v) const noexcept { return terms()[v].scale; }
    // Its zero point (0 at sixteen bits).
    std::int64_t zero(std::size_t v) const noexcept { return terms()[v].zero; }
    // Σ of its integers less the zero point's: Σ (u − z) over the depth (Σ q at sixteen bits).
    std::int64_t sum(std::size_t v) const noexcept { return terms()[v].sum; }

private:
    std::size_t depth_ = 0, paddedDepth_ = 0;
    ActivationBits bits_ = ActivationBits::sixteen;
    // A vector's scale, zero point and sum, side by side; each written as its vector is quantized.
    struct VectorTerms {
        double scale;
        std::int64_t zero, sum;
    };
    // Every vector's integers and then their terms, in one block of the recycler: a product's
    // activations took a block for the integers and a heap allocation for the terms (of some
    // kilobytes, whose malloc and free consolidated the heap's small chunks each time), both on
    // the product's caller before its region opened.
    RecycledArray<std::byte> block_;
    std::size_t termsAt_ = 0;  // where the terms start in the block, in bytes
    VectorTerms* terms() noexcept { return reinterpret_cast<VectorTerms*>(block_.data() + termsAt_); }
    const VectorTerms* terms() const noexcept { return reinterpret_cast<const VectorTerms*>(block_.data() + termsAt_); }
};

// out[v · outStride + w] += Σ_i activation(v, i) · weight(firstRow + w, i) for every vector
// v < vectors and weight row w < weightRows, the sum over the weight's whole depth, weight(r, i)
// being scales[r] · (q(r, i) − zeros[r]) (a linear's product: the weight transposed on the
// right; a convolution's kernel on the left runs on it turned round, MatrixProduct's
// multiplyWeightByVectors): vector v is `quantized`'s vector firstVector + v, quantized from
// `activations`' vector v (read for the vectors that did not quantize); started and written as
// `results` says (HalfPanels.hpp). Only where halfPanelKernelRuns().
void multiplyQuantizedPanels(const QuantizedPanels& weight, std::size_t firstRow, std::size_t weightRows,
                             const QuantizedActivations& quantized, std::size_t firstVector,
                             const PanelActivations& activations, std::size_t vectors, float* out, std::size_t outStride,
                             const PanelResults& results = {});

}  // namespace coreml::mlprogram
