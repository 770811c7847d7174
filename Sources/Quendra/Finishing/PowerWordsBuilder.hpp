#pragma once
// The state while one text is formatted by its commands: finished lines, the current line and
// the flags that say how the next piece of dictated text joins on.
#include "Sources/Quendra/Finishing/PowerWords.hpp"

namespace quendra::PowerWords {

class Builder {
public:
    explicit Builder(const foundation::NameTagger& names) : names_(names) {}

    // Appends dictated text, cased and spaced by the flags.
    void word(std::string_view text);
    // Carries out a resolved action (no `pair` reaches here).
    void apply(const Action& action, bool nextIsNumber, bool sentencePunctuationAfter);
    Formatted finish();

private:
    void trimTrailing();
    void mark(const std::string& text);
    void spaceUnlessGlued();

    const foundation::NameTagger& names_;
    Formatted done_;
    std::string out_;
    std::vector<std::string> marks_;
    bool glue_ = false;
    bool capNext_ = false;
    bool upperNext_ = false;
    bool titleCase_ = false;
    bool lowerNext_ = false;
};

}  // namespace quendra::PowerWords
