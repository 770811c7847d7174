#pragma once
// Optimal one-to-one assignment: an exact integer Hungarian method on square costs, and the
// similarity form that pads a rectangular matrix and maps the answer back.
#include <cstdint>
#include <span>
#include <vector>

namespace velomir {

// The column (0-based) chosen for each row that maximises the total similarity, or -1 for a
// row left without one. Non-finite entries rank below every finite one.
std::vector<std::int64_t> assignmentMap(const std::vector<std::vector<double>>& similarities);

// Minimises the total cost of the flat row-major m × m matrix; -1 for an unmatched row.
std::vector<std::int64_t> hungarianAssignment(std::span<const std::int64_t> cost, std::int64_t m);

}  // namespace velomir
