/*
 * Copies a weight's stored rows into 16-row panels, interleaved so that `together` consecutive
 * depths of a row sit side by side. packedRowPanels acquires a block of the padded size and hands
 * it to packRowPanels, which checks the element width and grouping and picks the packPanelsOf
 * instantiation for them. There each row writes only its own places in its panel, so ranges of
 * rows run in parallel without locks.
 */
#include "Platform/CoreML/MLProgram/Panels/PanelPacking.hpp"

#include "Platform/CoreML/MLProgram/Parallel/ParallelFor.hpp"
#include "Platform/CoreML/MLProgram/Storage/StorageRecycler.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace coreml::mlprogram {
namespace {

constexpr std::size_t kPackedElementsPerTask = std::size_t(1) << 16;  // some tens of microseconds of moves

// With `together` 2, element 5 of row 18 lands in panel 1, row 2 of it, at element 5 / 2 · 32 + 2
// · 2 + 1 = 69 of that panel.
template <std::size_t Bytes, std::size_t together>
void packPanelsOf(const std::byte* rows, std::size_t rowCount, std::size_t depth, std::byte* panels) {
    constexpr std::size_t groupElements = kRowsPerPanel * together;
    const std::size_t padded = panelDepth(depth, together);
    const std::size_t panelBytes = kRowsPerPanel * padded * Bytes;
    // The last panel's rows past the weight's are zeros; every other element is written below.
    if (const std::size_t used = rowCount % kRowsPerPanel) {
        // For 20 rows `used` is 4, so rows 4 to 15 of panel 1 are cleared in each group. A
        // multiple of 16, zero included, skips this, which also keeps panelCount - 1 from
        // wrapping.
        std::byte* last = panels + (panelCount(rowCount) - 1) * panelBytes;
        for (std::size_t group = 0; group < padded / together; ++group)
            std::memset(last + (group * groupElements + used * together) * Bytes, 0, (kRowsPerPanel - used) * together * Bytes);
    }
    // A large weight (a whole encoder's are packed by its first prediction) on all cores, whole
    // panels to a task.
    const std::size_t panelsPerTask = std::max<std::size_t>(1, kPackedElementsPerTask / (kRowsPerPanel * std::max<std::size_t>(depth, 1)));
    // At depth 512 a task takes 65536 / (16 · 512) = 8 panels, or 128 rows; very deep rows still
    // get one panel.
    parallelFor(rowCount, panelsPerTask * kRowsPerPanel, [&](std::size_t begin, std::size_t end) {
        for (std::size_t row = begin; row < end; ++row) {
            std::byte* to = panels + row / kRowsPerPanel * panelBytes + row % kRowsPerPanel * together * Bytes;
            const std::byte* from = rows + row * depth * Bytes;
            for (std::size_t p = 0; p < depth; ++p)
                std::memcpy(to + (p / together * groupElements + p % together) * Bytes, from + p * Bytes, Bytes);
            // Depth 5 with `together` 4 is padded to 8, so places 5 to 7 are cleared here.
            for (std::size_t p = depth; p < padded; ++p) std::memset(to + (p / together * groupElements + p % together) * Bytes, 0, Bytes);
        }
    });
}

}  // namespace

void packRowPanels(const void* rows, std::size_t elementBytes, std::size_t rowCount, std::size_t depth, void* panels,
                   std::size_t together) {
    if (together != 1 && together != 2 && together != 4) throw std::invalid_argument("panels hold their depths one, two or four together");
    const auto* from = static_cast<const std::byte*>(rows);
    auto* to = static_cast<std::byte*>(panels);
    if (elementBytes == 1) {
        if (together == 1) return packPanelsOf<1, 1>(from, rowCount, depth, to);
        return together == 2 ? packPanelsOf<1, 2>(from, rowCount, depth, to) : packPanelsOf<1, 4>(from, rowCount, depth, to);
    }
    // One-byte elements have returned by now, so two-byte ones grouped by one or two remain.
    if (elementBytes != 2 || together == 4)
        throw std::invalid_argument("panels hold elements of one or two bytes, four together only of one");
    return together == 1 ? packPanelsOf<2, 1>(from, rowCount, depth, to) : packPanelsOf<2, 2>(from, rowCount, depth, to);
}

std::shared_ptr<void> packedRowPanels(const void* rows, std::size_t elementBytes, std::size_t rowCount, std::size_t depth,
                                      std::size_t together) {
    // The stored rows are in memory already: their padded size fits.
    std::shared_ptr<void> panels = StorageRecycler::acquireOwnBlock(
        std::max<std::size_t>(1, panelCount(rowCount) * kRowsPerPanel * panelDepth(depth, together) * elementBytes));
    // If packing throws, the shared pointer gives the block up.
    packRowPanels(rows, elementBytes, rowCount, depth, panels.get(), together);
    return panels;
}

}  // namespace coreml::mlprogram
