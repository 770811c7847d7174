#pragma once
// A run of equal elements found in two sequences: where it starts in each and how long it is.
// Seam searches between neighbouring recognition windows report their findings this way.

namespace velomir {

struct SequenceMatch {
    int leftStartIndex = 0;
    int rightStartIndex = 0;
    int length = 0;
    bool operator==(const SequenceMatch&) const = default;
};

}  // namespace velomir
