/*
 * Builds lookup tables from a model file, then segments text by dynamic programming over Unicode
 * scalars. The constructor fills the text-to-id map, the longest piece length, the unknown score
 * and the byte table; the encoding methods only read them. encode adds word marks and passes the
 * text to encodeMarked, which finds the best path forwards, follows it back from the end and uses
 * byteFallbackIds for scalars reached by an unknown step.
 */
#include "Velomir/Foundation/SentencePieceTokenizer.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace velomir {

namespace {

constexpr std::string_view wordMark = "\u2581";

}  // namespace

SentencePieceTokenizer::SentencePieceTokenizer(std::span<const std::uint8_t> data)
    : pieces_(SentencePieceProto::parsePieces(data)) {
    // Starting from 0 keeps the unknown score at -10 or lower, even when all scores are positive.
    float lowest = 0;
    for (std::size_t id = 0; id < pieces_.size(); ++id) {
        const auto& piece = pieces_[id];
        pieceToId_[piece.piece] = static_cast<std::int64_t>(id);
        maxPieceLength_ = std::max(maxPieceLength_, unicode::codePoints(piece.piece).size());
        lowest = std::min(lowest, piece.score);
    }
    unknownScore_ = lowest - 10.0f;
    // Needs pieceToId_ complete, so it follows the loop above. A name such as "<0x0A>" takes seven
    // bytes with its terminator.
    for (int byte = 0; byte < 256; ++byte) {
        char name[8];
        std::snprintf(name, sizeof name, "<0x%02X>", static_cast<unsigned>(byte));
        byteToId_[static_cast<std::size_t>(byte)] = pieceId(name);
    }
}

std::optional<std::int64_t> SentencePieceTokenizer::pieceId(std::string_view piece) const {
    const auto found = pieceToId_.find(std::string(piece));
    if (found == pieceToId_.end()) return std::nullopt;
    return found->second;
}

std::vector<std::int64_t> SentencePieceTokenizer::encode(std::string_view text) const {
    if (text.empty()) return {};
    return encodeMarked(std::string(wordMark) + unicode::replacingOccurrences(text, " ", wordMark));
}

std::vector<std::int64_t> SentencePieceTokenizer::encodeMarked(std::string_view marked) const {
    const std::u32string scalars = unicode::codePoints(marked);
    const std::size_t n = scalars.size();
    if (n == 0) return {};
    // The scalars again as UTF-8, with where each begins, so a candidate is one substring.
    std::string text;
    std::vector<std::size_t> offsets;
    offsets.reserve(n + 1);
    // For "▁a" the offsets are 0, 3, 4; the extra last one lets offsets[i + length] be read for a
    // piece ending the text.
    for (char32_t scalar : scalars) {
        offsets.push_back(text.size());
        unicode::appendUTF8(text, scalar);
    }
    offsets.push_back(text.size());

    constexpr std::int64_t unknown = -1;
    struct Step {
        std::int64_t id = 0;
        std::size_t start = 0;
    };
    // best[k] is the highest score found for the first k scalars, and back[k] the last step of
    // that path.
    std::vector<float> best(n + 1, -std::numeric_limits<float>::infinity());
    std::vector<Step> back(n + 1);
    best[0] = 0;
    std::string candidate;
    for (std::size_t i = 0; i < n; ++i) {
        bool singleFound = false;
        const std::size_t longest = std::min(maxPieceLength_, n - i);
        for (std::size_t length = 1; length <= longest; ++length) {
            candidate.assign(text, offsets[i], offsets[i + length] - offsets[i]);
            const auto found = pieceToId_.find(candidate);
            if (found == pieceToId_.end()) continue;
            if (length == 1) singleFound = true;
            const float value = best[i] + pieces_[static_cast<std::size_t>(found->second)].score;
            // The strict comparison keeps the earlier start on a tie, which means the longer last
            // piece.
            if (best[i + length] < value) {
                best[i + length] = value;
                back[i + length] = {found->second, i};
            }
        }
        // Without this step a scalar lacking its own piece could leave i + 1 unreached and break
        // the chain that is followed back from n.
        if (!singleFound) {
            const float value = best[i] + unknownScore_;
            if (best[i + 1] < value) {
                best[i + 1] = value;
                back[i + 1] = {unknown, i};
            }
        }
    }

    std::vector<std::int64_t> reversed;
    for (std::size_t k = n; k > 0;) {
        const Step step = back[k];
        if (step.id == unknown) {
            // Byte ids go in backwards because the whole list is reversed at the end. If the
            // fallback is empty, the scalar adds no id.
            const auto bytes = byteFallbackIds(scalars[step.start], byteToId_);
            reversed.insert(reversed.end(), bytes.rbegin(), bytes.rend());
        } else {
            reversed.push_back(step.id);
        }
        k = step.start;
    }
    return {reversed.rbegin(), reversed.rend()};
}

// All or nothing: one byte without a piece discards the ids already gathered, so a scalar is not
// encoded in part.
std::vector<std::int64_t> SentencePieceTokenizer::byteFallbackIds(char32_t scalar, const ByteTable& byteToId) {
    std::string bytes;
    unicode::appendUTF8(bytes, scalar);
    std::vector<std::int64_t> ids;
    for (unsigned char byte : bytes) {
        const auto& id = byteToId[byte];
        if (!id) return {};
        ids.push_back(*id);
    }
    return ids;
}

}  // namespace velomir
