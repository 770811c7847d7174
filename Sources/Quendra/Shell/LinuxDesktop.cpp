#include "Sources/Quendra/Shell/LinuxDesktop.hpp"

#include <unistd.h>

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Qt/DBusInstanceChannel.hpp"
#include "Platform/Qt/QtApplication.hpp"
#include "Platform/Qt/QtDesktop.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Shell/DesktopDelegate.hpp"

namespace quendra {

qtdesktop::DesktopServiceOptions desktopServiceOptions(const KeyValueStore& defaults) {
    qtdesktop::DesktopServiceOptions options;
    options.evdevKeys = defaults.convertedBool(evdevKeysDefault);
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
    std::vector<std::string> links;
    if (arguments.size() >= 2 && arguments[1].compare(0, 8, "quendra:") == 0) links.push_back(arguments[1]);

    auto report = [](const std::string& message) { appLog(message); };
    qtdesktop::QtDesktop desktop(arguments, report);
    qtdesktop::DBusInstanceChannel instance(report);
    if (!instance.claim()) {
        if (links.empty()) return 0;  // already running: nothing to hand over
        if (instance.sendToRunningInstance({arguments[0], links.front()})) return 0;
        foundation::writeAll(STDERR_FILENO, "Quendra: the running instance did not take the link " + links.front() +
                                                ".\n");
        return 1;
    }
    trimLogAtLaunch();
    // The keyboard, workspace and clipboard of this session, for the whole run.
    const qtdesktop::LinuxDesktopServices services = qtdesktop::chooseLinuxDesktopServices(
        qtdesktop::SessionEnvironment::current(), report, desktopServiceOptions(UserDefaultsStore::standard()));
    appLog("desktop backends: " + services.description);
    desktop.useFloatingPanels(services.floatingPanels);

    qtdesktop::QtApplication& application = desktop.application();
    DesktopDelegate delegate(application, desktop.statusBar(), desktop.panels(),
                             foundation::SystemProcessInfo::shared());
    application.setDelegate(&delegate);
    instance.onArguments([&application](const std::vector<std::string>& handed, std::optional<int32_t> sender) {
        if (handed.size() >= 2) application.openURLs({handed.begin() + 1, handed.end()}, sender);
    });
    if (!links.empty())
        foundation::RunLoop::main().post([&application, links] { application.openURLs(links); });
    application.run();
    application.setDelegate(nullptr);
    return 0;
}

}  // namespace quendra
