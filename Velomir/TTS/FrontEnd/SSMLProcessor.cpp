/*
 * Turns marked-up text into plain text plus pronunciation overrides tied to word positions. The
 * parser hands over the elements from the last to the first, and each is cut out of a working copy
 * and replaced by its spoken form, so byte offsets taken from the input stay valid for the
 * elements still to come. Content positions recorded along the way are shifted as earlier text
 * grows or shrinks. Words are counted only after the last replacement, because an override's index
 * refers to the returned text.
 */
#include "Velomir/TTS/FrontEnd/SSMLProcessor.hpp"

#include "Platform/Foundation/Overloaded.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/FrontEnd/SSMLTagParser.hpp"
#include "Velomir/TTS/FrontEnd/SayAsInterpreter.hpp"

#include <algorithm>
#include <ranges>

namespace velomir::SSMLProcessor {
namespace {

// Takes one grapheme cluster. Letters and numbers are judged by its first code point, joiners by
// the whole cluster, emoji by any code point in it.
bool isWordCharacter(std::string_view character) {
    const auto scalars = unicode::codePoints(character);
    if (scalars.empty()) return false;
    if (unicode::isAlphabetic(scalars.front()) || unicode::hasNumericValue(scalars.front())) return true;
    if (std::ranges::find(wordJoiners, character) != std::end(wordJoiners)) return true;
    return std::ranges::any_of(scalars, [](char32_t c) { return unicode::isEmojiPresentation(c) || unicode::isEmoji(c); });
}

// The words closed before byte offset `place` of `text`: runs of word characters followed,
// before `place`, by a character that is not one.
std::int64_t wordsClosedBefore(std::string_view text, std::size_t place) {
    std::int64_t closed = 0;
    bool inWord = false;
    std::size_t offset = 0;
    for (const auto character : unicode::graphemeClusters(text)) {
        if (offset >= place) break;
        offset += character.size();
        const bool word = isWordCharacter(character);
        if (inWord && !word) ++closed;
        inWord = word;
    }
    return closed;
}

TtsPhoneticOverride overrideFor(const SSMLParsedTag::Phoneme& phoneme) {
    TtsPhoneticOverride made;
    const std::string trimmed(unicode::trimmingBlanks(phoneme.ph));
    // Splitting an empty value would give no piece at all, so a value without a space is stored
    // directly and yields one token.
    if (trimmed.find(' ') == std::string::npos) made.tokens = {trimmed};
    else made.tokens = unicode::splitOmittingEmpty(trimmed, ' ');
    for (char32_t c : unicode::codePoints(phoneme.ph)) made.scalarTokens.push_back(unicode::utf8(std::u32string(1, c)));
    made.raw = phoneme.ph;
    made.word = std::string(unicode::trimmingBlanks(phoneme.content));
    return made;
}

}  // namespace

SSMLProcessingResult process(std::string_view input) {
    if (input.find('<') == std::string_view::npos) return {std::string(input), {}};
    std::string text(input);
    struct Placed {
        TtsPhoneticOverride phoneticOverride;
        std::size_t contentStart;  // in the text as it is now
    };
    std::vector<Placed> placed;
    // The last element first: replacing it moves nothing before it, only the contents already
    // placed behind it.
    for (const auto& tag : SSMLTagParser::parseTags(input)) {
        const std::string spoken = std::visit(
            foundation::Overloaded{
                [&](const SSMLParsedTag::Phoneme& phoneme) {
                    placed.push_back({overrideFor(phoneme), tag.start});
                    return phoneme.content;
                },
                [](const SSMLParsedTag::Sub& sub) { return sub.alias; },
                [](const SSMLParsedTag::SayAs& sayAs) {
                    return SayAsInterpreter::interpret(sayAs.content, sayAs.interpretAs, sayAs.format);
                }},
            tag.type);
        const auto length = tag.end - tag.start;
        text.replace(tag.start, length, spoken);
        // The element just placed has an equal offset and stays put. If a 30-byte element at 10
        // becomes 5 bytes, content recorded at 50 moves to 25.
        for (auto& later : placed)
            if (later.contentStart > tag.start) later.contentStart = later.contentStart + spoken.size() - length;
    }
    SSMLProcessingResult result{std::move(text), {}};
    for (auto& [phoneticOverride, contentStart] : placed) {
        phoneticOverride.wordIndex = wordsClosedBefore(result.text, contentStart);
        result.phoneticOverrides.push_back(std::move(phoneticOverride));
    }
    // Placement ran from the back of the text to its front; a stable sort keeps that order among
    // equal indexes.
    std::ranges::stable_sort(result.phoneticOverrides, {}, &TtsPhoneticOverride::wordIndex);
    return result;
}

}  // namespace velomir::SSMLProcessor
