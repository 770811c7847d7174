/*
 * Turns the probe's statistics into a plan letter and a debug line; logLine prints the letter it
 * is given and does not call choice() itself.
 */
#include "Velomir/ASR/Chunked/DualDecodeProbe.hpp"

#include "Velomir/Foundation/NumberDescription.hpp"

namespace velomir::chunked {

char DualDecodeProbe::choice() const {
    if (ratioC >= 1.15f && agreementC >= 0.75f && confidenceA - 0.03f <= confidenceC &&
        confidenceC <= confidenceA + 0.03f)
        return 'C';
    // Both bounds still allow B. A plan A without tokens leaves the ratio at 1 and so ends here,
    // before its confidence of -inf could favour B.
    if (ratioB < 0.6f || ratioB > 0.9f) return 'A';
    return confidenceA + 0.001f < confidenceB ? 'B' : 'A';
}

std::string DualDecodeProbe::logLine(char chosen) const {
    return "[dual-decode probe] A=(n=" + std::to_string(countA) +
           ", conf=" + numberDescription(confidenceA) + ") B=(n=" + std::to_string(countB) +
           ", conf=" + numberDescription(confidenceB) + ") C=(n=" + std::to_string(countC) +
           ", conf=" + numberDescription(confidenceC) + ") B/A=" + numberDescription(ratioB) +
           " C/A=" + numberDescription(ratioC) + " C-agree=" + numberDescription(agreementC) +
           " -> " + chosen;
}

}  // namespace velomir::chunked
