#pragma once
// For the voice command views' tests: settings over a memory store with the command word
// "Power" stored, and the test program's off-screen Qt application.
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

namespace quendra::testing {

class ViewFixture : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        offscreenQtApplication();
        store.set(DefaultsValue("Power"), "commandWord");
        make();
    }
};

}  // namespace quendra::testing
