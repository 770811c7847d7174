#pragma once
// The layout the panel product kernels read their weights in (HalfPanels, QuantizedPanels), and
// the one packing of a weight's stored rows into it.
//
// A weight whose stored rows are a product's result columns is packed into panels of
// kRowsPerPanel stored rows, depth-major, `together` consecutive depths of a row side by side
// (1 for the half-precision panels, 2 for the 8-bit ones whose kernel multiplies pairs of
// depths, vpmaddwd, 4 for those it multiplies by 8-bit activations, vpdpbusd): element p of a panel's row r at [(p / together) · kRowsPerPanel · together
// + r · together + p % together], the depth padded with zeros to a multiple of `together`, the
// panels one after another, the last one padded with rows of zero bits. Elements keep their
// stored width, so the packed form is as large as the stored one (but for that padding). Panels are held in a block of
// their own (StorageRecycler::acquireOwnBlock), mapped from the system when large: weights are
// packed on whichever threads run their first products, and the heap would keep each in that
// thread's arena, which never shrinks back to what it holds.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

namespace coreml::mlprogram {

inline constexpr std::size_t kRowsPerPanel = 16;
// Activation vectors the panel kernels multiply by a panel at once: a smaller last group streams
// the panel past as a full one does, for less work.
inline constexpr std::size_t kPanelGroupVectors = 6;

// Panels that hold `rows` stored rows.
constexpr std::size_t panelCount(std::size_t rows) { return (rows + kRowsPerPanel - 1) / kRowsPerPanel; }
// A panel's depth, `depth` padded to a multiple of `together`.
constexpr std::size_t panelDepth(std::size_t depth, std::size_t together) { return (depth + together - 1) / together * together; }

// Packs `rowCount` stored rows of `depth` elements, `elementBytes` (1 or 2) bytes each, from
// `rows` into `panels` (panelCount(rowCount) · kRowsPerPanel · panelDepth(depth, together)
// elements), `together` (1, 2 or, of bytes, 4) depths side by side, on all cores when the weight is large.
void packRowPanels(const void* rows, std::size_t elementBytes, std::size_t rowCount, std::size_t depth, void* panels,
                   std::size_t together = 1);

// The panels of `rowCount` stored rows of `depth` elements, `elementBytes` each, packed from
// `rows` into a block of their own (at least one element long, aligned to 64 bytes).
std::shared_ptr<void> packedRowPanels(const void* rows, std::size_t elementBytes, std::size_t rowCount, std::size_t depth,
                                      std::size_t together = 1);

// A weight's panels, made by the first request that asks for them and kept after: every copy
// and reshape of the weight's tensor shares them. `packed` tells, without packing, whether some
// request has made them (a product that could read the weight either way then takes them).
template <typename Panels>
class PanelsPackedOnce {
public:
    // The panels, made now by `pack` (returning a std::unique_ptr<Panels>) on the first call.
    template <typename Pack>
    const Panels& get(Pack&& pack) const {
        std::call_once(once_, [&] {
            panels_ = pack();
            packed_.store(panels_.get(), std::memory_order_release);
        });
        return *panels_;
    }
    const Panels* packed() const noexcept { return packed_.load(std::memory_order_acquire); }

private:
    mutable std::once_flag once_;
    mutable std::unique_ptr<Panels> panels_;
    mutable std::atomic<const Panels*> packed_{nullptr};  // panels_ once made
};

}  // namespace coreml::mlprogram
