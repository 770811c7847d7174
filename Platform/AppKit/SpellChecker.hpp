#pragma once
// The desktop's spell checking: whether one word is spelled correctly in any of the languages
// the checker was made for. The correction learner asks it whether a typed word is an everyday
// word. Implementations may be asked from any thread.
#include <string>
#include <string_view>
#include <vector>

namespace appkit {

class SpellChecker {
public:
    virtual ~SpellChecker() = default;
    // One word, UTF-8; an empty word is never spelled correctly.
    virtual bool isSpelledCorrectly(std::string_view word) const = 0;
    // The dictionaries' languages it checks against ("en_US"), in the order they were chosen.
    virtual std::vector<std::string> languages() const = 0;
};

}  // namespace appkit
