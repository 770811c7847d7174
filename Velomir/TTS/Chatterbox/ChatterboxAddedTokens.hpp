#pragma once
// Added tokens cut out of a text before the rest is tokenized, for both Chatterbox tokenizers:
// at each character the tokens are tried longest content first (lengths in characters, contents
// compared as canonically equivalent text), the first match becomes an `Added` segment and the
// text between matches `Text` runs. The multilingual tokenizer tries only where a "[" stands;
// Nano's tries everywhere, inside words too.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velomir {

struct ChatterboxAddedToken {
    std::string content;
    int id = 0;
    std::size_t characterCount = 0;
    bool operator==(const ChatterboxAddedToken&) const = default;
};

namespace ChatterboxSegments {
struct Added {
    int id;
    bool operator==(const Added&) const = default;
};
struct Text {
    std::string run;
    bool operator==(const Text&) const = default;
};
using Segment = std::variant<Added, Text>;
}  // namespace ChatterboxSegments

// Orders `tokens` longest content first; equal lengths keep their order.
void sortLongestFirst(std::vector<ChatterboxAddedToken>& tokens);

// `tokens` longest first; `onlyAt` empty tries every character, else only that one.
std::vector<ChatterboxSegments::Segment> splitAtAddedTokens(std::string_view text,
                                                            std::span<const ChatterboxAddedToken> tokens,
                                                            std::string_view onlyAt = {});

}  // namespace velomir
