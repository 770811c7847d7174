#pragma once
// Text to Supertonic-3 token ids: each text is normalized (NFKD, emoji dropped, dashes, quotes
// and brackets made plain, "e.g.," and "i.e.," spelled out, spaces tidied, a period added when
// no closing mark ends it), wrapped in its language tags ("<en>Hello.</en>") and mapped scalar by
// scalar through unicode_indexer.json's table: position v of the table is the id of the scalar
// of value v; a scalar past the table's end is −1. Each text gives 128 ids and a mask row of 128
// floats (1 on the used positions); a longer tagged text is cut to its first 128 scalars.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

class Supertonic3UnicodeProcessor {
public:
    struct Result {
        std::vector<std::vector<std::int64_t>> ids;  // one list of 128 per text
        std::vector<std::vector<float>> masks;       // one row of 128 per text
    };

    explicit Supertonic3UnicodeProcessor(std::vector<std::int64_t> indexer) : indexer_(std::move(indexer)) {}

    // Text i is in language i. Throws Supertonic3Error.unsupportedLanguage for a code outside the
    // 32 (exact, case-sensitive), and std::invalid_argument for lists of unequal length.
    Result process(const std::vector<std::string>& texts, const std::vector<std::string>& languages) const;

    // One text normalized and tagged; throws unsupportedLanguage as process does.
    static std::string taggedText(std::string_view text, const std::string& language);

    const std::vector<std::int64_t>& indexer() const noexcept { return indexer_; }

private:
    std::vector<std::int64_t> indexer_;
};

// Reads unicode_indexer.json, a JSON array of integers; throws std::runtime_error describing
// what is wrong with the file otherwise.
std::vector<std::int64_t> readSupertonic3Indexer(const std::string& path);

}  // namespace velomir
