#pragma once
// For the pages' tests: settings over a memory store and side files, and the in-memory desktop
// whose panels answer the alerts and file panels a test scripts.
#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

#include <string>

namespace quendra::testing {

class PaneFixture : public SettingsFixture {
protected:
    PaneFixture() { make(); }  // before the test's members, which take the settings
    std::string sideFile(const std::string& name) const {
        std::error_code error;
        const auto path = home.root() / "data" / "Quendra" / name;
        return std::filesystem::exists(path, error) ? foundation::readFileText(path) : std::string();
    }
    desktop::MemoryDesktop desktop;
};

}  // namespace quendra::testing
