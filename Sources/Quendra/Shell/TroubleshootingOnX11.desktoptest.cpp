// The Settings window's Troubleshooting page on the real X server: its own rows, Get Help, and
// last the previous-version section, whose button opens its sheet. The update feed's address
// is plain http (a port nothing listens on), so the list is never fetched and the sheet is the
// offline one. A picture of the page is saved beside the test run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QLabel>
#include <QPushButton>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Sources/Quendra/Help/GetHelpSection.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsWindow.hpp"
#include "Sources/Quendra/Shell/SettingsPages.hpp"
#include "Sources/Quendra/Shell/SettingsPagesTestDesktop.hpp"
#include "Sources/Quendra/Updates/PreviousVersionModel.hpp"
#include "Sources/Quendra/Updates/PreviousVersionSection.hpp"
#include "Sources/Quendra/Updates/PreviousVersionSheet.hpp"
#include "Sources/Quendra/Updates/Updater.hpp"

namespace quendra {
namespace {

using qtdesktop::testing::waitUntil;

template <class T>
T* childOf(QWidget* root) {
    for (QWidget* child : root->findChildren<QWidget*>())
        if (auto* typed = dynamic_cast<T*>(child)) return typed;
    return nullptr;
}

TEST(TroubleshootingOnX11, ShowsGetHelpAndThePreviousVersionSectionWhoseSheetOpens) {
    SKIP_WITHOUT_DESKTOP();
    testing::SettingsPagesTestDesktop desk;
    UserDefaultsStore::standard().set(foundation::DefaultsValue(std::string("http://127.0.0.1:1/")), Updater::kFeedURLKey);
    desk.router.start();
    SettingsPages::configure(desk.services());
    SettingsPages::open(SettingsTab::troubleshooting);
    SettingsWindow* window = SettingsPages::window();
    ASSERT_NE(window, nullptr);
    auto* section = childOf<PreviousVersionSection>(window);
    ASSERT_NE(section, nullptr);
    EXPECT_NE(childOf<GetHelpSection>(window), nullptr);
    ASSERT_TRUE(waitUntil([&] { return section->isVisible(); }));
    EXPECT_EQ(section->button()->text().toStdString(), PreviousVersion::Texts::button);
    bool titled = false;
    for (auto* label : section->findChildren<QLabel*>()) titled |= label->text() == PreviousVersion::Texts::section;
    EXPECT_TRUE(titled);
    const QImage picture = window->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    picture.save("troubleshooting-page.png");

    section->button()->click();
    ASSERT_TRUE(waitUntil([&] { return section->sheet() && section->sheet()->isVisible(); }, 10));
    EXPECT_EQ(section->sheet()->form(), PreviousVersionModel::Sheet::offline);
    bool offline = false;
    for (auto* label : section->sheet()->findChildren<QLabel*>())
        offline |= label->text().toStdString() == PreviousVersion::offlineText();
    EXPECT_TRUE(offline);
    section->sheet()->grab().toImage().save("previous-version-sheet.png");
    section->model().setSheet(std::nullopt);
    SettingsPages::forget();
}

}  // namespace
}  // namespace quendra
