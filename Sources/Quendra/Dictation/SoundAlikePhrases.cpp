// Heard forms of "done" and "send" and the loose tests built on them.
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Dictation/DictationText.hpp"
#include "Sources/Quendra/Vocabulary/CommandWordMatching.hpp"
#include "Sources/Quendra/Vocabulary/EndPhraseText.hpp"
#include "Sources/Quendra/Vocabulary/EndPhrases.hpp"
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"

#include <algorithm>
#include <cmath>

namespace quendra::DictationText {
namespace {

bool listed(const std::vector<std::string>& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

std::vector<std::string> phraseWords(std::string_view text) {
    std::vector<std::string> out;
    for (auto& word : PhraseMatcher::words(text)) out.push_back(std::move(word.word));
    return out;
}

// "send" with every heard form: this list and the end-phrase table's.
std::vector<std::string> sendForms() {
    std::vector<std::string> forms{"send"};
    forms.insert(forms.end(), sendSoundAlikes().begin(), sendSoundAlikes().end());
    // A form found in both lists is added twice, which is harmless: the forms serve as regex
    // alternatives and for membership tests.
    for (const auto& [word, heard] : endPhraseWordVariants())
        if (word == "send") forms.insert(forms.end(), heard.begin(), heard.end());
    return forms;
}

// Turns a similarity ratio back into a count of edits: 0.8 with a longer word of 5 characters
// gives 1. Rounding absorbs the floating-point error of the ratio.
int editDistance(const std::string& a, const std::string& b) {
    double longer = static_cast<double>(std::max(unicode::characters(a).size(), unicode::characters(b).size()));
    return static_cast<int>(std::lround((1.0 - textSimilarity(a, b)) * longer));
}

}  // namespace

const std::vector<std::string>& doneSoundAlikes() {
    static const std::vector<std::string> words{"done", "dun", "down", "dunn", "dan", "dumb", "don", "dont", "end"};
    return words;
}

const std::vector<std::string>& sendSoundAlikes() {
    static const std::vector<std::string> words{"central", "center", "centre", "sand", "sent", "said",
                                                "sense", "cent", "scent", "sin", "sun", "stand"};
    return words;
}

bool endsWithDoneSoundAlike(std::string_view text) {
    auto words = phraseWords(text);
    if (words.empty()) return false;
    if (listed(doneSoundAlikes(), words.back())) return true;
    // An ending split into "don" and "t" has a last word that is not on the list, so the pair is
    // tested separately.
    return words.back() == "t" && words.size() >= 2 && words[words.size() - 2] == "don";
}

// Builds a regex from the send phrase, with the "send" word widened to its heard forms, and
// returns the text before the match. It applies to phrases of one to three words that start with
// the current command word and contain "send"; others give nothing. With "power send", a text
// ending in "power, sent." matches.
std::optional<std::string> soundAlikeSendAtEnd(std::string_view text, std::string_view sendPhrase) {
    auto phrase = phraseWords(sendPhrase);
    std::string command = currentCommandWord();
    if (phrase.empty() || phrase.size() > 3 || phrase.front() != command || !listed(phrase, "send")) return std::nullopt;
    // The lookbehind stops the command word from matching as the tail of a longer word, such as
    // "power" in "empower".
    std::string pattern = "(?i)(?<![\\p{L}\\p{N}])";
    for (size_t i = 0; i < phrase.size(); ++i) {
        // At least one separator is needed between words, so "power, sent" can match but
        // "powersent" cannot.
        if (i) pattern += "[^\\p{L}\\p{N}]+";
        if (i == 0) {
            pattern += CommandWord::pattern(command, command != "power");
        } else if (phrase[i] == "send") {
            std::vector<std::string> escaped;
            for (const auto& form : sendForms()) escaped.push_back(naturallanguage::Regex::escapedPattern(form));
            pattern += "(?:" + unicode::joined(escaped, "|") + ")";
        } else {
            pattern += naturallanguage::Regex::escapedPattern(phrase[i]);
        }
    }
    // Closing punctuation may follow the phrase, but a letter or digit may not, so a heard form
    // cannot match just the beginning of a longer last word.
    auto regex = naturallanguage::Regex::compile(pattern + "[^\\p{L}\\p{N}]*$");
    if (!regex) return std::nullopt;
    auto match = regex->firstMatch(text);
    if (!match) return std::nullopt;
    return trimmedBeforePhrase(text.substr(0, match->range.start));
}

// Compares the last words of the text with the phrase one by one instead of by regex, so the
// command word itself may also be slightly misheard. The phrase needs a second word, because a
// loose match on the command word alone would be too weak.
std::optional<std::string> soundAlikePhraseAtEnd(std::string_view text, std::string_view phrase) {
    auto wanted = phraseWords(phrase);
    std::string command = currentCommandWord();
    if (wanted.size() < 2 || wanted.front() != command) return std::nullopt;
    auto words = PhraseMatcher::words(text);
    if (words.size() < wanted.size()) return std::nullopt;
    // Lines the phrase up with the end: 10 words and a 2-word phrase start at index 8.
    size_t start = words.size() - wanted.size();
    const std::string& first = words[start].word;
    auto firstOf = [](const std::string& w) { auto c = unicode::characters(w); return c.empty() ? std::string() : c.front(); };
    // A command word of up to 6 characters may be off by one edit, a longer one by two. The first
    // character must agree in either case, so "tower" is refused for "power".
    int allowed = unicode::characters(command).size() > 6 ? 2 : 1;
    if (firstOf(first) != firstOf(command) || editDistance(first, command) > allowed) return std::nullopt;
    auto heardSend = sendForms();
    for (size_t k = 1; k < wanted.size(); ++k) {
        const std::string& heard = words[start + k].word;
        // Just "done" and "send" have heard forms here; another word must match exactly.
        bool same = heard == wanted[k] || (wanted[k] == "done" && listed(doneSoundAlikes(), heard)) ||
                    (wanted[k] == "send" && listed(heardSend, heard));
        if (!same) return std::nullopt;
    }
    std::string_view before = text.substr(0, words[start].range.begin);
    // An apostrophe right before the first word means it is the tail of a contraction or opens a
    // quotation, so it is not taken as a command.
    if (before.ends_with("'") || before.ends_with("\u2019")) return std::nullopt;
    return trimmedBeforePhrase(before);
}

}  // namespace quendra::DictationText
