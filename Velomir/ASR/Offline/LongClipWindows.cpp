/*
 * Cuts a long clip into overlapping sample ranges and joins the token lists recognized from them.
 * The overlap made by clipWindows is what gives mergeWindowTokens a repeated run to join at. Both
 * are plain functions without shared state, and a caller merges the windows in order, passing the
 * text so far as the previous list.
 */
#include "Velomir/ASR/Offline/LongClipWindows.hpp"

#include "Velomir/ASR/LongestCommonSubsequence.hpp"

#include <algorithm>
#include <stdexcept>

namespace velomir {

std::vector<ClipWindow> clipWindows(std::size_t count, std::size_t length, std::size_t hop) {
    // A hop of 0 would never advance, and one above the length would leave samples between windows
    // uncovered.
    if (hop == 0 || hop > length) throw std::invalid_argument("clip windows need 1 <= hop <= length");
    std::vector<ClipWindow> windows;
    for (std::size_t start = 0;; start += hop) {
        // The window is added before the end test, so even an empty clip yields one. For 10
        // samples, length 4 and hop 3, the windows are [0, 4), [3, 7) and [6, 10).
        windows.push_back({start, std::min(count, start + length)});
        if (start + length >= count) break;
    }
    return windows;
}

std::vector<std::int64_t> mergeWindowTokens(const std::vector<std::int64_t>& previous,
                                            const std::vector<std::int64_t>& next, int searchWindow,
                                            int minOverlap) {
    if (previous.empty()) return next;
    if (next.empty()) return previous;
    // A negative search window counts as 0, which leaves both searched lists empty.
    const auto window = std::size_t(std::max(searchWindow, 0));
    const std::vector<std::int64_t> tail(previous.end() - long(std::min(window, previous.size())), previous.end());
    const std::vector<std::int64_t> head(next.begin(), next.begin() + long(std::min(window, next.size())));
    const auto run = longestCommonRun(tail, head, [](std::int64_t a, std::int64_t b) { return a == b; });
    std::vector<std::int64_t> merged = previous;
    // The head starts where next starts, so an index in it is also an index in next: a run of 4
    // starting at 1 skips 5 tokens.
    const std::size_t skipped = run && run->length >= minOverlap ? std::size_t(run->rightStartIndex + run->length) : 0;
    merged.insert(merged.end(), next.begin() + long(skipped), next.end());
    return merged;
}

}  // namespace velomir
