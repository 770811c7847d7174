#include "Sources/Quendra/Insertion/BrowserAddressReader.hpp"

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/Network/URL.hpp"
#include "Sources/Quendra/Vocabulary/BrowserURL.hpp"

#include <gtest/gtest.h>

namespace quendra::BrowserURL {
namespace {

using desktop::TextField;

constexpr int32_t browserPid = 700;
}  // namespace

void PrintTo(const Outcome& outcome, std::ostream* out) { *out << outcome.describe(); }

namespace {

TextField element(std::string role, std::string value = "", std::optional<std::string> url = std::nullopt) {
    TextField made;
    made.role = std::move(role);
    made.value = std::move(value);
    made.url = std::move(url);
    return made;
}

class AddressReaderTest : public ::testing::Test {
protected:
    // A browser window: a toolbar (focused), the address bar, then the page's web area.
    struct Window {
        uint64_t window = 0, addressBar = 0, page = 0;
    };
    Window browser(const std::string& addressBarText, std::optional<std::string> pageURL) {
        auto app = desktop.launchApp(browserPid, "org.mozilla.firefox", "Firefox", element("AXGroup"));
        auto& model = desktop.model();
        Window made{app.window};
        made.addressBar = model.addElement(browserPid, app.window, element("AXComboBox", addressBarText));
        made.page = model.addElement(browserPid, app.window, element("AXWebArea", "", std::move(pageURL)));
        return made;
    }
    Outcome read(double seconds = 0.05) { return reader.readFocused(browserPid, seconds); }

    desktop::MemoryDesktop desktop;
    std::shared_ptr<foundation::Executor> background = desktop.dispatcher().makeSerialQueue("priming");
    AddressReader reader{desktop.accessibility(), desktop.dispatcher().clock(), *background};
};

TEST_F(AddressReaderTest, APageInsideAFrameGivesTheOuterPagesHost) {
    auto window = browser("docs.example.com/guide", "https://Docs.Example.com./guide");
    auto& model = desktop.model();
    auto frame = model.addElement(browserPid, window.page, element("AXWebArea", "", "https://ads.example.net/frame"));
    auto group = model.addElement(browserPid, frame, element("AXGroup"));
    auto field = model.addElement(browserPid, group, element("AXTextArea", "hello"));
    model.focus(browserPid, field);
    EXPECT_EQ(read(), Outcome::found("docs.example.com", "page"));
}

TEST_F(AddressReaderTest, WhatTheWindowShows) {
    struct Case {
        const char* name;
        std::string addressBar;
        std::optional<std::string> page;
        Outcome want;
    };
    const std::vector<Case> cases{
        {"a web area found in the window", "a search", "https://news.example.org/today", Outcome::found("news.example.org", "window")},
        {"a settings page: the address bar decides", "github.com/x", "about:preferences", Outcome::found("github.com", "address bar")},
        {"a search in the address bar", "best pizza near me", "about:blank", Outcome::unread("no address")},
        {"a dotted name ending in digits", "host.local.42", "about:blank", Outcome::unread("no address")},
        {"a web area without an address is passed over", "", std::nullopt, Outcome::found("late.example.com", "address bar")},
        {"an IPv4 page is a host", "", "http://192.168.1.10/admin", Outcome::found("192.168.1.10", "window")},
        {"a text field after the page does not count", "", "about:blank", Outcome::unread("no address")},
    };
    for (const auto& c : cases) {
        auto window = browser(c.addressBar, c.page);  // the focused element is the toolbar, outside the page
        desktop.model().addElement(browserPid, window.window, element("AXTextField", "late.example.com"));
        EXPECT_EQ(read(), c.want) << c.name;
    }
}

TEST_F(AddressReaderTest, TimeRunsOut) {
    auto window = browser("", "https://example.com/");
    desktop.model().focus(browserPid, window.page);
    EXPECT_EQ(read(0), Outcome::unread("timeout"));  // spent before the first request
    desktop.field(window.page).answerSeconds = 0.2;  // slower than the whole budget
    EXPECT_EQ(read(0.05), Outcome::unread("timeout"));
}

TEST_F(AddressReaderTest, ABrowserWithoutAWindow) {
    appkit::RunningApplication info;
    info.processIdentifier = browserPid;
    info.bundleIdentifier = "org.mozilla.firefox";
    desktop.model().launch(info);
    EXPECT_EQ(read(), Outcome::unread("no window"));
}

TEST_F(AddressReaderTest, EachProcessIsPrimedOnce) {
    browser("", std::nullopt);
    auto other = desktop.launchApp(browserPid + 1, "firefox", "Firefox", element("AXGroup"));
    auto& switches = desktop.model().app(browserPid)->switches;
    reader.readForDictation(browserPid);
    desktop.advance(0);
    EXPECT_TRUE(switches["AXManualAccessibility"]);
    switches["AXManualAccessibility"] = false;
    reader.readForDictation(browserPid);
    desktop.advance(0);
    EXPECT_FALSE(switches["AXManualAccessibility"]);
    reader.readForDictation(other.pid);
    desktop.advance(0);
    EXPECT_TRUE(desktop.model().app(other.pid)->switches["AXManualAccessibility"]);
}

TEST(BrowserURLTest, AddressesAndHosts) {
    struct Case { const char* text; bool address; };
    for (auto c : std::vector<Case>{{"github.com/x", true}, {"  example.org  ", true}, {"https://localhost", true},
                                    {"best pizza near me", false}, {"name.word.42", false}, {"192.168.1.10", false},
                                    {"localhost", false}, {"", false}, {"example.c", false}})
        EXPECT_EQ(looksLikeAddress(c.text), c.address) << c.text;
    auto host = [](const char* text) { return webHost(*network::URL::parse(text)); };
    EXPECT_EQ(host("https://WWW.Example.COM./path"), "example.com");
    EXPECT_EQ(host("http://10.0.0.1:8080/"), "10.0.0.1");
    EXPECT_EQ(host("file:///home/me/page.html"), std::nullopt);
    EXPECT_EQ(host("about:blank"), std::nullopt);
}

}  // namespace
}  // namespace quendra::BrowserURL
