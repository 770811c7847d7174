#pragma once
// The symbols the LuxTTS voice reads, one Unicode scalar each: the pad "_", the space, the
// marks the G2P keeps, the Latin letters and the IPA symbols of espeak-ng's English, in the
// order the generated test set numbers them. And the mapping of any IPA reading into them: a
// symbol outside the set becomes its nearest member or is dropped, and every such change is
// counted so the data build can report it.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace luxttsdata {

// Every token in id order (index 0 is "_").
const std::vector<std::string>& luxTtsVocabulary();

class SymbolMapper {
public:
    SymbolMapper();
    // `reading` with every symbol outside the vocabulary replaced by its nearest member or dropped.
    std::string map(std::string_view reading);
    // Symbol → how often it was replaced (by the member named) or dropped (when the member is "").
    struct Change {
        std::string replacement;
        std::size_t count = 0;
    };
    const std::map<std::string, Change>& changes() const { return changes_; }
    std::size_t replacedCount() const;
    std::size_t droppedCount() const;

private:
    std::set<std::u32string> members_;
    std::map<std::string, Change> changes_;
};

}  // namespace luxttsdata
