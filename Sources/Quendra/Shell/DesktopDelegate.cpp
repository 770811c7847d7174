/*
 * Builds the tray menu in the constructor, before there is a tray item, and hands that same menu
 * to the item created once launching finishes. The menu's actions capture the delegate itself, so
 * it must outlive their use, as the four objects it holds by reference must outlive the delegate.
 * Opened links are checked by LinkCommand::fromURL and end in the log; the accepted ones also
 * reach the status line through TrayMenu::setStatus.
 */
#include "Sources/Quendra/Shell/DesktopDelegate.hpp"

#include "Platform/AppKit/Menu.hpp"
#include "Platform/AppKit/Panels.hpp"
#include "Platform/AppKit/StatusItem.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Sources/Quendra/Bar/MenuBarIcon.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Hotkey/LinkCommand.hpp"

namespace quendra {

void TrayMenu::setStatus(const std::string& text) {
    statusLine->title = text;
    // Assigning the title changes only the item, so the menu is told separately, after the new
    // text is in place.
    menu->itemChanged();
}

TrayMenu makeTrayMenu(std::function<void()> showAbout, std::function<void()> quit) {
    TrayMenu built;
    built.menu = std::make_shared<appkit::Menu>("Quendra");
    built.statusLine = appkit::MenuItem::make("Quendra is running");
    built.statusLine->enabled = false;
    built.menu->addItem(built.statusLine);
    built.menu->addItem(appkit::MenuItem::separator());
    built.menu->addItem(appkit::MenuItem::make("About Quendra", std::move(showAbout)));
    built.menu->addItem(appkit::MenuItem::separator());
    built.menu->addItem(appkit::MenuItem::make("Quit Quendra", std::move(quit), "q"));
    return built;
}

DesktopDelegate::DesktopDelegate(appkit::Application& application, appkit::StatusBar& statusBar,
                                 appkit::Panels& panels, const foundation::ProcessInfo& process)
    : application_(application), statusBar_(statusBar), panels_(panels), process_(process) {
    menu_ = makeTrayMenu(
        [this] {
            // Read when About is chosen, not when the menu is built.
            auto bundle = process_.bundle();
            panels_.showAboutPanel({bundle.shortVersion, bundle.buildNumber, "", ""});
        },
        [this] { application_.terminate(); });
}

DesktopDelegate::~DesktopDelegate() = default;

void DesktopDelegate::applicationDidFinishLaunching() {
    item_ = statusBar_.makeStatusItem();
    item_->setImage(*menuBarIcon(MenuBarIconStyle::idle, false));
    item_->setToolTip("Quendra");
    item_->setMenu(menu_.menu);
    auto bundle = process_.bundle();
    appLog("launched: Quendra " + bundle.shortVersion + " (" + bundle.buildNumber + ") on the desktop");
}

appkit::TerminateReply DesktopDelegate::applicationShouldTerminate(const std::optional<appkit::QuitEvent>& event) {
    // A missing event and an event without a reason both log plain "quit"; a reason of "logout"
    // would log "quit (logout)".
    appLog(event && event->reason ? "quit (" + *event->reason + ")" : "quit");
    return appkit::TerminateReply::terminateNow;
}

void DesktopDelegate::applicationOpenURLs(const std::vector<std::string>& urls, std::optional<int32_t>) {
    for (const auto& url : urls) {
        // A rejected link is only logged, so the status line keeps its text and the remaining
        // links are still handled.
        if (!LinkCommand::fromURL(url)) {
            appLog("link: " + url + " is not a Quendra link command");
            continue;
        }
        // The dictation road has no desktop backends on Linux yet: the link is heard and said so.
        appLog("link: " + url + " received; dictation is not available on Linux yet");
        // Each accepted link replaces the text before it, so after several the last accepted one
        // stays shown.
        menu_.setStatus("Received " + url + "; dictation is not available on Linux yet");
    }
}

}  // namespace quendra
