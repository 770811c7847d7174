#include "Sources/Quendra/Settings/SideFiles.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Sources/Quendra/Shell/AppLog.hpp"

#include <nlohmann/json.hpp>

namespace quendra {

SideFiles::SideFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path SideFiles::appFolder() {
    static const std::filesystem::path folder = [] {
        auto path = foundation::Folders::applicationSupport() / "Quendra";
        std::error_code error;
        std::filesystem::create_directories(path, error);  // a failure shows later as no files
        return path;
    }();
    return folder;
}

SideFiles& SideFiles::shared() {
    static SideFiles files(appFolder());
    return files;
}

bool SideFiles::readArray(const std::string& name,
                          const std::function<void(const nlohmann::json&)>& each) {
    auto path = folder_ / name;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return false;
    try {
        auto document = nlohmann::json::parse(foundation::readFileText(path));
        if (!document.is_array()) throw std::runtime_error("the document is not a list");
        for (const auto& item : document) each(item);
        std::lock_guard lock(mutex_);
        unreadable_.erase(name);
        return true;
    } catch (const std::exception&) {
        std::lock_guard lock(mutex_);
        unreadable_.insert(name);
        return false;
    }
}

void SideFiles::keepAside(const std::string& name) {
    if (!unreadable_.count(name)) return;
    auto source = folder_ / name;
    std::filesystem::path copy;
    try {
        copy = foundation::copyAside(source, "unreadable");
    } catch (const std::exception& error) {
        if (std::filesystem::exists(source)) {
            // Without a copy the save would destroy the only trace of the user's records.
            appLog("side files: could not keep the unreadable " + name + " aside (" + error.what() +
                   "); it was not replaced");
            throw std::runtime_error("keep aside failed");
        }
    }
    unreadable_.erase(name);
    appLog("side files: " + name + " could not be read; kept it as " + copy.filename().string() +
           " before saving the list again");
}

void SideFiles::write(const std::string& name,
                      const std::function<void(foundation::JSONWriter&)>& encode) {
    std::string text;
    try {
        foundation::JSONWriter writer;
        encode(writer);
        text = writer.finish();
    } catch (const std::exception&) {
        return;  // nothing that cannot be encoded is written
    }
    std::lock_guard lock(mutex_);
    try {
        keepAside(name);
        foundation::writeFileAtomically(folder_ / name, text);
    } catch (const std::exception&) {
        // the file stays as it was
    }
}

}  // namespace quendra
