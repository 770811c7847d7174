// The General page under the dictation shortcut's picker while the desktop's shortcut comes
// from a fake desktop portal that answers as Plasma 5.27 does: the bind gives no shortcut and
// the user chooses the key in System Settings, which ShortcutsChanged then lists.
#include <gtest/gtest.h>

#include <QWidget>

#include "Platform/Wayland/PortalGlobalShortcut.hpp"
#include "Platform/Wayland/testing/WaylandTestSupport.hpp"
#include "Sources/Quendra/Hotkey/DesktopShortcutStatus.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/GeneralSettings.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsWindow.hpp"
#include "Sources/Quendra/Shell/SettingsPages.hpp"
#include "Sources/Quendra/Shell/SettingsPagesTestDesktop.hpp"

namespace quendra {
namespace {

using qtdesktop::testing::waitUntil;

GeneralSettings* generalPage() {
    // The page classes have no meta-object of their own, so findChild cannot tell them apart.
    for (QWidget* child : SettingsPages::window()->findChildren<QWidget*>())
        if (auto* general = dynamic_cast<GeneralSettings*>(child)) return general;
    return nullptr;
}

TEST(DesktopShortcutNote, TheGeneralPageSaysWhereToChooseTheKeyThenNamesTheKeyTheDesktopListed) {
    SKIP_WITHOUT_DESKTOP();
    waylanddesktop::testing::FakePortal portal(R"({"bind_empty": true, "trigger": "Meta+D"})");
    ASSERT_TRUE(portal.started());
    testing::SettingsPagesTestDesktop desk;
    DesktopShortcutStatus status("KDE", DesktopShortcutState::notStarted());
    SettingsPages::Services services = desk.services();
    services.desktopShortcut = &status;
    SettingsPages::configure(services);
    SettingsPages::open(SettingsTab::general);
    ASSERT_NE(SettingsPages::window(), nullptr);
    GeneralSettings* page = generalPage();
    ASSERT_NE(page, nullptr);
    Caption* note = page->desktopShortcutNote();
    EXPECT_TRUE(waitUntil([&] { return note->isVisibleTo(page); }));
    EXPECT_NE(note->textValue().find("Asking your desktop"), std::string::npos) << note->textValue();

    waylanddesktop::PortalGlobalShortcut shortcut(desk.loop, [](const std::string&) {});
    startDesktopShortcut(shortcut, {}, &status, false);
    // The bind answered empty: the user is choosing in System Settings, and the links stay.
    EXPECT_TRUE(waitUntil([&] { return note->textValue().find("Choose the dictation key") != std::string::npos; }))
        << note->textValue();
    EXPECT_EQ(note->textValue(), "Choose the dictation key in System Settings › Shortcuts › Quendra. Until then, bind a "
                                 "key to quendra://start (press) and quendra://stop (release) in your desktop's "
                                 "keyboard settings.");
    SettingsPages::window()->grab().save("settings-general-desktop-shortcut-choosing.png", "PNG");
    // ShortcutsChanged lists the key the user chose.
    EXPECT_TRUE(waitUntil([&] { return note->textValue().find("Meta+D") != std::string::npos; }, 5))
        << note->textValue();
    EXPECT_EQ(note->textValue(), "Your desktop's shortcut dictates: Meta+D. Change it in System Settings › Shortcuts › "
                                 "Quendra.");
    EXPECT_TRUE(note->isVisibleTo(page));
    SettingsPages::window()->grab().save("settings-general-desktop-shortcut-ready.png", "PNG");
    SettingsPages::forget();
}

}  // namespace
}  // namespace quendra
