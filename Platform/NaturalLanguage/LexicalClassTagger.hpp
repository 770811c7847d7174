#pragma once
// Tells the lexical class of the word at a place in a text (noun, verb, particle, ...). No
// library on the system does this, so the Linux default tags nothing; tests and later backends
// inject a tagger that knows words.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace naturallanguage {

enum class LexicalClass {
    noun, verb, adjective, adverb, pronoun, determiner, particle, preposition, number, conjunction, interjection,
    punctuation, otherWord
};

// The class of a tag's name ("noun", "verb", ... as the enumerators are spelled).
std::optional<LexicalClass> lexicalClassNamed(std::string_view name);

class LexicalClassTagger {
public:
    virtual ~LexicalClassTagger() = default;
    // The class of the word that starts at byte `offset` of the UTF-8 `text`, if known.
    virtual std::optional<LexicalClass> lexicalClassAt(std::string_view text, std::size_t offset) const = 0;
};

class NullLexicalClassTagger final : public LexicalClassTagger {
public:
    std::optional<LexicalClass> lexicalClassAt(std::string_view, std::size_t) const override { return std::nullopt; }
};

// Knows a fixed table of words; the word at an offset runs to the next white space or end of
// text and matches a listed word exactly.
class TableLexicalClassTagger final : public LexicalClassTagger {
public:
    void add(std::string word, LexicalClass lexicalClass);
    std::optional<LexicalClass> lexicalClassAt(std::string_view text, std::size_t offset) const override;

private:
    std::map<std::string, LexicalClass, std::less<>> words_;
};

}  // namespace naturallanguage
