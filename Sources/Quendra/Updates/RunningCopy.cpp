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

Running Running::current() {
    auto& process = foundation::SystemProcessInfo::shared();
    Running running;
    running.installFolder = process.executablePath().parent_path().parent_path();
    running.bundleID = process.bundle().identifier.empty() ? running.bundleID : process.bundle().identifier;
    running.version = Updater::appVersion();
    running.build = Updater::appBuild();
    running.publicKey = UpdateBuildSettings::publicKey();
    std::ifstream file(running.installFolder / kInstallInfoPath, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    auto info = nlohmann::json::parse(text.str(), nullptr, false);
    if (!info.is_discarded() && info.is_object()) {
        auto take = [&](const char* key, std::string& field) {
            if (auto it = info.find(key); it != info.end() && it->is_string()) field = it->get<std::string>();
        };
        take("identifier", running.bundleID);
        take("version", running.version);
        take("build", running.build);
    }
    return running;
}

}  // namespace quendra::PreviousVersionInstaller
