#pragma once
// Word segmentation of a run of Chinese characters by jieba's four-state hidden Markov model:
// each character is tagged begin, middle or end of a longer word, or a word alone, by a Viterbi
// search over log probabilities read from three little-endian files of 32-bit floats:
//   jieba_hmm_start.bin  16 bytes: start[state]
//   jieba_hmm_trans.bin  64 bytes: trans[from][to], row-major
//   jieba_hmm_emit.bin   records of 20 bytes: scalar u32, then emit[state] for the 4 states
// States are indexed by their raw values. Immutable values, safe to share between threads.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velomir {

enum class JiebaHmmState { begin = 0, middle = 1, end = 2, single = 3 };
inline int rawValue(JiebaHmmState state) { return int(state); }
std::optional<JiebaHmmState> jiebaHmmStateFromRawValue(int rawValue);

class MandarinJiebaHmmTables {
public:
    using Scores = std::array<double, 4>;

    // "Jieba HMM table <name> is truncated" or "Jieba HMM table <name> has size <actual> bytes,
    // expected <expected>".
    class LoadError : public std::runtime_error {
    public:
        enum class Case { truncated, wrongSize };
        static LoadError truncated(const std::string& name);
        static LoadError wrongSize(const std::string& name, std::size_t expected, std::size_t actual);
        Case errorCase() const noexcept { return case_; }

    private:
        LoadError(Case errorCase, const std::string& description) : std::runtime_error(description), case_(errorCase) {}
        Case case_;
    };

    struct EncodedTables {
        std::string start, trans, emit;
    };

    static constexpr std::uintmax_t maximumFileBytes = 16u << 20;

    // The shapes are held by the types; the emission map is keyed by the character's scalar.
    MandarinJiebaHmmTables(Scores start, std::array<Scores, 4> trans, std::unordered_map<char32_t, Scores> emit);

    static MandarinJiebaHmmTables parse(std::string_view start, std::string_view trans, std::string_view emit);
    // Reads the three files by their names from `folder` (file errors unchanged), then parses.
    static MandarinJiebaHmmTables load(const std::filesystem::path& folder);
    // The three files' bytes, emission records in ascending scalar order, every value narrowed
    // to a 32-bit float.
    EncodedTables encoded() const;

    const Scores& start() const noexcept { return start_; }
    const std::array<Scores, 4>& trans() const noexcept { return trans_; }
    const std::unordered_map<char32_t, Scores>& emit() const noexcept { return emit_; }

    bool operator==(const MandarinJiebaHmmTables&) const = default;

private:
    Scores start_;
    std::array<Scores, 4> trans_;
    std::unordered_map<char32_t, Scores> emit_;
};

class MandarinJiebaHmm {
public:
    static const std::array<JiebaHmmState, 4>& states();
    // The emission score of every state for a character the table does not hold.
    static constexpr double floorLogProbability = -3.14e38;
    // The states allowed before `state`, in the order that decides ties.
    static const std::array<JiebaHmmState, 2>& previousStates(JiebaHmmState state);

    explicit MandarinJiebaHmm(MandarinJiebaHmmTables tables) : tables_(std::move(tables)) {}
    // Parses the three files' bytes; throws MandarinJiebaHmmTables::LoadError.
    MandarinJiebaHmm(std::string_view start, std::string_view trans, std::string_view emit)
        : tables_(MandarinJiebaHmmTables::parse(start, trans, emit)) {}

    // The words of `text` (grapheme clusters as written), in order; joined they give the text.
    std::vector<std::string> cut(std::string_view text) const;

    const MandarinJiebaHmmTables& tables() const noexcept { return tables_; }

private:
    MandarinJiebaHmmTables tables_;
};

}  // namespace velomir
