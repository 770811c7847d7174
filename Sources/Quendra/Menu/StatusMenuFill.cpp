/*
 * Turns rows of data into platform menu items. Both public fills share one recursive routine and
 * differ in the Send function they pass, which gives the closure an item runs for its action. The
 * closures that quit hold the application by reference, so it must outlive the menu's items.
 */
#include "Sources/Quendra/Menu/StatusMenuFill.hpp"

#include "Platform/AppKit/Application.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

namespace quendra::StatusMenu {

std::string pasteLastToolTip() {
    return "Pastes your last dictation into the app in front. " + GlobalKeys::text(GlobalKeys::pasteLast) +
           " works from any app.";
}

std::string toggleWakeToolTip() { return "Also " + GlobalKeys::text(GlobalKeys::toggleListening) + " from any app"; }

namespace {

using Color = appkit::InfoTitleStyle::Color;

// Where a chosen command goes: the target for the commands, the application for quit.
using Send = std::function<std::function<void()>(Action)>;

std::shared_ptr<appkit::MenuItem> commandItem(const Row::Command& row, const Send& send) {
    auto item = appkit::MenuItem::make(row.title, send(row.action), row.key);
    if (!row.key.empty()) {
        // A command with a global chord takes that chord's modifiers and is flagged as global;
        // other keyed commands use Command. A row without a key skips this block, so its item
        // keeps the modifiers it was made with.
        const auto* chord = globalKeyOf(row.action);
        item->keyEquivalentModifiers = chord ? chord->modifiers : appkit::ModifierFlag::command;
        item->keyIsGlobal = chord != nullptr;
    }
    if (row.subtitle) item->subtitle = *row.subtitle;
    item->enabled = row.enabled;
    item->checked = row.checked;
    item->representedObject = std::string(caseName(row.action));
    item->hidden = isOptionItem(row.action);
    if (row.action == Action::pasteLast) item->toolTip = pasteLastToolTip();
    if (row.action == Action::toggleWake) item->toolTip = toggleWakeToolTip();
    return item;
}

// Clearing first lets the same menu be filled again without doubling its items.
void fillWith(appkit::Menu& menu, const std::vector<Row>& rows, const Send& send) {
    menu.removeAllItems();
    for (const auto& row : rows) {
        const auto& value = row.value;
        // A row holds exactly one kind, so the order of these tests doesn't change the result. The
        // text kinds become disabled items that differ only in style.
        if (auto* head = std::get_if<Row::Head>(&value))
            menu.addItem(infoItem(head->text, {true, 0, head->warn ? Color::orange : Color::label}));
        else if (auto* hint = std::get_if<Row::Hint>(&value))
            menu.addItem(infoItem(hint->text, {false, -1, Color::secondaryLabel}));
        else if (auto* problem = std::get_if<Row::ProblemLine>(&value))
            menu.addItem(infoItem(problem->text, {false, 0, Color::orange}));
        else if (auto* status = std::get_if<Row::Status>(&value))
            menu.addItem(infoItem(status->text, {false, 0, Color::secondaryLabel}));
        else if (auto* devStatus = std::get_if<Row::DevStatus>(&value))
            menu.addItem(infoItem(devStatus->text, {false, 0, Color::secondaryLabel}));
        else if (auto* version = std::get_if<Row::Version>(&value))
            menu.addItem(infoItem(version->text, {false, 0, Color::tertiaryLabel}));
        else if (std::holds_alternative<Row::Separator>(value))
            menu.addItem(appkit::MenuItem::separator());
        else if (auto* help = std::get_if<Row::Help>(&value)) {
            auto item = appkit::MenuItem::make("Help");
            item->keyEquivalent.clear();
            item->submenu = std::make_shared<appkit::Menu>("Help");
            // The submenu has to exist before the recursion, which passes the same send so that
            // nested commands are routed like top-level ones.
            fillWith(*item->submenu, help->rows, send);
            menu.addItem(item);
        } else if (auto* command = row.command())
            menu.addItem(commandItem(*command, send));
    }
}

// Capturing the reference parameter binds to the application itself, so the closure stays valid
// after this function returns.
std::function<void()> terminating(appkit::Application& application) {
    return [&application] { application.terminate(); };
}

}  // namespace

std::shared_ptr<appkit::MenuItem> infoItem(const std::string& text, appkit::InfoTitleStyle style) {
    auto item = appkit::MenuItem::make(text);
    item->enabled = false;
    item->infoTitleStyle = style;
    return item;
}

void fill(appkit::Menu& menu, const std::vector<Row>& rows, Target target, appkit::Application& application) {
    // Quit is decided here, so the target is never called with it.
    fillWith(menu, rows, [&application, target = std::move(target)](Action action) -> std::function<void()> {
        if (action == Action::quit) return terminating(application);
        // Each closure copies the target and the action, because items are chosen long after this
        // call and its Send function are gone.
        return [target, action] { target(action); };
    });
}

void fillForSheetCheck(appkit::Menu& menu, const std::vector<Row>& rows, appkit::Application& application) {
    fillWith(menu, rows, [&application](Action) { return terminating(application); });
}

}  // namespace quendra::StatusMenu
