/*
 * Maps each language to its display name and tag token, and builds the decoder's ten-token prompt
 * from that tag. One switch holds both facts, so displayName, tokenId and prompt cannot disagree
 * about a language.
 */
#include "Velomir/ASR/Offline/Cohere/CohereAsrConfig.hpp"

namespace velomir::CohereAsrConfig {
namespace {

struct LanguageFacts {
    std::string_view displayName;
    std::int64_t tokenId;
};

LanguageFacts factsOf(Language language) {
    switch (language) {
    case Language::english: return {"English", 62};
    case Language::french: return {"French", 69};
    case Language::german: return {"German", 76};
    case Language::spanish: return {"Spanish", 169};
    case Language::italian: return {"Italian", 97};
    case Language::portuguese: return {"Portuguese", 149};
    case Language::dutch: return {"Dutch", 60};
    case Language::polish: return {"Polish", 148};
    case Language::greek: return {"Greek", 77};
    case Language::arabic: return {"Arabic", 28};
    case Language::japanese: return {"Japanese", 98};
    case Language::chinese: return {"Chinese", 50};
    case Language::vietnamese: return {"Vietnamese", 194};
    case Language::korean: return {"Korean", 110};
    }
    // Reached only by a value that is no enumerator, such as a cast integer; it is treated as
    // English.
    return {"English", 62};
}

}  // namespace

std::string_view displayName(Language language) { return factsOf(language).displayName; }
std::int64_t tokenId(Language language) { return factsOf(language).tokenId; }

// Only positions 4 and 5 vary. French, with tag 69, gives 13764 7 4 16 69 69 5 9 11 13.
std::array<std::int64_t, 10> prompt(Language language) {
    const auto tag = tokenId(language);
    return {13764, 7, 4, 16, tag, tag, 5, 9, 11, 13};
}

}  // namespace velomir::CohereAsrConfig
