/*
 * Flattens lists and notices into one-line strings, so that one string comparison covers a whole
 * result, its order included, and a failed check can print both sides.
 */
#include "Sources/Quendra/Learner/AutoAddSelfTestText.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace quendra::DictionaryAutoAdd {

std::string dictionaryDigest(const std::vector<DictionaryEntry>& entries) {
    std::vector<std::string> items;
    // For example Quendra=kwen dra*, where the star marks a word added by itself.
    for (const auto& entry : entries) items.push_back(entry.term + "=" + entry.soundsLike + (entry.autoAdded == true ? "*" : ""));
    return unicode::joined(items, "|");
}

std::string suggestionDigest(const std::vector<DictionarySuggestion>& suggestions) {
    std::vector<std::string> items;
    // For example Kubernetes/cooper netties n2 new1 keep: two sightings counted, one of them new.
    // An unset number of new sightings prints as 0.
    for (const auto& s : suggestions)
        items.push_back(s.term + "/" + s.heard + " n" + std::to_string(s.count) + " new" +
                        std::to_string(s.newSightings.value_or(0)) + (s.keepAsSuggestion == true ? " keep" : "") +
                        (s.dismissed ? " ignored" : ""));
    return unicode::joined(items, "|");
}

std::string noticeDigest(const std::optional<WordNotices::Notice>& notice) {
    if (!notice) return "nothing";
    // The notice's kind is the index here, so the order of these words must follow the order of
    // the enum's values.
    static const char* kinds[] = {"first", "choose", "batch", "digest"};
    std::vector<std::string> terms;
    for (const auto& word : notice->words) terms.push_back(word.term);
    return std::string(kinds[static_cast<int>(notice->kind)]) + " " + unicode::joined(terms, "+");
}

std::string textList(const std::vector<std::string>& items) {
    std::vector<std::string> quoted;
    for (const auto& item : items) quoted.push_back("\"" + item + "\"");
    return valueList(quoted);
}

std::string valueList(const std::vector<std::string>& items) { return "[" + unicode::joined(items, ", ") + "]"; }

std::string boolText(bool value) { return value ? "true" : "false"; }

}  // namespace quendra::DictionaryAutoAdd
