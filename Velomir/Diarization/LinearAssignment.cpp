/*
 * Finds one-to-one row and column pairings with the best total. Real-valued similarities are
 * turned into a square matrix of integer costs, the integer solver finds the cheapest full
 * matching, and columns that exist only as padding are turned back into "none". The grouped form
 * runs that whole path once for each key and writes the answers back to the original row
 * positions.
 */
#include "Velomir/Diarization/LinearAssignment.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

namespace velomir {

std::vector<std::int64_t> assignmentMap(const std::vector<std::vector<double>>& similarities) {
    const std::size_t rows = similarities.size();
    if (rows == 0) return {};
    const std::size_t columns = similarities.front().size();
    if (columns == 0) return std::vector<std::int64_t>(rows, -1);

    double highest = -std::numeric_limits<double>::infinity();
    double lowest = std::numeric_limits<double>::infinity();
    for (const auto& row : similarities)
        for (double value : row)
            if (std::isfinite(value)) {
                highest = std::max(highest, value);
                lowest = std::min(lowest, value);
            }
    // Without a finite entry highest is still minus infinity, so fixed values stand in and every
    // real cell costs the same.
    const bool anyFinite = std::isfinite(highest);
    const double hi = anyFinite ? highest : 0.0;
    const double floor = anyFinite ? lowest - 1.0 : -1.0;

    // Padding cells keep cost 0. The number of rows or columns that must take padding is fixed by
    // the shape, so this favours no real pairing.
    const std::size_t m = std::max(rows, columns);
    std::vector<std::int64_t> cost(m * m, 0);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) {
            const double value = similarities[r][c];
            const double v = std::isfinite(value) ? value : floor;
            // Distance from the best value in millionths, so costs are never negative and the
            // largest similarity costs 0. For {0.9, 0.8}, {0.95, 0.1} the crossed pairing costs
            // 150000 + 0 and the straight one 50000 + 850000, so the crossed one wins.
            cost[r * m + c] = static_cast<std::int64_t>(std::round((hi - v) * 1000000.0));
        }
    const auto solved = hungarianAssignment(cost, static_cast<std::int64_t>(m));
    std::vector<std::int64_t> result(rows, -1);
    for (std::size_t r = 0; r < rows; ++r)
        if (solved[r] >= 0 && solved[r] < static_cast<std::int64_t>(columns)) result[r] = solved[r];
    return result;
}

std::vector<std::int64_t> hungarianAssignment(std::span<const std::int64_t> cost, std::int64_t m) {
    if (m <= 0) return {};
    constexpr std::int64_t infinity = 2305843009213693951;  // 2^61 - 1
    const auto size = static_cast<std::size_t>(m) + 1;
    // Rows and columns count from 1. p[j] is the row holding column j, with 0 for a free column; u
    // and v are the row and column potentials, and way[j] is the column before j on the search
    // path.
    std::vector<std::int64_t> u(size, 0), v(size, 0), p(size, 0), way(size, 0);
    for (std::int64_t i = 1; i <= m; ++i) {
        p[0] = i;
        std::int64_t j0 = 0;
        std::vector<std::int64_t> minv(size, infinity);
        std::vector<bool> used(size, false);
        do {
            used[j0] = true;
            const std::int64_t i0 = p[j0];
            std::int64_t delta = infinity;
            std::int64_t j1 = 0;
            for (std::int64_t j = 1; j <= m; ++j) {
                if (used[j]) continue;
                const std::int64_t current = cost[(i0 - 1) * m + (j - 1)] - u[i0] - v[j];
                if (current < minv[j]) {
                    minv[j] = current;
                    way[j] = j0;
                }
                if (minv[j] < delta) {
                    delta = minv[j];
                    j1 = j;
                }
            }
            // Shifting the potentials by delta keeps reduced costs of matched pairs at 0 and opens
            // at least one new column at 0.
            for (std::int64_t j = 0; j <= m; ++j) {
                if (used[j]) {
                    u[p[j]] += delta;
                    v[j] -= delta;
                } else {
                    minv[j] -= delta;
                }
            }
            j0 = j1;
        } while (p[j0] != 0);
        // Walks the path back to column 0, moving each row one column along, which frees a place
        // for row i.
        do {
            const std::int64_t j1 = way[j0];
            p[j0] = p[j1];
            j0 = j1;
        } while (j0 != 0);
    }
    std::vector<std::int64_t> result(static_cast<std::size_t>(m), -1);
    for (std::int64_t j = 1; j <= m; ++j)
        if (p[j] != 0) result[p[j] - 1] = j - 1;
    return result;
}

std::vector<std::int64_t> groupedAssignment(const std::vector<std::vector<double>>& scores,
                                            const std::vector<std::int64_t>& groupKeys) {
    if (scores.size() != groupKeys.size())
        throw std::invalid_argument("groupedAssignment: " + std::to_string(scores.size()) + " score rows but " +
                                    std::to_string(groupKeys.size()) + " group keys");
    constexpr std::int64_t unassigned = -2;
    std::vector<std::int64_t> result(scores.size(), unassigned);
    std::map<std::int64_t, std::vector<std::size_t>> groups;
    for (std::size_t row = 0; row < groupKeys.size(); ++row) groups[groupKeys[row]].push_back(row);
    for (const auto& [key, rows] : groups) {
        std::vector<std::vector<double>> matrix;
        matrix.reserve(rows.size());
        for (const std::size_t row : rows) matrix.push_back(scores[row]);
        const auto columns = assignmentMap(matrix);
        // A -1 from the group's solution is not copied, so such a row keeps -2.
        for (std::size_t k = 0; k < rows.size(); ++k)
            if (k < columns.size() && columns[k] >= 0) result[rows[k]] = columns[k];
    }
    return result;
}

}  // namespace velomir
