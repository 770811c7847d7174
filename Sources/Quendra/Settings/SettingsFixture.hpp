/*
 * Gives each test its own in-memory store and temporary folder, builds Settings over them on
 * request, and clears the command word override before and after so that none carries over.
 */
#pragma once
// For tests: a settings object over a MemoryStore and side files in a temporary home.
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"

#include <gtest/gtest.h>
#include <memory>

namespace quendra::testing {

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override { CommandWord::override().reset(); }
    void TearDown() override { CommandWord::override().reset(); }

    Settings& make(bool historyHasDictations = false) {
        // The new object replaces the last one, so a reference from an earlier make() is no longer
        // valid afterwards.
        settings = std::make_unique<Settings>(store, files, [historyHasDictations] { return historyHasDictations; });
        return *settings;
    }
    std::string logText() const {
        std::error_code error;
        if (!std::filesystem::exists(appLogFile(), error)) return {};
        return foundation::readFileText(appLogFile());
    }

    // The order of these members matters: files takes its path from home, and settings goes first
    // at destruction, before the store it writes to.
    TemporaryHome home;
    MemoryStore store;
    SideFiles files{home.root() / "data" / "Quendra"};
    std::unique_ptr<Settings> settings;
};

}  // namespace quendra::testing
