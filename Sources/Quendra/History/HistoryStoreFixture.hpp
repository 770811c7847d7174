#pragma once
// For tests: stores on a private folder whose main-queue results arrive when the test settles
// them, and a log that keeps its lines.
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/History/History.hpp"
#include "Sources/Quendra/History/HistoryTestItems.hpp"

#include <gtest/gtest.h>
#include <memory>

namespace quendra::testing {

class HistoryStoreFixture : public ::testing::Test {
protected:
    std::unique_ptr<History> make(std::optional<int64_t> limit) {
        return std::make_unique<History>(home.root(), limit,
                                         [this](const std::string& line) { logged.push_back(line); },
                                         dispatcher.mainLoop());
    }
    // Waits for the store's file work and delivers its results.
    void settle(History& history) {
        history.waitForWrites();
        dispatcher.manualLoop().runPending();
    }
    void appendRange(History& history, int first, int last) {
        for (int n = first; n <= last; ++n) history.append(historyItem(n));
        settle(history);
    }
    std::filesystem::path path(const char* name) const { return home.root() / name; }
    size_t lines() const { return fileLines(path("history.jsonl")).size(); }

    TemporaryHome home;
    foundation::ManualDispatcher dispatcher;
    std::vector<std::string> logged;
};

}  // namespace quendra::testing
