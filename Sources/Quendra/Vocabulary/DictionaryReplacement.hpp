#pragma once
// The dictionary replacement engine: every dictated text gets the user's spellings in place of
// the forms they are heard as, whole words only and ignoring case. Forms of letters, numbers and
// blanks go through one word trie; forms with any other character ("C++", "Q&A", ".zip") each
// get a whole-word expression, run longest form first before the trie. The compiled pair is
// kept for the last entry list seen, behind one lock, so any thread may apply the dictionary.
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendra {

struct CompiledDictionary {
    PhraseMatcher matcher;
    std::vector<std::pair<naturallanguage::Regex, std::string>> symbolForms;  // (form, term)
};

// The product's own name, always applied ahead of the user's words; the same id for the whole
// run, which keeps the compile cache valid between dictations.
const std::vector<DictionaryEntry>& builtInDictionaryEntries();

// The compiled matchers of the whole list (built-in entries included); an unchanged list is
// answered from the cache. The result is immutable and may outlive later compilations.
std::shared_ptr<const CompiledDictionary> compileDictionary(
    const std::vector<DictionaryEntry>& entries);

// The text with the built-in entries and then the user's `entries` applied; never fails.
std::string applyDictionary(std::string_view text, const std::vector<DictionaryEntry>& entries);

}  // namespace quendra
