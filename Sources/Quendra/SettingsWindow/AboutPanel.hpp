#pragma once
// The texts of the About panel: the application's version and its build number, as compiled into
// the bundle information ("dev" when none was), and the credit of the models it is made from. They read the same bundle information the
// updater reads (`Updater::appVersion` reports a missing one as "0" instead, for its version
// order); the process is a parameter so tests can give their own.
#include <string>

namespace foundation {
class ProcessInfo;
}

namespace quendra::AboutPanel {

std::string version();
std::string version(const foundation::ProcessInfo& process);
std::string buildNumber();
std::string buildNumber(const foundation::ProcessInfo& process);
// The credit the speech recognizer's checkpoint asks for (its licence, CC-BY-4.0).
std::string acknowledgements();

}  // namespace quendra::AboutPanel
