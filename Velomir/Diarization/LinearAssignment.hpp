#pragma once
// Optimal one-to-one assignment: an exact integer Hungarian method on square costs, and the
// similarity form that pads a rectangular matrix and maps the answer back, and the grouped form
// that keeps rows of one group on different columns.
#include <cstdint>
#include <span>
#include <vector>

namespace velomir {

// The column (0-based) chosen for each row that maximises the total similarity, or -1 for a
// row left without one. Non-finite entries rank below every finite one.
std::vector<std::int64_t> assignmentMap(const std::vector<std::vector<double>>& similarities);

// Each row's column, one-to-one within each group of rows that share a key (assignmentMap over
// the group's rows in row order), -2 for a row left without one; rows of different groups may
// share a column. Both lists must be of one length (std::invalid_argument, before any work).
std::vector<std::int64_t> groupedAssignment(const std::vector<std::vector<double>>& scores,
                                            const std::vector<std::int64_t>& groupKeys);

// Minimises the total cost of the flat row-major m × m matrix; -1 for an unmatched row.
std::vector<std::int64_t> hungarianAssignment(std::span<const std::int64_t> cost, std::int64_t m);

}  // namespace velomir
