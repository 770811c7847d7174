/*
 * Runs text through preparation, tokenizing, grouping, phoneme conversion and spacing. The
 * function phonemes builds words with a hiragana reading and a category, tokens merges them and
 * decides after each one whether a space follows, and the flags are then written out as blanks.
 * The last passes work on the finished string, and their order matters because each looks for
 * characters that the one before has produced.
 */
#include "Velomir/TTS/Japanese/JapaneseCutlet.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/Japanese/JapaneseTextPreparation.hpp"

namespace velomir::JapaneseCutlet {
namespace {

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> set) {
    for (std::string_view item : set)
        if (text == item) return true;
    return false;
}

// Japanese quotes are recognised by surface, since their phonemes are curly quotes that the second
// list does not hold; brackets are recognised by phonemes.
bool opens(const Word& word, std::string_view ph) {
    return isOneOf(word.surface, {"「", "『", "«"}) || isOneOf(ph, {"(", "["});
}

bool closes(const Word& word, std::string_view ph) {
    return isOneOf(word.surface, {"」", "』", "»"}) || isOneOf(ph, {"]", ")", ".", ",", "?", "!", ":"});
}

// Greedy longest match from left to right. From word i it takes the run of equal categories, tries
// the whole run as a known word, then drops words from the end until two are left; without a match
// the word stands alone. With とうきょう, に, お and the known words とうきょうに and にお, the three together
// fail, the first two match, and お is left by itself because に is already used.
std::vector<Word> grouped(const std::vector<Word>& words, const std::unordered_set<std::string>& knownWords) {
    std::vector<Word> groups;
    size_t i = 0;
    while (i < words.size()) {
        size_t runEnd = i + 1;
        while (runEnd < words.size() && words[runEnd].charType == words[i].charType) ++runEnd;
        size_t groupEnd = i + 1;
        for (size_t j = runEnd; j > i + 1; --j) {
            std::string joined;
            for (size_t k = i; k < j; ++k) joined += words[k].surface;
            if (knownWords.count(joined)) {
                groupEnd = j;
                break;
            }
        }
        // Readings are concatenated here so that wordPhonemes later converts the group as one
        // word.
        Word group{"", "", words[i].charType};
        for (size_t k = i; k < groupEnd; ++k) {
            group.surface += words[k].surface;
            group.hira += words[k].hira;
        }
        groups.push_back(std::move(group));
        i = groupEnd;
    }
    return groups;
}

}  // namespace

std::vector<Token> tokens(const std::vector<Word>& words, const std::unordered_set<std::string>& knownWords) {
    std::vector<Token> result;
    for (const Word& word : grouped(words, knownWords)) {
        std::string ph = wordPhonemes(word);
        bool space = true;
        if (opens(word, ph)) {
            // The space before an opening mark belongs to the token before it, so that earlier
            // decision is overwritten, even after a closing mark.
            if (!result.empty()) result.back().space = true;
            space = false;
        } else if (closes(word, ph)) {
            if (!result.empty()) result.back().space = false;
        } else {
            // A word whose phonemes are a single blank is its own space and gets no second one.
            space = ph != " ";
        }
        result.push_back({std::move(ph), space});
    }
    // Done after spacing is settled, so a token emptied here keeps its flag; phonemes later
    // collapses the doubled blank.
    for (Token& token : result) token.surface = unicode::replacingOccurrences(token.surface, "っ", "");
    return result;
}

// Each blank is judged by its neighbours in the input, not in the output built so far. In "iʔ ta"
// the blank follows ʔ and precedes t, so it goes, giving "iʔta"; a blank at the end after ʔ goes
// too.
std::string fixGlottalSpacing(std::string_view text) {
    const std::vector<std::string> characters = unicode::characters(text);
    std::string out;
    for (size_t i = 0; i < characters.size(); ++i) {
        if (characters[i] != " ") {
            out += characters[i];
            continue;
        }
        const bool hasPrevious = i > 0, hasNext = i + 1 < characters.size();
        const std::string_view previous = hasPrevious ? std::string_view(characters[i - 1]) : "";
        const std::string_view next = hasNext ? std::string_view(characters[i + 1]) : "";
        bool keep;
        if (next == "ʔ")
            keep = !hasPrevious || isOneOf(previous, {"!", "\"", ",", ".", ":", ";", "?", "»", "—", "…", "”"});
        else if (!hasPrevious || previous != "ʔ")
            keep = true;
        else
            keep = hasNext && isOneOf(next, {"\"", "«", "“"});
        if (keep) out += ' ';
    }
    return out;
}

std::string phonemes(std::string_view text, const JapaneseTokenizer& tokenizer,
                     const std::unordered_set<std::string>& knownWords) {
    if (text.empty()) return "";
    std::vector<Word> words;
    for (const JapaneseTokenizer::Word& word : tokenizer.tokenize(preprocess(text))) {
        // The pronunciation is preferred, then the kana spelling, then the surface for words that
        // have neither.
        const std::string& reading = !word.pron.empty() ? word.pron : !word.kana.empty() ? word.kana : word.surface;
        // Dictionary words and all katakana count as hiragana, so they can join into one known
        // word; only unknown words of another category keep their own and break the run.
        const int64_t charType = word.charType == kKatakanaCategory ? kHiraganaCategory
                                 : word.isUnknown                   ? word.charType
                                                                    : kHiraganaCategory;
        words.push_back({word.surface, hiragana(reading), charType});
    }
    std::string joined;
    for (const Token& token : tokens(words, knownWords)) {
        joined += token.surface;
        if (token.space) joined += ' ';
    }
    // Splitting and rejoining reduces runs of blanks to one and removes those at both ends.
    std::string spaced = unicode::joined(unicode::splitOmittingEmpty(joined, ' '), " ");
    // Parentheses change only now because tokens looks for "(" and ")" when spacing, and before
    // fixGlottalSpacing because that looks for « and ».
    spaced = unicode::replacingOccurrences(unicode::replacingOccurrences(spaced, "(", "«"), ")", "»");
    return fixGlottalSpacing(spaced);
}

}  // namespace velomir::JapaneseCutlet
