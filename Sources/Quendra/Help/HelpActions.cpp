/*
 * Turns a card's button into an effect and, where there is something to say, a note. applyFix
 * chooses by the finding's fix; runAction tries the action's link first and then its label. Both
 * act on the outside through the callbacks in HelpServices, testing each for empty before the
 * call, and applicationServices fills those with the real ones.
 */
#include "Sources/Quendra/Help/HelpActions.hpp"

#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/RawValue.hpp"
#include "Platform/Network/URL.hpp"
#include "Sources/Quendra/Help/CardTexts.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsView.hpp"
#include "Sources/Quendra/Basics/PageOpening.hpp"

namespace quendra::GetHelp {
namespace {

const char* const kSystemSettingsScheme = "x-apple.systempreferences";

// Highlights at once, for anchors on the page the card is already on. Other pages go through
// openAndFlash.
void flash(const HelpServices& services, std::string_view anchor) {
    if (services.flash) services.flash(anchor, kHighlightSeconds);
}

// Opens the settings window at `page`, then highlights `anchor` once the page is there.
void openAndFlash(const HelpServices& services, std::string_view page, std::string anchor) {
    if (services.openSettingsPage) services.openSettingsPage(page);
    if (!services.later) return;
    // The callback is copied and the anchor is an owned string because the work runs later, when
    // services may no longer exist.
    auto highlight = services.flash;
    services.later(kFlashDelaySeconds, [highlight, anchor] {
        if (highlight) highlight(anchor, kHighlightSeconds);
    });
}

// Returns without waiting for the load, so the note only promises a try. The retryModel fix and
// the "Try Again" label share it.
std::string retryModel(const HelpServices& services) {
    services.notifications.post(kRetrySpeechModelNotification);
    flash(services, "trouble.model");
    return "Trying the speech model again. Its state is under Speech model on this page.";
}

bool openSystemSettingsLink(const HelpServices& services, const std::string& url) {
    return services.openSettingsPane && services.openSettingsPane(url);
}

}  // namespace

// The result holds references to settings, notifications, mainLoop and workspace, so all four must
// outlive it. The values follow the order of the fields in HelpServices.
HelpServices applicationServices(Settings& settings, foundation::NotificationCenter& notifications,
                                 foundation::MainLoop& mainLoop, appkit::Workspace& workspace,
                                 std::function<void()> toggleListening) {
    return HelpServices{
        settings,
        notifications,
        std::move(toggleListening),
        // A name of no page opens the page shown last.
        [](std::string_view page) { SettingsView::open(foundation::fromRawValue<SettingsTab>(page)); },
        [](std::string_view anchor, double seconds) { SettingsHighlight::shared().flash(std::string(anchor), seconds); },
        [&mainLoop](double seconds, std::function<void()> work) { mainLoop.postAfter(seconds, std::move(work)); },
        [&workspace](const std::string& url) {
            // rfind from position 0 matches only at the start, so it is a prefix test. Web links
            // go through PageOpening and report true; for others the workspace's own answer is
            // returned.
            if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return workspace.open(url);
            PageOpening::open(workspace, url);
            return true;
        },
        nullptr,
    };
}

std::optional<std::string> applyFix(SettingsFix fix, const HelpServices& services) {
    Settings& settings = services.settings;
    switch (fix) {
    case SettingsFix::turnOnPower:
        // The callback is a toggle, so calling it while listening is on would turn it off.
        if (settings.listenTest) return "Wake word listening is already on.";
        if (!services.toggleListening) return std::nullopt;
        services.toggleListening();
        // Reads the setting again rather than trusting the call, so the note appears only if
        // listening really came on.
        if (settings.listenTest) return "Wake word listening is on now.";
        return std::nullopt;
    case SettingsFix::openAccessibility:
        openSystemSettingsLink(services, std::string(kSystemSettingsScheme) +
                                             ":com.apple.preference.security?Privacy_Accessibility");
        return std::nullopt;
    case SettingsFix::chooseMicrophone: openAndFlash(services, "microphone", "mic.choice"); return std::nullopt;
    case SettingsFix::showCommandsSetting: openAndFlash(services, "voice", "voice.mustStartWithPower"); return std::nullopt;
    case SettingsFix::turnOnSounds: settings.playSounds = true; return "Sounds are on now.";
    case SettingsFix::retryModel: return retryModel(services);
    }
    // The listed cases all return, so only a value outside them gets here.
    return std::nullopt;
}

std::optional<std::string> runAction(const LogCheck::Short::Action& action, const HelpServices& services) {
    // Text that doesn't parse as a URL falls through to the labels: "Quit" with "not a url" gets
    // the explaining note.
    if (action.url)
        if (auto url = network::URL::parse(*action.url)) {
            // A system settings link never goes to openURL. Without a pane to open it, nothing
            // happens and no note is returned.
            if (url->scheme() == kSystemSettingsScheme) openSystemSettingsLink(services, url->absoluteString());
            else if (services.openURL) services.openURL(url->absoluteString());
            return std::nullopt;
        }
    if (action.label == "Test Microphone") {
        flash(services, "trouble.mic");
        return "Test Microphone is under Microphone on this page.";
    }
    if (action.label == "Try Again") return retryModel(services);
    // Any other label can't be acted on from here, so the note says where the button is.
    return "This is the " + action.label + " button in " + action.app.value_or("Troubleshooting") + ".";
}

}  // namespace quendra::GetHelp
