// The data-control pasteboard on headless sway, against wl-copy and wl-paste as another
// application's clipboard and reader.
#include <gtest/gtest.h>

#include <QProcess>
#include <atomic>

#include "Platform/Wayland/WaylandConnection.hpp"
#include "Platform/Wayland/WaylandPasteboard.hpp"
#include "Platform/Wayland/testing/WaylandTestSupport.hpp"

namespace waylanddesktop {
namespace {

using qtdesktop::testing::waitUntil;
using testing::pasteFromSway;
using testing::swayDisplay;

// Another application's copy, served for as long as the object lives.
class OutsideCopy {
public:
    OutsideCopy(const QString& text, const QString& type = "text/plain;charset=utf-8") {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("WAYLAND_DISPLAY", QString::fromStdString(swayDisplay()));
        process_.setProcessEnvironment(environment);
        process_.start("wl-copy", {"--foreground", "--type", type, text});
    }
    ~OutsideCopy() {
        process_.kill();
        process_.waitForFinished();
    }

private:
    QProcess process_;
};

class CountingProvider final : public appkit::PasteboardItemDataProvider {
public:
    void provideData(appkit::PasteboardItem& item, const std::string& type) override {
        ++asked;
        item.setString(type, "promised text");
    }
    std::atomic<int> asked{0};
};

TEST(WaylandPasteboardOnSway, ReadsOthersOffersLazilyAndCountsEveryOwnerChange) {
    SKIP_WITHOUT_SWAY();
    auto connection = std::make_shared<WaylandConnection>(swayDisplay());
    WaylandPasteboard pasteboard(connection);

    const int64_t start = pasteboard.changeCount();
    auto outside = std::make_unique<OutsideCopy>("copied elsewhere");
    ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() != start; }));
    const int64_t afterCopy = pasteboard.changeCount();
    EXPECT_EQ(pasteboard.string(), "copied elsewhere");

    // Our write: the provider answers each read, the count moves once, our own reads ask nothing.
    auto provider = std::make_shared<CountingProvider>();
    auto item = std::make_shared<appkit::PasteboardItem>();
    item->setDataProvider(provider, {appkit::pasteboardTypeString});
    pasteboard.clearContents();
    ASSERT_TRUE(pasteboard.writeObjects({item}));
    const int64_t ours = pasteboard.changeCount();
    EXPECT_EQ(ours, afterCopy + 2);  // the clearing and the write
    EXPECT_EQ(pasteFromSway(), "promised text");
    EXPECT_EQ(pasteFromSway("UTF8_STRING"), "promised text");
    EXPECT_EQ(provider->asked, 2);
    EXPECT_EQ(pasteboard.items().size(), 1u);
    EXPECT_EQ(provider->asked, 2);
    EXPECT_EQ(pasteboard.changeCount(), ours);

    // Another copy takes the clipboard back: counted, and its data is read again.
    OutsideCopy image(QString("not really a png"), "image/png");
    ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() != ours; }));
    const auto items = pasteboard.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->string("image/png"), "not really a png");
    EXPECT_FALSE(items[0]->string(appkit::pasteboardTypeString));
}

}  // namespace
}  // namespace waylanddesktop
