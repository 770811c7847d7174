// The General, Privacy and AI Agents pages and their shared rows, drawn off screen.
#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/ServiceManagement/LoginItem.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/History/History.hpp"
#include "Sources/Quendra/History/HistoryTestItems.hpp"
#include "Sources/Quendra/Onboarding/LoginPrompt.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/Sounds/Sounds.hpp"
#include "Sources/Quendra/SettingsWindow/AgentInstructions.hpp"
#include "Sources/Quendra/SettingsWindow/BarPositionRow.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/GeneralSettings.hpp"
#include "Sources/Quendra/SettingsWindow/LocalModelRows.hpp"
#include "Sources/Quendra/SettingsWindow/PermissionRows.hpp"
#include "Sources/Quendra/SettingsWindow/PrivacyPage.hpp"
#include "Sources/Quendra/SettingsWindow/PrivacySettings.hpp"
#include "Sources/Quendra/SettingsWindow/SegmentedControl.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"
#include "Sources/Quendra/SettingsWindow/SoundPreview.hpp"
#include "Sources/Quendra/Transcription/AgentSkill.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace quendra {
namespace {

// Writes the two kinds of call into one list, so a test can check their order as well as their
// number. A start with `muted` or `wake` set gains " (odd)", which makes it differ from a plain
// "start glass" and fails the comparison.
struct RecordedSounds final : Sounds {
    std::vector<std::string> played;
    void playStart(SoundStyle style, bool muted, bool wake) override {
        played.push_back("start " + std::string(foundation::rawValue(style)) + (muted || wake ? " (odd)" : ""));
    }
    void playStop(SoundStyle style) override { played.push_back("stop " + std::string(foundation::rawValue(style))); }
    void playCue(const std::string&, const std::vector<Tone>&) override {}
};

// Shared ground for every page test: a desktop in memory, its hand-driven loop and a highlight on
// that loop. `loop` refers into `desktop` and `highlight` is built from `loop`, so the three
// members must stay in this order.
class PanesTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // Qt widgets need an application object first, so it is set up here, before any test body
        // builds a page.
        testing::offscreenQtApplication();
        make();
    }
    // Handles the events Qt has queued. Time does not pass here: timers on `loop` move only when a
    // test advances it.
    void settle() { QApplication::processEvents(); }

    desktop::MemoryDesktop desktop;
    foundation::ManualRunLoop& loop = desktop.dispatcher().manualLoop();
    SettingsHighlight highlight{loop};
};

// General

class GeneralPageTest : public PanesTest {
protected:
    // Builds and shows a page over the fixture's settings. The callbacks keep the bare `login`
    // pointer, so a login item has to outlive the page. With none given, the login box reads as
    // off and clicks on it write nothing.
    std::unique_ptr<GeneralSettings> page(servicemanagement::LoginItem* login = nullptr) {
        if (!preview) preview = std::make_unique<SoundPreview>(*settings, sounds, loop);
        auto made = std::make_unique<GeneralSettings>(GeneralSettings::Services{
            *settings, store, highlight, [this] { preview->play(); },
            [login] { return login && LoginPrompt::isOn(*login); },
            [login](bool on) {
                if (login) LoginPrompt::setAskAtLogin(*login, on);
            },
            "1.2.3", {}});
        // A child widget counts as visible only while its parents are shown, and the tests ask
        // isVisible() of rows on this page.
        made->show();
        return made;
    }
    // Declared before `preview`, which plays through it, so it is destroyed after it.
    RecordedSounds sounds;
    std::unique_ptr<SoundPreview> preview;
};

// Each case is checked twice, in the rule that computes the enabled rows and in the page's
// widgets, so neither can drift from the other.
TEST_F(GeneralPageTest, HidingTheDictationWindowDimsItsOptions) {
    auto general = page();
    struct Case {
        bool overlay, liveText, trackSpeed;
        DictationWindowRows enabled;
    };
    // A hidden window switches off all five rows even though live text and speed tracking are on.
    // With the window shown, turning off either of those two settings dims one row only.
    const std::vector<Case> cases = {
        {true, true, true, {true, true, true, true, true}},
        {false, true, true, {false, false, false, false, false}},
        {true, false, true, {true, true, true, false, true}},
        {true, true, false, {true, true, true, true, false}},
    };
    for (const Case& c : cases) {
        settings->showOverlay = c.overlay;
        settings->liveText = c.liveText;
        settings->trackSpeed = c.trackSpeed;
        // Held on in every case, so that the check at the end of the loop can tell a dimmed row
        // from one whose value was cleared.
        settings->showWordCount = true;
        settle();
        EXPECT_EQ(DictationWindowRows::enabled(*settings), c.enabled);
        EXPECT_EQ(general->row("general.barPosition")->isEnabled(), c.enabled.position);
        EXPECT_EQ(general->row("general.micOnBar")->isEnabled(), c.enabled.micInfo);
        EXPECT_EQ(general->row("general.liveText")->isEnabled(), c.enabled.liveText);
        EXPECT_EQ(general->row("general.wordCount")->isEnabled(), c.enabled.wordCount);
        EXPECT_EQ(general->row("general.speedOnBar")->isEnabled(), c.enabled.speed);
        EXPECT_TRUE(general->toggle("general.wordCount")->isChecked());  // kept while dimmed
    }
    // The last case leaves the window shown, so one click turns it off. The store is read too, to
    // prove that the choice was written and not just held in memory.
    general->toggle("general.bar")->click();
    EXPECT_EQ(settings->showOverlay.get(), false);
    EXPECT_EQ(store.boolValue("showOverlay"), false);
}

TEST_F(GeneralPageTest, ChoosingASoundStylePlaysItsStartThenItsStopLater) {
    // Starts with sounds off, so the row is hidden at first and the click below is what brings it
    // up.
    settings->playSounds = false;
    auto general = page();
    EXPECT_FALSE(general->soundRow()->isVisible());
    general->toggle("general.sounds")->click();
    settle();
    EXPECT_TRUE(general->soundRow()->isVisible());
    EXPECT_TRUE(sounds.played.empty());  // showing the row plays nothing
    // The picker carries the enum value as item data, so the style is found whatever its place or
    // label in the list.
    const int marimba = general->soundPicker()->findData(static_cast<int>(SoundStyle::marimba));
    general->soundPicker()->setCurrentIndex(marimba);
    // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so the
    // test emits it itself.
    Q_EMIT general->soundPicker()->activated(marimba);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"start marimba"});
    loop.advance(0.5);
    settings->soundStyle = SoundStyle::glass;  // a second choice before the stop
    loop.advance(0.25);
    // The list holds no "stop marimba": the style changes at 0.5 s, and the stop heard by 0.75 s
    // is already in glass.
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"start marimba", "start glass", "stop glass"}));
    // Looks only at the last entry, so one more "stop glass" in this half second passes as well.
    loop.advance(0.5);
    EXPECT_EQ(sounds.played.back(), "stop glass");
    EXPECT_EQ(store.string("soundStyle"), "glass");
    // Emptied so that the button's own start and stop are compared alone. Both have to fall within
    // 0.7 s.
    sounds.played.clear();
    general->previewButton()->click();
    loop.advance(0.7);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"start glass", "stop glass"}));
}

TEST_F(GeneralPageTest, AskToOpenAtLoginWritesAndRemovesTheAutostartEntry) {
    // Made before both pages, whose callbacks keep its address.
    servicemanagement::XDGAutostartLoginItem login("quendra-ask-test", "/usr/bin/quendra");
    auto general = page(&login);
    QCheckBox* box = general->toggle("general.login");
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_TRUE(std::filesystem::exists(login.entryPath()));
    // A page built while the entry exists has to start checked. This shows that the state is read
    // from the login item and not carried over from the first page's box.
    auto again = page(&login);
    EXPECT_TRUE(again->toggle("general.login")->isChecked());
    again->toggle("general.login")->click();
    EXPECT_FALSE(std::filesystem::exists(login.entryPath()));
}

TEST_F(GeneralPageTest, TheCleanupCaptionFollowsTheLevelAndTheVersionLineNamesTheBuild) {
    auto general = page();
    // Segments count from 0, so this is the fourth one, which stands for the smart level.
    general->cleanupPicker()->segment(3)->click();
    settle();
    EXPECT_EQ(settings->cleanup.get(), CleanupLevel::smart);
    // Compared with the page's own caption function, so the wording can change without touching
    // this test.
    EXPECT_EQ(general->cleanupCaptionLabel()->textValue(), GeneralSettings::cleanupCaption(CleanupLevel::smart));
    EXPECT_EQ(general->versionLine()->text().toStdString(), "You have version 1.2.3.");
    Q_EMIT general->updatePicker()->activated(2);
    EXPECT_EQ(store.string("updateChecks"), "never");
}

// Goes through one field in order: the default, a refused address, an accepted one, and an emptied
// field that returns to the default. Each step starts from what the last one left in the field and
// the store.
TEST_F(GeneralPageTest, TheModelServerRowsTakeOnlyAServerOnThisComputer) {
    auto general = page();
    LocalModelRows* rows = general->localModelRows();
    // setText() does not emit editingFinished(), so the helper emits it to commit the text as
    // leaving the field would.
    auto enter = [&](QLineEdit* field, const char* text) {
        field->setText(text);
        Q_EMIT field->editingFinished();
        settle();
    };
    EXPECT_EQ(rows->addressField()->text().toStdString(), "http://127.0.0.1:8080");
    // isVisibleTo(rows) asks about the line within its own group, so the answer does not depend on
    // whether the group itself is on screen.
    EXPECT_FALSE(rows->problemLine()->isVisibleTo(rows));

    // An address on the local network is still another computer. Nothing may reach the store, and
    // the entry stays in the field beside the reason.
    enter(rows->addressField(), "http://192.168.1.20:8080");
    EXPECT_FALSE(store.contains("localModelURL"));
    EXPECT_TRUE(rows->problemLine()->isVisibleTo(rows));
    // rfind() with position 0 can match only at the start, so this checks the opening words and
    // leaves the rest of the message free.
    EXPECT_EQ(rows->problemLine()->textValue().rfind("Not saved: Only a model server on this computer can be used", 0), 0u);
    settings->playSounds = false;  // a redraw keeps the refused entry in view
    settle();
    EXPECT_EQ(rows->addressField()->text().toStdString(), "http://192.168.1.20:8080");

    // The blanks around the address are dropped before it is stored. A host name, another port and
    // a path are all accepted as long as the host is this computer.
    enter(rows->addressField(), "  http://localhost:11434/v1 ");
    EXPECT_EQ(store.string("localModelURL"), "http://localhost:11434/v1");
    EXPECT_FALSE(rows->problemLine()->isVisibleTo(rows));
    enter(rows->nameField(), "qwen2.5:3b");
    EXPECT_EQ(store.string("localModelName"), "qwen2.5:3b");
    // Clearing the field is not an error: the default address is written in its place.
    enter(rows->addressField(), "");
    EXPECT_EQ(store.string("localModelURL"), "http://127.0.0.1:8080");

    // An address stored by other means shows with the reason it is not used.
    store.values["localModelURL"] = "https://api.example.com/v1";
    // Sets the settings up again after the store was changed behind their back, so that the new
    // page starts from the stored value.
    make();
    auto again = page();
    EXPECT_EQ(again->localModelRows()->addressField()->text().toStdString(), "https://api.example.com/v1");
    // The message opens with "Not used" here, since the address is already stored, while a refused
    // entry says "Not saved".
    EXPECT_EQ(again->localModelRows()->problemLine()->textValue().rfind("Not used: Only a model server on this computer", 0),
              0u);
}

// Bar position row

TEST_F(PanesTest, TheBarPositionRowOffersYourSpotWhileSpotsAreSaved) {
    settings->barPosition = BarPosition::top;
    // The first spot has no screen name, so the hint calls it "this screen" and lists it after the
    // named one.
    settings->barSpots = BarSpot::ByScreen{{"uuid-a", {0.5, 0.5, ""}}, {"uuid-b", {0.2, 0.3, "Screen B"}}};
    BarPositionRow row(*settings);
    EXPECT_EQ(row.segments()->titles(), (std::vector<std::string>{"Bottom", "Top", "Your spot"}));
    EXPECT_EQ(row.segments()->selected(), 2);
    // The row is never shown in this test, so isVisible() would be false throughout. isHidden()
    // reports only what the row itself has hidden.
    EXPECT_FALSE(row.putBack()->isHidden());
    EXPECT_EQ(row.hint()->textValue(), "Your spots on Screen B and this screen. Other screens use Top.");
    // One click does two things: it drops every saved spot and stores the new position. With the
    // spots gone, the third segment goes too.
    row.segments()->segment(0)->click();
    EXPECT_EQ(store.object("barSpots"), std::nullopt);
    EXPECT_EQ(store.string("barPosition"), "bottom");
    EXPECT_EQ(row.segments()->titles(), (std::vector<std::string>{"Bottom", "Top"}));
    EXPECT_EQ(row.segments()->selected(), 0);
    EXPECT_TRUE(row.putBack()->isHidden());
    EXPECT_EQ(row.hint()->textValue(), "Or drag the window by its grip. It opens where you left it.");

    settings->barPosition = BarPosition::top;
    settings->barSpots = BarSpot::ByScreen{{"uuid-b", {0.2, 0.3, "Screen B"}}};
    // The settings were changed from outside the row, so it is brought up to date before the
    // button is used.
    row.refresh();
    row.putBack()->click();
    EXPECT_TRUE(settings->barSpots.get().empty());
    // Top was the position before the spots were put back, and it is kept, so segment 1 is
    // selected again.
    EXPECT_EQ(settings->barPosition.get(), BarPosition::top);
    EXPECT_EQ(row.segments()->selected(), 1);
}

// Permission rows

TEST_F(PanesTest, PermissionRowsFollowTheGrantsWithinASecondAndAskOrGuide) {
    // The callbacks read these locals by reference, so changing one plays the part of the system
    // changing a grant. They are declared before `rows` in order to outlive it.
    auto microphone = coreaudio::AuthorizationStatus::notDetermined;
    bool trusted = false;
    int asked = 0;
    std::vector<SystemSettingsPane> guided;
    PermissionRows rows({[&] { return microphone; }, [&] { ++asked; }, [&] { return trusted; },
                         [&](SystemSettingsPane kind) { guided.push_back(kind); }},
                        loop);
    rows.show();
    EXPECT_FALSE(rows.microphoneRow()->granted());
    EXPECT_FALSE(rows.microphoneRow()->allowButton()->isHidden());
    rows.microphoneRow()->allowButton()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(guided.empty());
    // No time passes before the click, so the button has to read the status afresh and not rely on
    // the last poll.
    microphone = coreaudio::AuthorizationStatus::denied;
    rows.microphoneRow()->allowButton()->click();
    // Runs what is due at once without moving the time on, since the guide may be opened from the
    // loop and not within the click.
    loop.advance(0);
    EXPECT_EQ(guided, std::vector<SystemSettingsPane>{SystemSettingsPane::microphone});
    // Accessibility has no asking callback, so its button leads straight to the guide.
    rows.accessibilityRow()->allowButton()->click();
    EXPECT_EQ(guided.back(), SystemSettingsPane::accessibility);

    microphone = coreaudio::AuthorizationStatus::authorized;
    trusted = true;
    // One second is the longest the rows may take to notice a change made elsewhere.
    loop.advance(1.0);
    EXPECT_TRUE(rows.microphoneRow()->granted());
    EXPECT_TRUE(rows.accessibilityRow()->granted());
    EXPECT_TRUE(rows.accessibilityRow()->allowButton()->isHidden());
    // A grant can also be taken back: restricted counts as not granted, so the row has to return
    // to its earlier state.
    microphone = coreaudio::AuthorizationStatus::restricted;
    loop.advance(1.0);
    EXPECT_FALSE(rows.microphoneRow()->granted());
    rows.hide();
    microphone = coreaudio::AuthorizationStatus::authorized;
    loop.advance(2.0);
    EXPECT_FALSE(rows.microphoneRow()->granted());  // no polling while off screen
}

// Privacy

class PrivacyTest : public PanesTest {
protected:
    // The base class runs first, since the history needs the temporary home. The history is
    // destroyed before the desktop whose loop it uses, because derived members go first.
    void SetUp() override {
        PanesTest::SetUp();
        history = std::make_unique<History>(home.root() / "history", std::nullopt, [](const std::string&) {},
                                            desktop.dispatcher().mainLoop());
    }
    // Adds the items from `count` down to 1, so the newest stands first: after fill(3000) the
    // front item is "d3000". The file is written and settled before the test goes on.
    void fill(int count) {
        HistoryItems items;
        for (int n = count; n >= 1; --n) items.push_back(testing::historyItem(n));
        history->setItems(std::move(items));
        history->rewriteFile(false);
        settleHistory();
    }
    void settleHistory() {
        // The writes are waited for first, so that anything they post to the loop on finishing is
        // there to be run by the next call.
        history->waitForWrites();
        loop.runPending();
    }
    std::unique_ptr<History> history;
    foundation::ManualClock clock;
    foundation::Calendar calendar{foundation::TimeZone::utc()};
};

// 3,000 stored less 1,000 kept gives the 2,000 in the question. Until it is answered neither the
// setting nor the items change, which is why cancelling has nothing to restore.
TEST_F(PrivacyTest, KeepingFewerAsksFirstAndCancelKeepsEverything) {
    fill(3000);
    settings->historyKeep = HistoryKeep::everything;
    PrivacySettings model(*settings, *history, clock, calendar);
    model.applyKeep(HistoryKeep::thousand, settings->historyCustomLimit.get());
    ASSERT_TRUE(model.pendingTrim());
    EXPECT_EQ(model.trimPrompt(), "Delete the 2,000 oldest dictations?");
    model.cancelTrim();
    EXPECT_EQ(settings->historyKeep.get(), HistoryKeep::everything);
    EXPECT_EQ(history->items().size(), 3000u);

    model.applyKeep(HistoryKeep::thousand, settings->historyCustomLimit.get());
    model.deletePendingTrim();
    settleHistory();
    EXPECT_EQ(store.string("historyKeep"), "thousand");
    EXPECT_EQ(history->items().size(), 1000u);
    // The trim takes from the old end: d3000 to d2001 stay, and d2000 down to d1 go.
    EXPECT_EQ(history->items().front().text, "d3000");
}

// The history is empty here, so no limit can fall below what is stored and no commit stops to ask.
TEST_F(PrivacyTest, TheCustomFieldReadsAtMostNineAsciiDigitsHeldToTheRange) {
    PrivacySettings model(*settings, *history, clock, calendar);
    struct Case {
        std::string typed;
        std::optional<int64_t> parsed;
        std::string shown;
    };
    // Parsing and committing differ on purpose: "50" parses as 50 but is raised to 100 on commit.
    // The eleven nines are cut to nine, 999999999, and then held to 1,000,000. Text without ASCII
    // digits parses to nothing and the field returns to the limit in force.
    const std::vector<Case> cases = {
        {"12,500", 12500, "12,500"},    {"7 000", 7000, "7,000"},
        {"50", 50, "100"},              {"99999999999", 999999999, "1,000,000"},
        {"letters", std::nullopt, "5,000"}, {"\u0661\u0662\u0663", std::nullopt, "5,000"},  // Arabic-Indic digits
    };
    settings->historyKeep = HistoryKeep::custom;
    for (const Case& c : cases) {
        // Set again each round, because a commit may store a new limit and the last two cases
        // expect to fall back to 5,000.
        settings->historyCustomLimit = 5000;
        model.customText = c.typed;
        EXPECT_EQ(model.parsedCustom(), c.parsed) << c.typed;
        model.commitCustom();
        EXPECT_EQ(model.customText, c.shown) << c.typed;
    }
}

TEST_F(PrivacyTest, ACustomLimitBelowWhatIsStoredAsksAndTheFooterEstimatesTheSize) {
    fill(400);
    settings->historyKeep = HistoryKeep::custom;
    PrivacySettings model(*settings, *history, clock, calendar);
    // Fills the custom field from the limit in force, here 5,000.
    model.appeared();
    EXPECT_EQ(model.customText, "5,000");
    // 400 stored less 250 kept gives the 150 in the question.
    model.customText = "250";
    model.commitCustom();
    ASSERT_TRUE(model.pendingTrim());
    EXPECT_EQ(model.trimPrompt(), "Delete the 150 oldest dictations?");
    model.commitCustom();  // the focus the question takes away commits nothing
    model.cancelTrim();
    EXPECT_EQ(model.customText, "5,000");
    // Neither the commit that asked nor the one after it wrote a limit.
    EXPECT_EQ(store.object("historyCustomLimit"), std::nullopt);

    // The model keeps a reference to its history, so the history outlives it.
    History none(home.root() / "none", std::nullopt, [](const std::string&) {}, desktop.dispatcher().mainLoop());
    PrivacySettings empty(*settings, none, clock, calendar);
    // The estimate is worked out although this history holds nothing to measure. It comes to about
    // 3.8 kB a dictation.
    EXPECT_EQ(empty.sizeFootnote(), "5,000 dictations is about 19 MB.");
    settings->historyKeep = HistoryKeep::thousand;
    EXPECT_EQ(empty.sizeFootnote(), std::nullopt);
}

TEST_F(PrivacyTest, OlderThanCountsFromNowAndDeleteAllEmptiesTheHistory) {
    fill(3);
    // One week before this moment is 2.5 s after kBaseDate, a point that leaves two of the three
    // items on the older side and the newest on the other.
    foundation::ManualClock later(foundation::dateFromTimeIntervalSinceReferenceDate(testing::kBaseDate + 2.5 + 7 * 86400));
    PrivacySettings model(*settings, *history, later, calendar);
    model.askOlder(HistoryAge::week);
    EXPECT_EQ(model.olderPrompt(), "Delete the 2 dictations older than 1 week?");
    model.deletePendingOlder();
    settleHistory();
    EXPECT_EQ(history->items().size(), 1u);
    model.askOlder(HistoryAge::year);
    EXPECT_EQ(model.olderPrompt(), "No dictations are older than 1 year.");
    model.deletePendingOlder();  // the only answer, OK, deletes nothing
    EXPECT_EQ(history->items().size(), 1u);
    // The model deletes at once here; unlike the two prompts above, there is no pending step to
    // confirm.
    model.deleteAll();
    settleHistory();
    EXPECT_EQ(model.storageCaption(), "0 dictations, stored only on this computer");
    EXPECT_FALSE(model.canClear());
}

// Tests the same trim question as the model test, but through the real picker and message box. The
// model is declared before the page, which works on it.
TEST_F(PrivacyTest, ThePageAsksWithADestructiveDeleteAndCancelChangesNothing) {
    fill(3000);
    settings->historyKeep = HistoryKeep::everything;
    PrivacySettings model(*settings, *history, clock, calendar);
    std::vector<std::string> opened;
    PrivacyPage page({model, *settings, *history, highlight, nullptr, {}, [&] { opened.push_back("speed"); }});
    page.show();
    Q_EMIT page.keepPicker()->activated(0);
    ASSERT_NE(page.question(), nullptr);
    EXPECT_EQ(page.question()->text().toStdString(), "Delete the 2,000 oldest dictations?");
    // While the question is open the picker already shows the setting still in force again, not
    // the choice that is waiting for an answer.
    EXPECT_EQ(page.keepPicker()->currentText().toStdString(), "Everything");
    EXPECT_TRUE(page.question()->button(QMessageBox::Yes)->property("destructive").toBool());
    page.question()->button(QMessageBox::Cancel)->click();
    // The closed question is looked for only after the queued events have run.
    settle();
    EXPECT_EQ(history->items().size(), 3000u);
    EXPECT_EQ(page.question(), nullptr);
    page.yourSpeedButton()->click();
    EXPECT_EQ(opened, std::vector<std::string>{"speed"});
}

// AI Agents

class AgentsTest : public PanesTest {
protected:
    // Every call gives a new page over the same home folder and pasteboard, so a second page shows
    // what the first one left on disk.
    std::unique_ptr<AgentInstructions> page() {
        return std::make_unique<AgentInstructions>(
            AgentInstructions::Services{pasteboard, desktop.workspace(), loop, home.root()});
    }
    appkit::MemoryPasteboard pasteboard;
};

TEST_F(AgentsTest, AddingTheSkillWritesItThenOffersUpdateAndShow) {
    auto agents = page();
    EXPECT_EQ(agents->installButton()->text().toStdString(), "Add Skill to Claude Code");
    EXPECT_TRUE(agents->showButton()->isHidden());
    EXPECT_TRUE(agents->placeCaption()->textValue().starts_with("Adds ~/.claude/skills/"));
    agents->installButton()->click();
    // `home` is the fixture's own folder, so the "~" in the captions stands for it and the real
    // home is not written to.
    const auto file = home.root() / ".claude/skills/quendra-transcribe/SKILL.md";
    EXPECT_EQ(foundation::readFileText(file), agentSkillText(agentSkillExecutablePath()));
    EXPECT_EQ(agents->installButton()->text().toStdString(), "Update Claude Code Skill");
    EXPECT_FALSE(agents->showButton()->isHidden());
    EXPECT_TRUE(agents->placeCaption()->textValue().starts_with("Installed in ~/.claude/skills/"));
    agents->showButton()->click();
    // Show opens the folder that holds the skill, not the file itself.
    EXPECT_EQ(desktop.workspace().openedURLs().back(), file.parent_path().string());
    // A new page has no memory of the click, so it can only know of the skill from the file.
    EXPECT_TRUE(page()->installed());
}

TEST_F(AgentsTest, AHomeWhereTheFolderCannotBeMadeShowsWhy) {
    // A plain file in the place of the folder means that no folder can be made beneath it, so the
    // install has to fail.
    foundation::writeFileAtomically(home.root() / ".claude", std::string("not a folder"));
    auto agents = page();
    agents->install();
    ASSERT_TRUE(agents->problem());
    EXPECT_TRUE(agents->problem()->starts_with("Couldn't save the skill: "));
    EXPECT_FALSE(agents->problemCaption()->isHidden());
    EXPECT_FALSE(agents->installed());
}

TEST_F(AgentsTest, CopyingPutsOnePlainStringAndReadsCopiedForTwoSeconds) {
    auto agents = page();
    // Puts another type on the pasteboard first, to prove that copying replaces the old contents
    // and does not add to them.
    pasteboard.setString("before", "text/html");
    agents->copyButton()->click();
    ASSERT_EQ(pasteboard.items().size(), 1u);
    EXPECT_EQ(pasteboard.string(), agentSkillText(agentSkillExecutablePath()));
    EXPECT_EQ(pasteboard.string("text/html"), std::nullopt);
    EXPECT_EQ(agents->copyButton()->text().toStdString(), "Copied");
    // 1.9 s is just inside the two seconds, and the further 0.2 s makes 2.1 s, just past them.
    loop.advance(1.9);
    EXPECT_TRUE(agents->copied());
    loop.advance(0.2);
    EXPECT_EQ(agents->copyButton()->text().toStdString(), "Copy Skill");
}

}  // namespace
}  // namespace quendra
