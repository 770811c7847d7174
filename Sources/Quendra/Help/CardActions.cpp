/*
 * Turns clicks on the cards into calls on the model, the help services or the pasteboard, and
 * keeps no state of its own about the cards.
 */
#include "Sources/Quendra/Help/CardActions.hpp"

#include "Platform/AppKit/Pasteboard.hpp"
#include "Sources/Quendra/Help/GetHelpModel.hpp"
#include "Sources/Quendra/Help/SupportPages.hpp"

namespace quendra::GetHelp {

CardActions::CardActions(GetHelpModel& model, HelpServices services, appkit::Pasteboard& pasteboard)
    : model_(model), services_(std::move(services)), pasteboard_(pasteboard) {}

void CardActions::notNow(const Lead& lead) { model_.notNow(lead.key); }

void CardActions::pick(int index) { model_.pick(index); }

void CardActions::back() { model_.back(); }

// Repeats the question already asked, but passes the chip's id as a confident guess.
void CardActions::askAgain(const std::string& answerID) { model_.ask(model_.asked(), Guess(Confident{answerID})); }

void CardActions::stillStuck() { model_.setCards({Cards::Share{true}}); }

std::optional<std::string> CardActions::fix(SettingsFix fix) {
    std::optional<std::string> note = applyFix(fix, services_);
    // Runs after the fix so that the snapshot can show its effect. Without a live source the model
    // keeps the settings it has.
    if (model_.liveSource()) model_.setLive(model_.liveSource()());
    return note;
}

std::optional<std::string> CardActions::run(const LogCheck::Short::Action& action) { return runAction(action, services_); }

bool CardActions::copy(const ShareCardContent& content) {
    // Leaves the pasteboard untouched when there is no share text.
    if (!content.texts) return false;
    return pasteboard_.setString(content.texts->copy);
}

void CardActions::openSupport() {
    // The services are optional callbacks; an unset one makes the button do nothing.
    if (services_.openURL) services_.openURL(supportPageURL().absoluteString());
}

void CardActions::openLogSupport() {
    if (services_.openURL) services_.openURL(logSupportPageURL().absoluteString());
}

void CardActions::openSettings(std::string_view page) {
    if (services_.openSettingsPage) services_.openSettingsPage(page);
}

}  // namespace quendra::GetHelp
