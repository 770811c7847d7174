#include "Sources/Quendra/Shell/LinuxDesktop.hpp"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/SystemSound.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/ProcessTable.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Qt/DBusInstanceChannel.hpp"
#include "Platform/Qt/QtApplication.hpp"
#include "Platform/Qt/QtDesktop.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Commands/ReadAloudSwitch.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/History/HistoryWindow.hpp"
#include "Sources/Quendra/Hotkey/DesktopShortcutStatus.hpp"
#include "Sources/Quendra/Hotkey/LinkInvocation.hpp"
#include "Sources/Quendra/Menu/WhatsNewView.hpp"
#include "Sources/Quendra/Onboarding/LoginPrompt.hpp"
#include "Sources/Quendra/Onboarding/Migration.hpp"
#include "Sources/Quendra/Onboarding/SetupChecks.hpp"
#include "Sources/Quendra/SetupWindow/OnboardingView.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGrants.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGuide.hpp"
#include "Sources/Quendra/ReadAloud/ReadingVoice.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsView.hpp"
#include "Sources/Quendra/Shell/SettingsPages.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/ApplicationShell.hpp"
#include "Sources/Quendra/Shell/ShellParts.hpp"
#include "Sources/Quendra/Shell/SpellChecking.hpp"
#include "Sources/Quendra/Updates/UpdateCheckWindow.hpp"
#include "Sources/Quendra/VoiceCommands/ShortcutSheetView.hpp"

namespace quendra {

qtdesktop::DesktopServiceOptions desktopServiceOptions(KeyValueStore& defaults) {
    qtdesktop::DesktopServiceOptions options;
    options.evdevKeys = defaults.convertedBool(evdevKeysDefault);
    options.remoteDesktopRestoreToken = defaults.string(remoteDesktopTokenDefault).value_or("");
    options.keepRemoteDesktopRestoreToken = [&defaults](const std::string& token) {
        defaults.set(DefaultsValue(token), remoteDesktopTokenDefault);
    };
    return options;
}

ModeDesktop::ModeDesktop(const std::string& program) {
    if (qtdesktop::graphicalSessionAvailable()) toolkit.emplace(std::vector<std::string>{program}, appLog);
    services = qtdesktop::chooseLinuxDesktopServices();
}

int runDesktopApplication(const std::vector<std::string>& arguments) {
    if (!qtdesktop::graphicalSessionAvailable()) {
        foundation::writeAll(STDERR_FILENO, std::string(noDisplayMessage) + "\n");
        return 1;
    }
    auto report = [](const std::string& message) { appLog(message); };
    qtdesktop::QtDesktop desktop(arguments, report);
    qtdesktop::DBusInstanceChannel instance(report);
    if (!instance.claim()) {
        // Already running: a link goes to it, a bare start asks it to reopen, "--ask" stays quiet.
        const bool link = arguments.size() >= 2 && arguments[1].compare(0, 8, "quendra:") == 0;
        if (arguments.size() >= 2 && arguments[1] == "--ask") return 0;
        if (instance.sendToRunningInstance(forwardedArguments(arguments[0], link ? arguments[1] : std::string())) || !link)
            return 0;
        foundation::writeAll(STDERR_FILENO, "Quendra: the running instance did not take the link " + arguments[1] +
                                                ".\n");
        return 1;
    }
    Migration::migrateOnce();
    LoginPrompt::moveOldLoginItem();
    // The keyboard, workspace and clipboard of this session, for the whole run.
    const qtdesktop::LinuxDesktopServices services = qtdesktop::chooseLinuxDesktopServices(
        qtdesktop::SessionEnvironment::current(), report, desktopServiceOptions(UserDefaultsStore::standard()));
    appLog("desktop backends: " + services.description);
    for (const std::string& note : services.setupNotes) appLog("desktop setup: " + note);
    // A run that ended inside a paste chord (a crash) may have left its keys down in the server.
    services.keyboard->releaseChordKeys();
    desktop.useFloatingPanels(services.floatingPanels);
    desktop.keepFocusWith(services.focusKeeper);
    foundation::EnvironmentLanguagePreferences languages;
    const auto spellChecker = makeSpellChecker(languages);
    Settings& settings = Settings::shared();
    auto& hardware = coreaudio::systemAudioHardware();
    auto& dispatcher = foundation::systemDispatcher();
    // The windows of the folders above: the permission guide and the setup window, Settings.
    PermissionGrants grants(hardware, *services.accessibility, services.keyboard.get());
    const char* currentDesktop = std::getenv("XDG_CURRENT_DESKTOP");
    // The desktop's shortcut as the General page and the setup show it; the shell starts it.
    DesktopShortcutStatus shortcutStatus(
        currentDesktop ? currentDesktop : "",
        (services.shortcut ? DesktopShortcutState::notStarted() : DesktopShortcutState::unavailable())
            .hearingKeys(services.keyboard->hearsSessionKeys()));
    PermissionGuide::install(std::make_unique<PermissionGuide>(PermissionGuide::Services{
        desktop.panels(), *services.workspace, desktop.application(), dispatcher, grants,
        currentDesktop ? currentDesktop : "", {}}));
    // The microphone router comes with the shell's parts after the launch: until then the wake
    // switch is never shown paused.
    auto router = std::make_shared<const MicRouter*>(nullptr);
    OnboardingView::install({settings, dispatcher, hardware, UserDefaultsStore::standard(), grants,
                             PermissionGuide::shared(), desktop.application(),
                             foundation::NotificationCenter::defaultCenter(), LoginPrompt::agent(),
                             [] { return speechModelOnDisk(); },
                             [](bool on) { ReadingVoice::shared().applySetupChoice(on); }, services.keyboard.get(),
                             [router]() -> std::optional<std::string> {
                                 if (!*router || (*router)->power()) return std::nullopt;
                                 return "Paused. " + (*router)->noMicText();
                             },
                             &shortcutStatus});
    // The reading voice: its alerts on this desktop, and the voice-commands page's switch.
    ReadingVoice::shared().showAlertsOn(desktop.panels(), desktop.application());
    ReadAloudSwitch::install([](bool on, std::string_view source) { ReadingVoice::shared().applyReadAloudSwitch(on, source); });
    // The Settings pages get the desktop's services now and the shell's own parts (the
    // microphone router, the word notices, the sounds, the learner) once the launch made them.
    const SettingsPages::Services pageServices{
        .hardware = &hardware,
        .accessibility = services.accessibility.get(),
        .workspace = services.workspace.get(),
        .pasteboard = services.pasteboard.get(),
        .applicationCenter = &desktop.application().notificationCenter(),
        .keyboard = services.keyboard.get(),
        .grants = &grants,
        .panels = &desktop.panels(),
        .ownIdentifier = foundation::SystemProcessInfo::shared().bundle().identifier,
        .runSetup = [] { OnboardingView::openWindow(SetupFlow::setup); },
        .openHistory = &HistoryWindow::showWindow,
        .application = &desktop.application(),
        .desktopShortcut = &shortcutStatus};
    SettingsPages::configure(pageServices);
    SettingsView::setOpener(&SettingsPages::open);
    auto shellPartsReady = [pageServices, router](const ShellParts& parts) {
        *router = &parts.router;
        SettingsPages::configure(SettingsPages::adding(pageServices, parts));
    };
    const int status = runApplication(arguments,
                          {desktop.application(), desktop.statusBar(), desktop.panels(), *services.workspace,
                           *services.accessibility, *services.keyboard, *services.pasteboard,
                           coreaudio::systemAudioHardware(), coreaudio::systemAudioOutput(), foundation::systemDispatcher(),
                           foundation::SystemProcessInfo::shared(), foundation::NotificationCenter::defaultCenter(),
                           instance, foundation::SystemProcessTable::shared(), languages, Settings::shared(),
                           UserDefaultsStore::standard(), {}, {}, {},
                           [&desktop, &settings] {
                               return LoginPrompt::ask(desktop.application(), desktop.panels(), settings.hotkey.get(),
                                                       LoginPrompt::agent());
                           },
                           [](bool tips) { OnboardingView::openWindow(tips ? SetupFlow::tips : SetupFlow::setup); },
                           [](const std::optional<std::string>& from) {
                               WhatsNewView::showWindow({Settings::shared(), UserDefaultsStore::standard(), {}}, from,
                                                        false);
                           },
                           [] { ShortcutSheetView::showWindow(); }, {}, {}, &ReadingVoice::shared(),
                           spellChecker.get(), [&services] { UpdateCheckWindow::showWindow(*services.workspace); },
                           services.primarySelection.get(), shellPartsReady, services.shortcut.get(),
                           &shortcutStatus, &desktop.notifications()});
    // Nothing is torn down once the run has ended: the open windows (the setup window's microphone
    // test among them), the speech model's load and the toolkit would each hold the end back or
    // outlive what they were given. Every log entry and setting is on disk already. What the user
    // had copied, where the clipboard is still ours, goes to its keeper first, and no key we
    // pressed is left down.
    if (services.releaseKeysAtQuit) services.releaseKeysAtQuit();
    if (services.keepClipboardAfterQuit)
        services.keepClipboardAfterQuit(foundation::SystemProcessInfo::shared().executablePath());
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace quendra
