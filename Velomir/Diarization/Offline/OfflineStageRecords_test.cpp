/*
 * Checks both cluster counts on small hand-made weights, including their fallbacks.
 */
#include "Velomir/Diarization/Offline/OfflineStageRecords.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(VBxOutput, ActiveAndAssignedClusterCounts) {
    VBxOutput output;
    output.pi = {0.5, 0.0, 1e-8, 0.3};
    EXPECT_EQ(output.activeClusterCount(), 2);
    EXPECT_EQ(output.assignedClusterCount(), 2);  // no gamma rows: the active count

    output.pi.clear();
    output.numClusters = 4;
    EXPECT_EQ(output.activeClusterCount(), 4);

    // The rows elect clusters 1, 0 and 0, the tie going to the lower index, and the empty row
    // elects none, which leaves two distinct winners.
    output.gamma = {{0.2, 0.8}, {0.9, 0.1}, {0.5, 0.5}, {}};
    EXPECT_EQ(output.assignedClusterCount(), 2);
    output.gamma = {{0.2, 0.8}, {0.3, 0.7}};
    EXPECT_EQ(output.assignedClusterCount(), 1);
}

}  // namespace
}  // namespace velomir
