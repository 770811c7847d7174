#pragma once
// What the buttons of Get Help's cards do: each calls one operation of the model or of the
// help actions, never a copy of their logic. Main loop only.
#include "Sources/Quendra/Help/CardContent.hpp"
#include "Sources/Quendra/Help/HelpActions.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace appkit {
class Pasteboard;
}

namespace quendra {

class GetHelpModel;

namespace GetHelp {

class CardActions {
public:
    // `pasteboard` is the general pasteboard; the model and the pasteboard outlive the actions.
    CardActions(GetHelpModel& model, HelpServices services, appkit::Pasteboard& pasteboard);

    GetHelpModel& model() const { return model_; }

    // The lead's "Not now": puts it aside under its key.
    void notNow(const Lead& lead);
    // An option row (its position), and the back link.
    void pick(int index);
    void back();
    // A "Did you mean" chip: the same question again, sure of the chip's answer.
    void askAgain(const std::string& answerID);
    // "Still stuck? Ask our team": the share card alone.
    void stillStuck();
    // A settings card's fix, then a fresh live snapshot for the model; the note to show.
    std::optional<std::string> fix(SettingsFix fix);
    // A fix box's button; the note to show.
    std::optional<std::string> run(const LogCheck::Short::Action& action);
    // Copy: the share text as plain text on the general pasteboard, replacing what was there;
    // false when there is nothing to copy.
    bool copy(const ShareCardContent& content);
    void openSupport();
    void openLogSupport();
    // A how-to entry's settings page by its raw value (a name of no page: the page shown last).
    void openSettings(std::string_view page);

private:
    GetHelpModel& model_;
    HelpServices services_;
    appkit::Pasteboard& pasteboard_;
};

}  // namespace GetHelp
}  // namespace quendra
