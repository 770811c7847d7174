#pragma once
// The byte-pair-encoding member of the package's tokenizer family: reads a model's
// "tokenizer.json" (HuggingFace's format, model type "BPE", merges written as "left right"
// strings) and turns one word or short phrase into the model's token ids. There is no decoding
// direction; the model's id-to-piece vocabulary does that. Immutable once loaded, so one
// instance may be shared by any number of threads.
//
// Texts compare by canonical equivalence: vocabulary keys, merge parts and added tokens are
// kept in NFC, and so are the symbols an encoding builds.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velomir {

class BpeTokenizer {
public:
    class Error : public std::runtime_error {
    public:
        enum class Case { fileNotFound, invalidJSON, missingField, unsupportedTokenizerType };
        static Error fileNotFound(const std::filesystem::path& file);
        static Error invalidJSON(std::string text);
        static Error missingField(std::string field);
        static Error unsupportedTokenizerType(std::string type);

        Case errorCase() const noexcept { return case_; }
        // The file's path, the text, the field or the type found.
        const std::string& payload() const noexcept { return payload_; }

    private:
        Error(Case errorCase, std::string description, std::string payload);
        Case case_;
        std::string payload_;
    };

    static constexpr std::string_view fileName = "tokenizer.json";
    static constexpr std::string_view wordStartMark = "\u2581";

    // Reads `folder`/tokenizer.json. Throws Error, or passes on the file read's error and the
    // JSON parser's own error (nlohmann::json::parse_error) unchanged.
    static std::shared_ptr<const BpeTokenizer> load(const std::filesystem::path& folder);

    // Lower-cased, NFKC, blanks as word marks (one in front with `addPrefix`), merged by rank;
    // one id per final symbol: its added token, its piece, else "<unk>" (added, then piece),
    // else 0. Empty for an empty word without prefix. Never fails.
    std::vector<int> encodeWord(std::string_view word, bool addPrefix) const;

    const std::unordered_map<std::string, int>& vocab() const noexcept { return vocab_; }
    // In file order; a pair's rank is its first position.
    const std::vector<std::pair<std::string, std::string>>& merges() const noexcept { return merges_; }
    const std::unordered_map<std::string, int>& addedTokens() const noexcept { return addedTokens_; }

    BpeTokenizer(std::unordered_map<std::string, int> vocab, std::vector<std::pair<std::string, std::string>> merges,
                 std::unordered_map<std::string, int> addedTokens);

private:
    int idOf(const std::string& symbol) const;

    std::unordered_map<std::string, int> vocab_;
    std::vector<std::pair<std::string, std::string>> merges_;
    std::unordered_map<std::string, int> addedTokens_;
    // The first rank of each pair (keyed by the left part's length, the left and the right part).
    std::unordered_map<std::string, std::size_t> ranks_;
};

}  // namespace velomir
