/*
 * Rewrites espeak-ng's IPA into Kokoro's symbols by ordered text replacement and answers word
 * lookups from two tables, one of finished token lists and one of raw forms. fromText fills the
 * second table with views into a single shared text, and tokens runs kokoroPhonemes and
 * phonemeTokens on a raw form at each lookup without storing the result. Lookups don't normalize
 * their key, so the caller must pass it in the form keyOf produces.
 */
#include "Velomir/TTS/FrontEnd/KokoroEspeakLexicon.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneEnglishPhonemizer.hpp"

#include <algorithm>
#include <utility>

namespace velomir::KokoroEspeakFrontEnd {
namespace {

// In this order: ɜːɹ before ɜː, ɚ before ɹɹ.
const std::pair<std::string_view, std::string_view> kKokoroSymbols[] = {
    {"eɪ", "A"}, {"aɪ", "I"}, {"oʊ", "O"}, {"aʊ", "W"}, {"ɔɪ", "Y"}, {"dʒ", "ʤ"}, {"tʃ", "ʧ"}, {"ɾ", "T"},
    {"ɜːɹ", "ɜɹ"}, {"ɜː", "ɜɹ"}, {"ɚ", "əɹ"}, {"ɹɹ", "ɹ"}, {"oːɹ", "ɔɹ"}, {"ɐ", "ə"}, {"ᵻ", "ɪ"}, {"ː", ""}};

// The lexicon's key of a headword; an ASCII one without the Unicode tables (nearly every line).
std::string keyOf(std::string_view headword) {
    // Other ASCII characters are dropped, so "no-tab" becomes "notab" and a headword of
    // punctuation alone gives an empty key. One non-ASCII byte anywhere discards the partial key
    // and hands over the whole headword.
    std::string key;
    key.reserve(headword.size());
    for (const char c : headword) {
        if (static_cast<unsigned char>(c) >= 0x80) return KokoroAneEnglishPhonemizer::lexiconKey(headword);
        if (c >= 'A' && c <= 'Z') key += char(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\'') key += c;
    }
    return key;
}

}  // namespace

std::vector<std::string> phonemeTokens(std::string_view phonemes) {
    std::vector<std::string> tokens;
    // A stress mark is a code point too, so "kæfˈA" gives five tokens with ˈ on its own.
    for (const auto scalar : unicode::codePoints(phonemes)) {
        std::string token;
        unicode::appendUTF8(token, scalar);
        tokens.push_back(std::move(token));
    }
    return tokens;
}

std::string kokoroPhonemes(std::string_view ipa) {
    std::string out(ipa);
    // Each pair works on the result of those before it: "wˈɔːɾɚ" becomes "wˈɔːTɚ", "wˈɔːTəɹ", then
    // "wˈɔTəɹ". The bare ː must go last, since ɜː and oːɹ match only while it is there.
    for (const auto& [from, to] : kKokoroSymbols) out = unicode::replacingOccurrences(out, from, to);
    // A word's last vowel ɪ (espeak-ng's "the" before a vowel) as the set's i, the vowel of "happy".
    static constexpr std::string_view lax = "ɪ";
    for (auto at = out.find(lax); at != std::string::npos; at = out.find(lax, at + 1)) {
        const auto next = at + lax.size();
        if (next == out.size() || out[next] == ' ') out.replace(at, lax.size(), "i");
    }
    return out;
}

Lexicon::Lexicon(WordPhonemes words) : converted_(std::move(words)) {}

Lexicon Lexicon::fromText(std::string text) {
    Lexicon lexicon;
    // The text must reach its final place on the heap before any view is taken; copies of the
    // lexicon share it, which keeps their views valid.
    lexicon.text_ = std::make_shared<const std::string>(std::move(text));
    const std::string_view all = *lexicon.text_;
    lexicon.espeakForms_.reserve(std::count(all.begin(), all.end(), '\n') + 1);
    for (std::size_t start = 0; start < all.size();) {
        auto end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        const auto line = all.substr(start, end - start);
        start = end + 1;
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos || tab == 0) continue;
        const auto rest = line.substr(tab + 1);
        const auto form = rest.substr(0, rest.find('\t'));
        if (form.empty()) continue;
        const auto headword = line.substr(0, tab);
        auto key = keyOf(headword);
        if (key.empty()) continue;
        // "in" over "IN" (the state) and "In" (the element), "it" over "IT", whichever the word
        // list puts first.
        const bool own = headword == key;
        // The first line for a key stays until one whose headword equals the key replaces it,
        // once: with "IN", "In", "in", the third wins, and a later "in" changes nothing.
        const auto [entry, inserted] = lexicon.espeakForms_.try_emplace(std::move(key), Form{form, own});
        if (!inserted && own && !entry->second.ownHeadword) entry->second = Form{form, own};
    }
    return lexicon;
}

bool Lexicon::contains(const std::string& key) const { return converted_.count(key) || espeakForms_.count(key); }

std::optional<std::vector<std::string>> Lexicon::tokens(const std::string& key) const {
    if (const auto found = converted_.find(key); found != converted_.end()) return found->second;
    if (const auto found = espeakForms_.find(key); found != espeakForms_.end())
        return phonemeTokens(kokoroPhonemes(found->second.espeak));
    return std::nullopt;
}

}  // namespace velomir::KokoroEspeakFrontEnd
