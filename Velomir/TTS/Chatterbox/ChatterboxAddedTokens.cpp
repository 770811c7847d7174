/*
 * Cuts a text into token ids and plain runs in one left-to-right pass over its grapheme clusters.
 * splitAtAddedTokens takes the first entry that matches, so the list must have gone through
 * sortLongestFirst for a longer token to win over its own prefix.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxAddedTokens.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>

namespace velomir {

void sortLongestFirst(std::vector<ChatterboxAddedToken>& tokens) {
    std::stable_sort(tokens.begin(), tokens.end(), [](const ChatterboxAddedToken& a, const ChatterboxAddedToken& b) {
        return a.characterCount > b.characterCount;
    });
}

std::vector<ChatterboxSegments::Segment> splitAtAddedTokens(std::string_view text,
                                                            std::span<const ChatterboxAddedToken> tokens,
                                                            std::string_view onlyAt) {
    using namespace ChatterboxSegments;
    const auto characters = unicode::graphemeClusters(text);
    std::vector<Segment> result;
    std::string pending;
    for (std::size_t i = 0; i < characters.size();) {
        const ChatterboxAddedToken* matched = nullptr;
        if (onlyAt.empty() || characters[i] == onlyAt)
            for (const auto& token : tokens) {
                // A zero count would match without moving `i` and loop forever. The length check
                // keeps the last cluster's index in range: with 10 characters and i = 8, a
                // 3-character token is passed over.
                if (token.characterCount == 0 || characters.size() - i < token.characterCount) continue;
                const auto* begin = characters[i].data();
                const auto& lastCluster = characters[i + token.characterCount - 1];
                // Spans from the first cluster's first byte to the last one's end, which relies on
                // the clusters being adjacent views into `text`.
                const std::string_view next(begin,
                                            static_cast<std::size_t>(lastCluster.data() + lastCluster.size() - begin));
                if (unicode::canonicallyEqual(next, token.content)) {
                    matched = &token;
                    break;
                }
            }
        if (!matched) {
            pending += characters[i++];
            continue;
        }
        if (!pending.empty()) result.emplace_back(Text{std::move(pending)});
        // A moved-from string has unspecified content, so it is emptied before the next run.
        pending.clear();
        result.emplace_back(Added{matched->id});
        i += matched->characterCount;
    }
    if (!pending.empty()) result.emplace_back(Text{std::move(pending)});
    return result;
}

}  // namespace velomir
