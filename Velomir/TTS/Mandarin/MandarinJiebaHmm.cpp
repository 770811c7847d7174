/*
 * Turns three binary tables into log probabilities and uses them to split Chinese text into words.
 * Parsing refuses wrong sizes, invalid scalars and values that are not log probabilities, so the
 * search can add and compare scores without checking them. The cut fills one row of four state
 * scores per character, remembers the best predecessor of each state, then walks back from the
 * last character to get the tags. A word closes at each end or single tag. Encoding is the reverse
 * of parsing, up to single precision.
 */
#include "Velomir/TTS/Mandarin/MandarinJiebaHmm.hpp"

#include "Platform/Foundation/LittleEndian.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace velomir {

std::optional<JiebaHmmState> jiebaHmmStateFromRawValue(int rawValue) {
    // The range check comes before the cast because raw values index four-element arrays
    // elsewhere.
    if (rawValue < 0 || rawValue > 3) return std::nullopt;
    return JiebaHmmState(rawValue);
}

MandarinJiebaHmmTables::LoadError MandarinJiebaHmmTables::LoadError::truncated(const std::string& name) {
    // The name is placed in the sentence as given, so callers add detail to it, as in "emit
    // codepoint U+d800".
    return LoadError(Case::truncated, "Jieba HMM table " + name + " is truncated");
}

MandarinJiebaHmmTables::LoadError MandarinJiebaHmmTables::LoadError::wrongSize(const std::string& name,
                                                                              std::size_t expected, std::size_t actual) {
    return LoadError(Case::wrongSize, "Jieba HMM table " + name + " has size " + std::to_string(actual) +
                                          " bytes, expected " + std::to_string(expected));
}

MandarinJiebaHmmTables::MandarinJiebaHmmTables(Scores start, std::array<Scores, 4> trans,
                                               std::unordered_map<char32_t, Scores> emit)
    : start_(start), trans_(trans), emit_(std::move(emit)) {}

namespace {

// Four bytes of scalar plus four floats of four bytes: 4 + 4 * 4 = 20.
constexpr std::size_t kRecordBytes = 20;

// Does no bounds check; the caller must have made sure that offset + 4 lies within the bytes.
std::uint32_t readU32(std::string_view bytes, std::size_t offset) {
    return foundation::littleEndian<std::uint32_t>(bytes.data() + offset);
}

// A log probability: −∞ (never) is one, NaN and +∞ are not and name their table and position.
double readFloat(std::string_view bytes, std::size_t offset, const char* table) {
    const float value = foundation::littleEndianFloat(bytes.data() + offset);
    // NaN would fail every `best < score` test in cut, and +∞ added to −∞ gives NaN, so both are
    // stopped here.
    if (std::isnan(value) || value == std::numeric_limits<float>::infinity())
        throw MandarinJiebaHmmTables::LoadError::truncated(std::string(table) + " value at byte " + std::to_string(offset) +
                                                           " (not a log probability)");
    return double(value);
}

void appendU32(std::string& out, std::uint32_t value) {
    // Lowest byte first whatever the host's order: 0x4E00 becomes 00 4E 00 00.
    for (int i = 0; i < 4; ++i) out += char((value >> (8 * i)) & 0xFF);
}

void appendFloat(std::string& out, double value) { appendU32(out, std::bit_cast<std::uint32_t>(float(value))); }

std::string hex(std::uint32_t value) {
    // Eight hex digits hold any 32-bit value. to_chars writes lowercase and no terminator, so the
    // length comes from its end pointer.
    char digits[8];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
    return std::string(digits, result.ptr);
}

}  // namespace

MandarinJiebaHmmTables MandarinJiebaHmmTables::parse(std::string_view start, std::string_view trans,
                                                     std::string_view emit) {
    // Each size is checked before its table is read, as the readers rely on it. Tables are checked
    // in the order start, trans, emit, and the first failure is the one reported.
    if (start.size() != 16) throw LoadError::wrongSize("start", 16, start.size());
    Scores startScores{};
    for (std::size_t s = 0; s < 4; ++s) startScores[s] = readFloat(start, 4 * s, "start");
    if (trans.size() != 64) throw LoadError::wrongSize("trans", 64, trans.size());
    std::array<Scores, 4> transScores{};
    // A row takes 16 bytes: the score from end (2) to single (3) sits at 16 * 2 + 4 * 3 = 44.
    for (std::size_t from = 0; from < 4; ++from)
        for (std::size_t to = 0; to < 4; ++to) transScores[from][to] = readFloat(trans, 16 * from + 4 * to, "trans");
    // An empty table passes and gives no records; then every character scores the floor.
    if (emit.size() % kRecordBytes != 0)
        throw LoadError::truncated("emit (size not a multiple of " + std::to_string(kRecordBytes) + ")");
    std::unordered_map<char32_t, Scores> emitScores;
    emitScores.reserve(emit.size() / kRecordBytes);
    for (std::size_t offset = 0; offset < emit.size(); offset += kRecordBytes) {
        const std::uint32_t scalar = readU32(emit, offset);
        // Surrogates and numbers above 0x10FFFF are not Unicode scalars, so no character could
        // ever look them up.
        if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
            throw LoadError::truncated("emit codepoint U+" + hex(scalar));
        Scores scores{};
        // The offset counts from the start of the table, so a bad first value in the second record
        // is reported at byte 20 + 4 = 24.
        for (std::size_t s = 0; s < 4; ++s) scores[s] = readFloat(emit, offset + 4 + 4 * s, "emit");
        // For a repeated scalar the later record replaces the earlier one.
        emitScores.insert_or_assign(char32_t(scalar), scores);
    }
    return MandarinJiebaHmmTables(startScores, transScores, std::move(emitScores));
}

MandarinJiebaHmmTables MandarinJiebaHmmTables::load(const std::filesystem::path& folder) {
    // All three files are read before any is parsed, so a file that cannot be read is reported
    // ahead of a damaged one.
    const auto start = foundation::readFileText(folder / "jieba_hmm_start.bin", maximumFileBytes);
    const auto trans = foundation::readFileText(folder / "jieba_hmm_trans.bin", maximumFileBytes);
    const auto emit = foundation::readFileText(folder / "jieba_hmm_emit.bin", maximumFileBytes);
    return parse(start, trans, emit);
}

MandarinJiebaHmmTables::EncodedTables MandarinJiebaHmmTables::encoded() const {
    EncodedTables out;
    for (const double value : start_) appendFloat(out.start, value);
    for (const auto& row : trans_)
        for (const double value : row) appendFloat(out.trans, value);
    // The pointers refer to the map's own entries, which stay put while this const method runs.
    // Sorting them makes equal tables give equal bytes, as a hash map has no fixed order.
    std::vector<const std::pair<const char32_t, Scores>*> records;
    for (const auto& entry : emit_) records.push_back(&entry);
    // Keys are unique, so any sort gives the one ascending order.
    std::sort(records.begin(), records.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* record : records) {
        appendU32(out.emit, std::uint32_t(record->first));
        for (const double value : record->second) appendFloat(out.emit, value);
    }
    return out;
}

const std::array<JiebaHmmState, 4>& MandarinJiebaHmm::states() {
    static constexpr std::array<JiebaHmmState, 4> order = {JiebaHmmState::begin, JiebaHmmState::middle,
                                                           JiebaHmmState::end, JiebaHmmState::single};
    return order;
}

const std::array<JiebaHmmState, 2>& MandarinJiebaHmm::previousStates(JiebaHmmState state) {
    using S = JiebaHmmState;
    // Rows are indexed by the raw value of the state. A new word can only follow end or single,
    // and the inside of a word only begin or middle.
    static constexpr std::array<std::array<S, 2>, 4> table = {{
        {S::end, S::single},     // before begin
        {S::middle, S::begin},   // before middle
        {S::begin, S::middle},   // before end
        {S::single, S::end},     // before single
    }};
    return table[std::size_t(rawValue(state))];
}

std::vector<std::string> MandarinJiebaHmm::cut(std::string_view text) const {
    const auto characters = unicode::graphemeClusters(text);
    const std::size_t n = characters.size();
    // Without this return, `n - 1` below would wrap around for empty text.
    if (n == 0) return {};
    if (n == 1) return {std::string(characters[0])};
    constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
    // Lives for the whole call because the lambda below returns references to it. Its size
    // swallows ordinary scores in rounding, so an unknown character often leaves ties, which the
    // order in previousStates settles.
    const MandarinJiebaHmmTables::Scores floor{floorLogProbability, floorLogProbability, floorLogProbability,
                                               floorLogProbability};
    const auto emission = [&](std::string_view character) -> const MandarinJiebaHmmTables::Scores& {
        const auto scalars = unicode::codePoints(character);
        // A cluster of several code points, such as a letter with a combining mark, cannot be a
        // key and gets the floor.
        if (scalars.size() != 1) return floor;
        const auto found = tables_.emit().find(scalars[0]);
        return found == tables_.emit().end() ? floor : found->second;
    };
    using Row = std::array<double, 4>;
    // Scores are doubles since two floors already sum to -6.28e38, past the range of a 32-bit
    // float. In row 0 middle and end stay at −∞, as text cannot start inside a word.
    std::vector<Row> scores(n, Row{minusInfinity, minusInfinity, minusInfinity, minusInfinity});
    std::vector<std::array<JiebaHmmState, 4>> back(n);
    const auto& first = emission(characters[0]);
    for (const auto state : {JiebaHmmState::begin, JiebaHmmState::single}) {
        const auto s = std::size_t(rawValue(state));
        scores[0][s] = tables_.start()[s] + first[s];
    }
    for (std::size_t t = 1; t < n; ++t) {
        const auto& emitted = emission(characters[t]);
        for (const auto state : states()) {
            const auto s = std::size_t(rawValue(state));
            const auto& allowed = previousStates(state);
            double best = minusInfinity;
            // If both predecessors are at −∞ no score beats `best`, and this default still gives
            // the walk back a state to follow.
            JiebaHmmState bestPrevious = allowed[0];
            for (const auto previous : allowed) {
                const auto p = std::size_t(rawValue(previous));
                // Regrouping this sum could change its rounding, and with it which paths tie.
                const double score = emitted[s] + (scores[t - 1][p] + tables_.trans()[p][s]);
                // Strictly less, so on a tie the predecessor listed first stays.
                if (best < score) {
                    best = score;
                    bestPrevious = previous;
                }
            }
            scores[t][s] = best;
            back[t][s] = bestPrevious;
        }
    }
    const auto& last = scores[n - 1];
    std::vector<JiebaHmmState> path(n);
    // Text cannot stop inside a word, so only end and single compete here, and a tie goes to end.
    path[n - 1] = last[std::size_t(rawValue(JiebaHmmState::end))] >= last[std::size_t(rawValue(JiebaHmmState::single))]
                      ? JiebaHmmState::end
                      : JiebaHmmState::single;
    // Row 0 of `back` is never read. The loop stops at t = 1, before the unsigned index could
    // wrap.
    for (std::size_t t = n - 1; t >= 1; --t) path[t - 1] = back[t][std::size_t(rawValue(path[t]))];
    std::vector<std::string> words;
    std::size_t next = 0;
    const auto emitWord = [&](std::size_t from, std::size_t through) {
        std::string word;
        for (std::size_t i = from; i <= through; ++i) word += characters[i];
        words.push_back(std::move(word));
    };
    for (std::size_t i = 0; i < n; ++i) {
        // The tags begin, end, begin, end over 世界中国 close words at indexes 1 and 3, giving 世界 and
        // 中国.
        if (path[i] == JiebaHmmState::end || path[i] == JiebaHmmState::single) {
            emitWord(next, i);
            next = i + 1;
        }
    }
    if (next < n) emitWord(next, n - 1);
    return words;
}

}  // namespace velomir
