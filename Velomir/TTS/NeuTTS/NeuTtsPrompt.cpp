/*
 * Builds the token sequence that the prefill model reads and turns generated ids back into codec
 * codes. buildInputIds() normalizes the reference transcript and the new text, encodes them,
 * frames them with markers and appends the reference codes shifted by the id of the first speech
 * token; speechCodes() undoes that shift. The marker ids are looked up in the given tokenizer on
 * each call, so both directions have to use the same tokenizer. Prompt problems leave as
 * PromptError, while JSON and file errors pass through unchanged.
 */
#include "Velomir/TTS/NeuTTS/NeuTtsPrompt.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsConstants.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace velomir::NeuTtsPrompt {

namespace {

template <std::size_t N>
std::string joinedWords(const std::array<std::string_view, N>& words) {
    std::string out;
    for (const auto word : words) {
        if (!out.empty()) out += ", ";
        out += word;
    }
    return out;
}

// Scans left to right and resumes after each match, so inserted text is never searched again.
std::string replacingEvery(const std::string& text, std::string_view find, std::string_view replacement) {
    // An empty search string would match at `from` without advancing it, and the loop below would
    // never end.
    if (find.empty()) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(find, from)) != std::string::npos; from = at + find.size())
        out.append(text, from, at - from).append(replacement);
    out.append(text, from);
    return out;
}

// Touches only a to z, whatever the locale; "happy" becomes the "HAPPY" inside "<|HAPPY|>".
std::string upperAscii(std::string_view word) {
    std::string out(word);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

SpeakerReference SpeakerReference::fromJSON(std::string_view json) {
    const auto root = nlohmann::json::parse(json);
    SpeakerReference reference;
    // at() throws on a missing key, whereas operator[] on a const object requires the key to
    // exist.
    reference.codes = root.at("codes").get<std::vector<int>>();
    reference.text = root.at("text").get<std::string>();
    return reference;
}

SpeakerReference SpeakerReference::read(const std::filesystem::path& file) {
    // A clip's codes and its text take some KB; a larger file is no reference.
    constexpr std::uintmax_t maximumBytes = 4u << 20;
    return fromJSON(foundation::readFileText(file, maximumBytes));
}

// Writes just the two keys that fromJSON() reads, so the result parses back to an equal reference.
// dump() throws when the text is not valid UTF-8.
std::string SpeakerReference::json() const { return nlohmann::json{{"codes", codes}, {"text", text}}.dump(); }

PromptError::PromptError(Case errorCase, const std::string& description)
    : std::runtime_error(description), case_(errorCase) {}

PromptError PromptError::unknownSpeaker(const std::string& name) {
    return {Case::unknownSpeaker, "Unknown speaker '" + name + "'. Available: " + joinedWords(NeuTtsConstants::speakers)};
}

PromptError PromptError::unknownEmotion(const std::string& word) {
    return {Case::unknownEmotion, "Unknown emotion '" + word + "'. Available: " + joinedWords(NeuTtsConstants::emotions)};
}

PromptError PromptError::missingSpecialToken(const std::string& token) {
    return {Case::missingSpecialToken, "Special token " + token + " missing from tokenizer vocabulary"};
}

PromptError PromptError::promptTooLong(std::size_t count, int limit) {
    return {Case::promptTooLong, "Prompt is " + std::to_string(count) + " tokens; prefill window is " +
                                     std::to_string(limit) + ". Use shorter text."};
}

int specialTokenId(std::string_view token, const NeuTtsBpeTokenizer& tokenizer) {
    const std::string key(token);
    if (const auto added = tokenizer.addedTokens().find(key); added != tokenizer.addedTokens().end())
        return added->second;
    if (const auto piece = tokenizer.vocab().find(key); piece != tokenizer.vocab().end()) return piece->second;
    throw PromptError::missingSpecialToken(key);
}

std::string normalizeText(std::string_view text) {
    std::string out(text);
    // NFKC leaves curly quotes as they are, so they need this explicit replacement.
    for (const auto quote : {"\u2018", "\u2019"}) out = replacingEvery(out, quote, "'");
    for (const auto quote : {"\u201C", "\u201D"}) out = replacingEvery(out, quote, "\"");
    return unicode::normalizedNFKC(out);
}

std::vector<int> buildInputIds(const NeuTtsBpeTokenizer& tokenizer, std::string_view text,
                               const SpeakerReference& reference, std::string_view emotion) {
    const auto& emotions = NeuTtsConstants::emotions;
    // The match is exact and case-sensitive: "happy" passes, "Happy" is refused.
    if (std::find(emotions.begin(), emotions.end(), emotion) == emotions.end())
        throw PromptError::unknownEmotion(std::string(emotion));
    const std::string transcript = normalizeText(reference.text);
    const std::string newText = normalizeText(text);
    std::vector<int> words;
    if (emotion == NeuTtsConstants::defaultEmotion) {
        // Encoded as one string, so the blank between the two texts becomes part of the tokens.
        words = tokenizer.encode(transcript + " " + newText);
    } else {
        // Here the emotion token takes the place of the joining blank. The texts are encoded
        // apart, so no merge can reach across it.
        const int emotionId = specialTokenId("<|" + upperAscii(emotion) + "|>", tokenizer);
        words = tokenizer.encode(transcript);
        words.push_back(emotionId);
        const auto rest = tokenizer.encode(newText);
        words.insert(words.end(), rest.begin(), rest.end());
    }
    const int speech0 = specialTokenId(firstSpeechToken, tokenizer);
    const int start = specialTokenId(textPromptStart, tokenizer);
    const int end = specialTokenId(textPromptEnd, tokenizer);
    const int generation = specialTokenId(speechGenerationStart, tokenizer);

    std::vector<int> ids{start};
    ids.insert(ids.end(), words.begin(), words.end());
    ids.push_back(end);
    ids.push_back(generation);
    // Codec code c becomes the id c places after the first speech token: with speech0 = 1000, code
    // 7 is written as 1007.
    for (const int code : reference.codes) ids.push_back(speech0 + code);
    // Counts markers, words and reference codes together. Exactly 768 ids pass and nothing is cut
    // to fit; the synthesizer copies the ids into an array of that fixed length and depends on
    // this limit.
    if (ids.size() > std::size_t{NeuTtsConstants::prefillLength})
        throw PromptError::promptTooLong(ids.size(), NeuTtsConstants::prefillLength);
    return ids;
}

std::vector<int> speechCodes(const std::vector<int>& tokenIds, const NeuTtsBpeTokenizer& tokenizer) {
    const int speech0 = specialTokenId(firstSpeechToken, tokenizer);
    std::vector<int> codes;
    for (const int id : tokenIds) {
        // The subtraction is done in 64 bits so that extreme ids cannot overflow int. With speech0
        // = 1000, id 999 gives -1 and is dropped, and id 1003 gives code 3.
        const std::int64_t code = std::int64_t{id} - speech0;
        if (code >= 0 && code < NeuTtsConstants::codebookSize) codes.push_back(static_cast<int>(code));
    }
    return codes;
}

}  // namespace velomir::NeuTtsPrompt
