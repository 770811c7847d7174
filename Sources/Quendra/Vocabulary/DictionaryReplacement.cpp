/*
 * Flattens dictionary entries into (form, term) pairs and applies them to a text in two passes.
 * Forms with symbols run first, one expression after another, and the word matcher then works on
 * their result. applyDictionary puts the built-in entries in front of the user's, so the cached
 * list is compared with both included.
 */
#include "Sources/Quendra/Vocabulary/DictionaryReplacement.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Vocabulary/WholeWordRegex.hpp"

#include <algorithm>
#include <mutex>

namespace quendra {
namespace {

using FormPair = std::pair<std::string, std::string>;  // (form, term)

// A form holding any character besides letters, numbers and white space.
bool isSymbolForm(std::string_view form) {
    for (const auto& piece : unicode::splitAtWhitespace(form)) {
        auto runs = unicode::letterOrDigitRuns(piece);
        // A piece is plain only when a single run covers it from end to end. In "C++" the run
        // stops early, in ".zip" it starts late, and "Q&A" has two.
        if (runs.size() != 1 || runs[0].begin != 0 || runs[0].end != piece.size()) return true;
    }
    return false;
}

std::vector<FormPair> formPairs(const std::vector<DictionaryEntry>& entries) {
    std::vector<FormPair> pairs;
    for (const auto& entry : entries) {
        std::string term(unicode::trimmingBlanks(entry.term));
        if (term.empty()) continue;
        // The term is its own first form, which is how "open zorblat" gets its capital without any
        // heard form listed.
        pairs.emplace_back(term, term);
        for (auto& form : entry.heardForms()) pairs.emplace_back(std::move(form), term);
    }
    return pairs;
}

std::shared_ptr<const CompiledDictionary> compile(const std::vector<DictionaryEntry>& entries) {
    std::vector<FormPair> wordPairs;
    std::vector<std::pair<size_t, FormPair>> symbolPairs;  // (characters of the form, pair)
    for (auto& pair : formPairs(entries)) {
        // std::move is only a cast here: the pair is emptied when emplace_back builds the element,
        // after characterCount has read the form.
        if (isSymbolForm(pair.first))
            symbolPairs.emplace_back(unicode::characterCount(pair.first), std::move(pair));
        else
            wordPairs.push_back(std::move(pair));
    }
    // A form that contains a shorter one must run before the shorter one can break it up; equal
    // lengths keep the order of the entries.
    std::stable_sort(symbolPairs.begin(), symbolPairs.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    auto compiled =
        std::make_shared<CompiledDictionary>(CompiledDictionary{PhraseMatcher(wordPairs), {}});
    // A form that yields no expression is left out and the others still apply.
    for (auto& [length, pair] : symbolPairs)
        if (auto regex = wholeWordRegex(pair.first))
            compiled->symbolForms.emplace_back(std::move(*regex), std::move(pair.second));
    return compiled;
}

struct CompileCache {
    std::mutex mutex;
    std::vector<DictionaryEntry> entries;
    std::shared_ptr<const CompiledDictionary> compiled;
};

CompileCache& compileCache() {
    static CompileCache cache;
    return cache;
}

}  // namespace

const std::vector<DictionaryEntry>& builtInDictionaryEntries() {
    static const std::vector<DictionaryEntry> entries{DictionaryEntry{
        foundation::UUID(), "Quendra", "quendra, quen dra, kwen dra, queen draw", std::nullopt}};
    return entries;
}

std::shared_ptr<const CompiledDictionary> compileDictionary(
    const std::vector<DictionaryEntry>& entries) {
    auto& cache = compileCache();
    // Compiling under the lock lets a second caller with the same list find the fresh result.
    std::lock_guard lock(cache.mutex);
    // Entries are compared by all their fields, so a change to an id or to autoAdded compiles
    // again even though the matching stays the same.
    if (cache.compiled && cache.entries == entries) return cache.compiled;
    cache.compiled = compile(entries);
    cache.entries = entries;
    return cache.compiled;
}

std::string applyDictionary(std::string_view text, const std::vector<DictionaryEntry>& entries) {
    std::vector<DictionaryEntry> all = builtInDictionaryEntries();
    all.insert(all.end(), entries.begin(), entries.end());
    auto compiled = compileDictionary(all);
    std::string current(text);
    // escapedTemplate makes the term literal, so "$0" in a term is inserted as written and not as
    // the matched text.
    for (const auto& [regex, term] : compiled->symbolForms)
        current = regex.replaceAll(current, naturallanguage::Regex::escapedTemplate(term));
    return compiled->matcher.replace(current);
}

}  // namespace quendra
