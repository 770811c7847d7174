#pragma once
// The statistics of the dual-decode probe over the opening chunks, the plan they choose and
// the debug line that records both.
#include <string>

namespace velomir::chunked {

struct DualDecodeProbe {
    int countA = 0, countB = 0, countC = 0;
    float confidenceA = 0, confidenceB = 0, confidenceC = 0;  // -inf for a plan without tokens
    float ratioB = 1, ratioC = 1;  // token counts of plans B and C over plan A's
    float agreementC = 1;          // share of plan A's tokens that plan C confirms

    // 'C' when the regular grid finds clearly more tokens that plan A confirms at the same
    // confidence; otherwise 'A' unless plan B's count is close to A's and its confidence higher.
    char choice() const;
    std::string logLine(char chosen) const;
};

}  // namespace velomir::chunked
