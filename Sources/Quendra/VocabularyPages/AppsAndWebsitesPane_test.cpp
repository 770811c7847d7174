/*
 * Checks the apps and websites settings panes through their public calls, without driving widgets.
 * The apps tests cover which running programs are offered, and how profiles are added, changed,
 * removed and written to a side file. The websites tests follow a typed address from the editor's
 * note, through saving as a bare domain, to the text and badge of its row. The fixture classes
 * build a pane on top of the shared PaneFixture, whose settings, desktop and home folder the tests
 * use for input and for checking results.
 */
#include "Sources/Quendra/VocabularyPages/AppsAndWebsitesPane.hpp"

#include "Platform/AppKit/Workspace.hpp"
#include "Sources/Quendra/Settings/AppProfile.hpp"
#include "Sources/Quendra/VocabularyPages/PaneFixture.hpp"

namespace quendra {
namespace {

// Policy defaults to regular, so a test names it only for a program that should be left out
// because of it.
appkit::RunningApplication running(int32_t pid, std::optional<std::string> id, std::optional<std::string> name,
                                   appkit::ActivationPolicy policy = appkit::ActivationPolicy::regular) {
    appkit::RunningApplication app;
    app.processIdentifier = pid;
    app.bundleIdentifier = std::move(id);
    app.localizedName = std::move(name);
    app.activationPolicy = policy;
    return app;
}

// Of the eight programs three remain: 4 repeats the id of 1, 3 is this program, 5 already has a
// profile, 6 is an accessory and 7 has no id to store.
TEST(AppsSettings, TheMenuOffersRegularAppsOnceWithoutThisOneOrProfiledOnesCapitalsFirst) {
    AppProfile slack;
    slack.bundleID = "slack";
    const std::vector<appkit::RunningApplication> apps{
        running(1, "alpha", "alpha"),
        running(2, "dev.zed.Zed", "Zed"),
        running(3, "quendra", "Quendra"),
        running(4, "alpha", "alpha (second window)"),
        running(5, "slack", "Slack"),
        running(6, "tracker", "Tracker", appkit::ActivationPolicy::accessory),
        running(7, std::nullopt, "No id"),
        running(8, "org.gnome.Nameless", std::nullopt),
    };
    const auto candidates = AppsSettings::candidates(apps, {slack}, "quendra");
    std::vector<std::string> titles;
    for (const auto& candidate : candidates) titles.push_back(candidate.title());
    // The nameless program shows its id as its title yet comes first, so the order isn't simply
    // that of the titles, which would put it last.
    EXPECT_EQ(titles, (std::vector<std::string>{"org.gnome.Nameless", "Zed", "alpha"}));
    // Process 1 and not 4 shows that the first program seen with an id is the one kept.
    EXPECT_EQ(candidates[2].processIdentifier, 1);
}

class AppsPaneTest : public testing::PaneFixture {
protected:
    AppsSettings pane{*settings, desktop.workspace(), desktop.panels(), "quendra", {(home.root() / "apps").string()}};
};

// Four calls leave two profiles: a missing id adds nothing, and a second add of the same id is
// dropped. Where the name is missing, the id stands in for it.
TEST_F(AppsPaneTest, AddingAnAppOnceAndItsOptionsAreStoredAtOnce) {
    pane.addApp(std::nullopt, "Nothing");
    pane.addApp("dev.zed.Zed", "Zed");
    pane.addApp("dev.zed.Zed", "Zed again");
    pane.addApp("org.example.Plain", std::nullopt);
    ASSERT_EQ(pane.profiles().size(), 2u);
    EXPECT_EQ(pane.profiles()[1].name, "org.example.Plain");
    EXPECT_EQ(sideFile("app-profiles.json").find("\"lowercase\" : true"), std::string::npos);

    TextOptions options;
    options.lowercase = true;
    pane.setOptions(pane.profiles()[0].id, options);
    EXPECT_TRUE(pane.profiles()[0].lowercase);
    EXPECT_FALSE(pane.profiles()[1].lowercase);
    const auto file = sideFile("app-profiles.json");
    // If no flag had been written, the first find would give npos, the largest value, and the
    // comparison would fail too.
    EXPECT_LT(file.find("true"), file.find("org.example.Plain"));  // only the first profile's flag is on

    pane.remove(pane.profiles()[0].id);
    ASSERT_EQ(pane.profiles().size(), 1u);
    EXPECT_EQ(pane.profiles()[0].bundleID, "org.example.Plain");
}

// The id is the file name without its extension, and the name comes from the Name line inside the
// file.
TEST_F(AppsPaneTest, ChoosingADesktopFileAddsItsIdAndNameOnce) {
    foundation::writeFileAtomically(home.root() / "apps" / "org.gnome.Maps.desktop", "[Desktop Entry]\nName=Maps\n", 0600);
    foundation::writeFileAtomically(home.root() / "notes.txt", "hello", 0600);
    auto& panels = desktop.panels();
    panels.scriptFile(home.root() / "apps" / "org.gnome.Maps.desktop");
    pane.chooseApp();
    ASSERT_EQ(pane.profiles().size(), 1u);
    EXPECT_EQ(pane.profiles()[0].bundleID, "org.gnome.Maps");
    EXPECT_EQ(pane.profiles()[0].name, "Maps");
    const auto& shown = panels.filePanelsShown().back().options;
    EXPECT_EQ(shown.types, std::vector<std::string>{"desktop"});
    EXPECT_EQ(shown.prompt, "Add");
    EXPECT_EQ(shown.directory, "/usr/share/applications");

    // Three answers that must leave the list alone: a file whose id is already listed, a file that
    // isn't a desktop entry and, after the loop, a cancelled panel.
    for (auto file : {home.root() / "apps" / "org.gnome.Maps.desktop", home.root() / "notes.txt"}) {
        panels.scriptFile(file);
        pane.chooseApp();
    }
    panels.scriptFile(std::nullopt);
    pane.chooseApp();
    EXPECT_EQ(pane.profiles().size(), 1u);
}

class WebsitesPaneTest : public testing::PaneFixture {
protected:
    WebsitesSettings pane{*settings};
};

TEST_F(WebsitesPaneTest, TheEditorsNoteAndConfirmFollowTheTypedAddress) {
    struct Case { std::string typed; std::string note; bool canConfirm; };
    const std::vector<Case> cases{
        {"", "Any address from the site works. Subdomains count (acme.slack.com matches slack.com).", false},
        {"   ", "Any address from the site works. Subdomains count (acme.slack.com matches slack.com).", false},
        {"not an address!", "That isn't a website address. Try something like slack.com.", false},
        {"https://www.Example.com/path", "Matches example.com and its subdomains.", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SiteEditor::note(c.typed), c.note) << c.typed;
        EXPECT_EQ(SiteEditor::canConfirm(c.typed), c.canConfirm) << c.typed;
    }
    EXPECT_EQ(SiteEditor::title(true), "Add a website");
    EXPECT_EQ(SiteEditor::confirmTitle(false), "Save");
}

TEST_F(WebsitesPaneTest, SavingStoresTheBareDomainAndAnAddressAlreadyListedReplacesItsEntryInPlace) {
    pane.openNew();
    ASSERT_TRUE(pane.editing() && pane.editing()->isNew);
    // A copy of the editor's draft, whose id is compared with the stored entry further down.
    auto added = pane.editing()->profile;
    added.domain = "https://www.Example.com/path";
    pane.save(added);
    SiteProfile other;
    other.domain = "wiki.org";
    pane.save(other);
    ASSERT_EQ(pane.profiles().size(), 2u);
    EXPECT_EQ(pane.profiles()[0].domain, "example.com");
    EXPECT_NE(sideFile("site-profiles.json").find("\"example.com\""), std::string::npos);

    SiteProfile again;  // a new profile for the same site
    again.domain = "EXAMPLE.com";
    again.pressReturn = true;
    pane.save(again);
    ASSERT_EQ(pane.profiles().size(), 2u);
    // The listed entry keeps its first id and position while taking the new options, and the
    // selection moves to that kept id.
    EXPECT_EQ(pane.profiles()[0].id, added.id);
    EXPECT_TRUE(pane.profiles()[0].pressReturn);
    EXPECT_EQ(pane.selected(), added.id);

    pane.openEditor(added.id);
    ASSERT_TRUE(pane.editing());
    EXPECT_FALSE(pane.editing()->isNew);
    pane.remove({added.id});
    EXPECT_EQ(pane.selected(), std::nullopt);
    ASSERT_EQ(pane.profiles().size(), 1u);
    // Closed first, so that the last check sees the result of openEditor and not the editor opened
    // earlier.
    pane.closeEditor();
    pane.openEditor(added.id);  // no longer listed
    EXPECT_FALSE(pane.editing());
}

TEST(WebsitesRows, ARowShowsTheNormalisedDomainElseTheStoredTextWithItsFirstCharacterAsBadge) {
    SiteProfile profile;
    profile.domain = "https://www.Example.com";
    EXPECT_EQ(WebsitesSettings::shownDomain(profile), "example.com");
    EXPECT_EQ(WebsitesSettings::badge(profile), "E");
    // This can't be read as an address, so the stored text is shown. Its first letter takes two
    // bytes in UTF-8, so the badge must cut and capitalise a whole character, not a byte.
    profile.domain = "\u00e9t\u00e9 !";
    EXPECT_EQ(WebsitesSettings::shownDomain(profile), "\u00e9t\u00e9 !");
    EXPECT_EQ(WebsitesSettings::badge(profile), "\u00c9");
    profile.domain = "";
    EXPECT_EQ(WebsitesSettings::badge(profile), "");
}

}  // namespace
}  // namespace quendra
