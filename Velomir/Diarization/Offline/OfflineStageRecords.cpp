/*
 * Counts the clusters of a result in two ways, by their weight in pi and by which column wins each
 * row of gamma; the second falls back on the first when no row has a winner.
 */
#include "Velomir/Diarization/Offline/OfflineStageRecords.hpp"

#include <cstddef>
#include <set>

namespace velomir {

int VBxOutput::activeClusterCount() const {
    if (pi.empty()) return numClusters;
    int active = 0;
    for (double weight : pi)
        if (weight > 1e-7) ++active;
    return active;
}

int VBxOutput::assignedClusterCount() const {
    std::set<std::size_t> winners;
    for (const auto& row : gamma) {
        if (row.empty()) continue;
        std::size_t best = 0;
        for (std::size_t s = 1; s < row.size(); ++s)
            if (row[s] > row[best]) best = s;
        winners.insert(best);
    }
    return winners.empty() ? activeClusterCount() : static_cast<int>(winners.size());
}

}  // namespace velomir
