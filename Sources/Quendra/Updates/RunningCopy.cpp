// The running copy: the install folder around this executable and its information file.
#include "Sources/Quendra/Updates/PreviousVersion.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Sources/Quendra/Updates/UpdateBuildSettings.hpp"
#include "Sources/Quendra/Updates/Updater.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace quendra::PreviousVersionInstaller {

// Fills the fields in two passes: first from the process and the compiled-in settings, then from
// the install's information file, whose values win field by field. A file with only a version
// changes the version and leaves identifier and build as they were.
Running Running::current() {
    auto& process = foundation::SystemProcessInfo::shared();
    Running running;
    // Two steps up from the executable: /opt/quendra/bin/quendra gives /opt/quendra. The
    // information file is looked up below this folder, so it has to be set before
    // readInstallInfo() runs.
    running.installFolder = process.executablePath().parent_path().parent_path();
    running.bundleID = process.bundle().identifier.empty() ? running.bundleID : process.bundle().identifier;
    running.version = Updater::appVersion();
    running.build = Updater::appBuild();
    running.publicKey = UpdateBuildSettings::publicKey();
    const auto info = readInstallInfo(running.installFolder);
    running.bundleID = info.identifier.value_or(running.bundleID);
    running.version = info.version.value_or(running.version);
    running.build = info.build.value_or(running.build);
    return running;
}

InstallInfo readInstallInfo(const std::filesystem::path& installFolder) {
    std::ifstream file(installFolder / kInstallInfoPath, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // With exceptions turned off, a missing, empty or broken file ends as a discarded value and so
    // as an InstallInfo with no fields set.
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    InstallInfo info;
    if (json.is_discarded() || !json.is_object()) return info;
    // A value of another type counts as absent: "build": 42 is dropped, "build": "42" is taken.
    auto field = [&](const char* key) -> std::optional<std::string> {
        auto it = json.find(key);
        if (it == json.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    return {field("identifier"), field("version"), field("build")};
}

}  // namespace quendra::PreviousVersionInstaller
