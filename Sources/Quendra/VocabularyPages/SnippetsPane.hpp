#pragma once
// The Snippets page's state and operations without a display (`SnippetsSettings`): the ticks,
// adding, editing and deleting snippets. Every change assigns the whole list to
// `Settings::snippets`, which writes snippets.json; nothing is trimmed or checked. Main loop.
#include "Platform/Foundation/UUID.hpp"

#include <set>
#include <string>

namespace appkit {
class Panels;
}

namespace quendra {

class Settings;

class SnippetsSettings {
public:
    SnippetsSettings(Settings& settings, appkit::Panels& panels) : settings_(settings), panels_(panels) {}

    // Each time the page is shown: a page never opens on an empty list.
    void appeared();
    void add();
    void setTrigger(const foundation::UUID& id, std::string trigger);
    void setText(const foundation::UUID& id, std::string text);

    const std::set<foundation::UUID>& checked() const { return checked_; }
    void setChecked(const foundation::UUID& id, bool ticked);
    std::string deleteTitle() const;
    bool canDelete() const { return !checked_.empty(); }
    std::string confirmationTitle() const;
    // Asks; "Delete" removes the ticked snippets (one write) and clears the ticks, "Cancel" keeps them.
    void deleteChecked();

    static constexpr const char* explanation =
        "Say a short cue to insert text you use often, like a link, your address or a sign-off. Saying the cue on its "
        "own inserts just the text; inside a sentence, the cue is replaced.";
    static constexpr const char* textHint =
        "What it types, e.g. \u201cHappy to meet! Pick a time that suits you: https://cal.example.org/sam\u201d";

private:
    Settings& settings_;
    appkit::Panels& panels_;
    std::set<foundation::UUID> checked_;
};

}  // namespace quendra
