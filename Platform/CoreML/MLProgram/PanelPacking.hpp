#pragma once
// The layout the panel product kernels read their weights in (HalfPanels, QuantizedPanels), and
// the one packing of a weight's stored rows into it.
//
// A weight whose stored rows are a product's result columns is packed into panels of
// kRowsPerPanel stored rows, depth-major: element p of a panel's row r at [p · kRowsPerPanel + r],
// the panels one after another, the last one padded with rows of zero bits. Elements keep their
// stored width, so the packed form is as large as the stored one.
#include <cstddef>

namespace coreml::mlprogram {

inline constexpr std::size_t kRowsPerPanel = 16;

// Panels that hold `rows` stored rows.
constexpr std::size_t panelCount(std::size_t rows) { return (rows + kRowsPerPanel - 1) / kRowsPerPanel; }

// Packs `rowCount` stored rows of `depth` elements, `elementBytes` (1 or 2) bytes each, from
// `rows` into `panels` (panelCount(rowCount) · kRowsPerPanel · depth elements), on all cores
// when the weight is large.
void packRowPanels(const void* rows, std::size_t elementBytes, std::size_t rowCount, std::size_t depth, void* panels);

// Hands the whole pages of [data, data + bytes), a read-only private file mapping, back to the
// system: the next read of them maps them from the file again. A packed weight mapped from its
// file stays resident once, as panels.
void releaseWholePages(const void* data, std::size_t bytes);

}  // namespace coreml::mlprogram
