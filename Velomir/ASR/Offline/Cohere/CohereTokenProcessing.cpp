// The Cohere pipeline's token processing: score shaping before each greedy choice, the text of
// the generated ids, and the join of two windows' ids.
#include "Velomir/ASR/Offline/Cohere/CoherePipeline.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/ASR/Offline/LongClipWindows.hpp"

#include <algorithm>
#include <charconv>
#include <set>

namespace velomir {
namespace {

// The size is made signed so that a negative id compares as negative instead of wrapping to a huge
// index.
bool isValidPosition(std::int64_t id, const std::vector<float>& scores) {
    return id >= 0 && id < std::int64_t(scores.size());
}

// Decodes the pending bytes as one run, because a UTF-8 character may be spread over several byte
// pieces, and empties the buffer for the next run.
void flushBytes(std::string& bytes, std::string& out) {
    if (bytes.empty()) return;
    out += unicode::utf8(unicode::codePoints(bytes));
    bytes.clear();
}

}  // namespace

void CoherePipeline::applyRepetitionPenalty(std::vector<float>& scores, std::span<const std::int64_t> history,
                                            float penalty) {
    if (penalty == 1.0f || history.empty()) return;
    // The set makes an id that occurs several times in the history count once, so its score is
    // penalized once.
    const std::set<std::int64_t> distinct(history.begin(), history.end());
    for (const auto id : distinct) {
        if (!isValidPosition(id, scores)) continue;
        float& score = scores[std::size_t(id)];
        // Dividing a negative score would raise it, hence the two cases: with penalty 2, a score
        // of 3 becomes 1.5 and -3 becomes -6.
        score = score >= 0 ? score / penalty : score * penalty;
    }
}

void CoherePipeline::applyNoRepeatNgram(std::vector<float>& scores, std::span<const std::int64_t> history, int size) {
    const auto h = std::int64_t(history.size()), n = std::int64_t(size);
    // The key below needs the last n - 1 ids, so a shorter history has nothing to match.
    if (n < 1 || h < n - 1) return;
    std::set<std::int64_t> banned;
    if (n == 1) {
        banned.insert(history.begin(), history.end());
    } else {
        // The key is the beginning of the n-gram that the next id would complete. With n = 3 and
        // history 5 6 7 5 6 the key is 5 6, found at i = 0, so 7 is banned. The loop bound keeps
        // the key from matching itself at the end, where no id follows.
        const auto key = history.subspan(std::size_t(h - (n - 1)));
        for (std::int64_t i = 0; i + n <= h; ++i)
            if (std::equal(key.begin(), key.end(), history.begin() + i)) banned.insert(history[std::size_t(i + n - 1)]);
    }
    for (const auto id : banned)
        if (isValidPosition(id, scores)) scores[std::size_t(id)] = bannedScore;
}

std::optional<unsigned char> CoherePipeline::byteValue(std::string_view piece) {
    if (piece.size() != 6 || !piece.starts_with("<0x") || piece.back() != '>') return std::nullopt;
    // The two characters between "<0x" and ">", so "<0x41>" gives 41, the byte 65.
    std::string_view digits = piece.substr(3, 2);
    if (digits.front() == '+') digits.remove_prefix(1);  // a sign, as an unsigned parse allows it
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // Parsing stops at the first character that is not a hex digit, so "4G" is refused by the test
    // on the end pointer.
    if (error != std::errc() || end != digits.data() + digits.size() || value > 255) return std::nullopt;
    return static_cast<unsigned char>(value);
}

std::string CoherePipeline::detokenize(std::span<const std::int64_t> ids, const TokenVocabulary& vocabulary) {
    std::string out, bytes;
    for (const auto id : ids) {
        // Skipped ids do not flush, so byte pieces on either side of one still join into one
        // character.
        if (id < CohereAsrConfig::SpecialTokens::firstTextTokenId) continue;
        const auto found = vocabulary.find(id);
        if (found == vocabulary.end() || found->second.empty() || found->second.starts_with("<|")) continue;
        if (const auto byte = byteValue(found->second)) {
            bytes.push_back(char(*byte));
            continue;
        }
        // Pending bytes come before this piece in the text, so they must be written first; the
        // flush after the loop does the same for bytes that end the ids.
        flushBytes(bytes, out);
        out += found->second;
    }
    flushBytes(bytes, out);
    return displayText(out);
}

std::vector<std::int64_t> CoherePipeline::mergeTokens(const std::vector<std::int64_t>& accumulated,
                                                      const std::vector<std::int64_t>& next, int searchWindow,
                                                      int minOverlap) {
    return mergeWindowTokens(accumulated, next, searchWindow, minOverlap);
}

}  // namespace velomir
