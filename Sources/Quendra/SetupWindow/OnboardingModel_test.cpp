/*
 * Runs the setup window's model without a window, on an in-memory desktop whose clock moves only
 * when a test calls `desk.advance`. The fixture builds the model over its own settings, grants and
 * notification centre, and records what the model sends out: notices, grant news, reading-voice
 * choices and requests to close. A test opens a flow, then does what the window or the rest of the
 * application would do, such as pressing a footer button, typing in a box or posting a delivered
 * dictation. It then reads the result from the model, the settings or the log.
 */
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/SetupWindow/OnboardingModel.hpp"

#include <gtest/gtest.h>

#include "Platform/AppKit/Application.hpp"
#include "Platform/AppKit/Events.hpp"
#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/ServiceManagement/LoginItem.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Dictation/OutcomeRecord.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGrants.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGuide.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/Transcription/AppLogLines.hpp"

namespace quendra {
namespace {

using coreaudio::AuthorizationStatus;

// `open` resets none of the recorders, so a test that opens a second flow still sees the first
// one's counts. After one finished run `closes` is 1, and `clickThrough` would then return at once
// with no titles.
class SetupFixture : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        testing::offscreenQtApplication();
        make();
        // Both grants start out missing, which gives the setup flow its full eight pages. A test
        // that wants a grant in place from the start must set it before `open`.
        desk.audioHardware().setAuthorization(AuthorizationStatus::notDetermined);
        desk.accessibility().setTrusted(false);
        noticeToken = center.addObserver(showNoticeNotification, [this](const foundation::Notification& n) {
            if (auto* text = n.value<std::string>(noticeTextKey)) notices.push_back(*text);
        });
        grantedToken = center.addObserver(accessibilityGrantedNotification,
                                          [this](const foundation::Notification&) { ++granted; });
    }
    void TearDown() override {
        // The model holds a plain pointer to the guide and a reference to the settings, so it goes
        // first, then the guide, then the base fixture's share.
        model.reset();
        guide.reset();
        SettingsFixture::TearDown();
    }

    OnboardingModel& open(SetupFlow flow) {
        guide = std::make_unique<PermissionGuide>(PermissionGuide::Services{
            desk.panels(), desk.workspace(), desk.application(), desk.dispatcher(), grants, "GNOME", {}});
        // The services are filled in by position, so this list must keep the order of the struct's
        // members. The last two are left at their defaults: listening is never paused and no
        // desktop shortcut is told.
        model = std::make_unique<OnboardingModel>(
            OnboardingModel::Services{*settings, desk.dispatcher(), desk.audioHardware(), store, grants, guide.get(),
                                      desk.application(), center, loginItem, [this] { return onDisk; },
                                      [this](bool on) { handedOn.push_back(on); }, &desk.keyboard()},
            flow, [this] { ++closes; });
        // Starts the 0.5 s refresh. Without it, advancing the clock would not poll the grants.
        model->appeared();
        return *model;
    }
    // Presses the main button until the window closes, noting its titles.
    std::vector<std::string> clickThrough() {
        std::vector<std::string> titles;
        // The title is read before the press, since the press may change the page. Each press is
        // followed by one refresh interval, so that an answer to a permission request is noticed.
        // The limit of 40 ends the loop if a page never lets go.
        for (int presses = 0; closes == 0 && presses < 40; ++presses) {
            titles.push_back(model->mainButtonTitle());
            model->next();
            desk.advance(0.5);
        }
        return titles;
    }

    // Declared first because the grants below are built from it, and so destroyed after everything
    // that refers to it.
    desktop::MemoryDesktop desk;
    foundation::NotificationCenter center;
    PermissionGrants grants{desk.audioHardware(), desk.accessibility(), nullptr};
    servicemanagement::MemoryLoginItem loginItem;
    std::unique_ptr<PermissionGuide> guide;
    std::unique_ptr<OnboardingModel> model;
    bool onDisk = false;
    std::vector<bool> handedOn;
    std::vector<std::string> notices;
    int granted = 0, closes = 0;
    foundation::ObserverToken noticeToken, grantedToken;
};

TEST_F(SetupFixture, AClickThroughAsksOnceOnEachPermissionPageAndFinishesSetup) {
    // With the model ready, the model page does not hold Next for its minute.
    settings->modelStatus = ModelStatus::ready();
    open(SetupFlow::setup);
    EXPECT_EQ(model->stepLabel(), "Step 1 of 8");
    // Ten titles for eight pages: one each for the welcome, model, three practice and done pages
    // makes six, and two each for microphone and accessibility makes ten. Accessibility is never
    // granted here, so its second press moves on without the grant.
    const auto titles = clickThrough();
    // The microphone and accessibility pages' first Next only ask.
    EXPECT_EQ(titles, (std::vector<std::string>{"Get Started", "Next", "Next", "Next", "Next", "Next", "Next",
                                                "Next", "Next", "Done"}));
    EXPECT_TRUE(settings->onboarded.get());
    // Nobody touched the login choice, which starts switched on, so finishing registers the login
    // item.
    EXPECT_EQ(loginItem.status(), servicemanagement::LoginItemStatus::enabled);
    EXPECT_EQ(notices, (std::vector<std::string>{"Setup finished. Hold Right Alt in any app."}));
    EXPECT_EQ(handedOn, (std::vector<bool>{true}));
    // No dictation was posted during the run, hence the five false basics in the line.
    const auto lines = testing::appLogMessages();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "setup finished (mic=true ax=false basics: held=false tapped=false sent=false wake=false "
                        "listening=false)"),
              lines.end());
}

TEST_F(SetupFixture, PagesAndLabelsPerFlowAndTrust) {
    // Trust given before opening removes the accessibility page: eight pages become seven, and
    // start-and-stop moves from fifth to fourth.
    desk.accessibility().setTrusted(true);
    open(SetupFlow::setup);
    EXPECT_EQ(model->pages().size(), 7u);
    EXPECT_EQ(stepLabel(SetupFlow::setup, model->pages(), SetupPage::startStop), "Step 4 of 7");
    // The tour and the tips are checked through the free functions, which need no open model. The
    // tour ends on a practice page and the tips on the done page, yet both last buttons say
    // "Finish"; "Done" belongs to setup.
    EXPECT_EQ(stepLabel(SetupFlow::tour, setupPages(SetupFlow::tour, false), SetupPage::wake), "Quick tour 2 of 2");
    const auto tips = setupPages(SetupFlow::tips, false);
    EXPECT_EQ(stepLabel(SetupFlow::tips, tips, SetupPage::startStop), "Tips 1 of 4");
    EXPECT_EQ(mainButtonTitle(SetupFlow::tips, tips, SetupPage::startStop), "Next");
    EXPECT_EQ(mainButtonTitle(SetupFlow::tips, tips, SetupPage::done), "Finish");
    EXPECT_EQ(mainButtonTitle(SetupFlow::tour, setupPages(SetupFlow::tour, false), SetupPage::wake), "Finish");
}

TEST_F(SetupFixture, TipsFinishWithoutStoringAndClosingEarlyLeavesSetupUndone) {
    open(SetupFlow::tips);
    EXPECT_TRUE(model->showsSkip());
    clickThrough();
    EXPECT_FALSE(settings->onboarded.get());
    EXPECT_EQ(testing::appLogMessages().back(), "tips finished");
    EXPECT_EQ(loginItem.status(), servicemanagement::LoginItemStatus::notRegistered);

    // The second run gets past its first page and is then dropped, so this checks that progress
    // alone stores nothing: only finishing sets `onboarded`.
    open(SetupFlow::setup);
    model->next();
    model->disappeared();  // the close button
    model.reset();
    EXPECT_FALSE(settings->onboarded.get());
}

TEST_F(SetupFixture, TheModelPageHoldsNextForAMinuteWhileTheModelDownloads) {
    open(SetupFlow::setup);
    model->next();
    ASSERT_EQ(model->page(), SetupPage::model);
    EXPECT_EQ(model->modelStep(), ModelStep::downloading);
    // 59.5 s is one refresh short of the 60 s wait. The next half second lands exactly on 60,
    // which already counts as over.
    desk.advance(59.5);
    EXPECT_FALSE(model->mainButtonEnabled());
    EXPECT_FALSE(model->modelWaitOver());
    desk.advance(0.5);
    EXPECT_TRUE(model->mainButtonEnabled());
    EXPECT_TRUE(model->modelWaitOver());
    // Back and again: the minute starts over.
    model->next();
    model->back();
    EXPECT_FALSE(model->mainButtonEnabled());
    // A failed download frees Next at once, with the clock standing still. The wait itself is not
    // over, so the caption tied to it stays away.
    settings->modelStatus = ModelStatus::failed("offline");
    EXPECT_TRUE(model->mainButtonEnabled());
    EXPECT_FALSE(model->modelWaitOver());
}

TEST_F(SetupFixture, AGrantWhileWaitingOnTheAccessibilityPageMovesOnOnce) {
    settings->modelStatus = ModelStatus::ready();
    // With the microphone already allowed, its page needs one press instead of two, so three
    // presses lead from the first page to accessibility.
    desk.audioHardware().setAuthorization(AuthorizationStatus::authorized);
    open(SetupFlow::setup);
    for (int i = 0; i < 3; ++i) model->next();
    ASSERT_EQ(model->page(), SetupPage::accessibility);
    model->next();
    EXPECT_EQ(model->accessibility(), PermissionState::waiting);
    EXPECT_EQ(testing::appLogMessages().back(), "setup: asked for accessibility");
    EXPECT_EQ(model->openSettingsButton(), "Open " + PlatformWords::settingsApp() + " Again");
    desk.accessibility().setTrusted(true);
    desk.advance(0.5);  // the next refresh sees it
    EXPECT_EQ(model->accessibility(), PermissionState::granted);
    EXPECT_EQ(granted, 1);
    // 0.75 s is just inside the 0.8 s pause and the further 0.1 s passes it. Another refresh falls
    // in between, and `granted` staying at 1 shows that the news is posted on the change, not at
    // each poll that finds the grant.
    desk.advance(0.75);
    EXPECT_EQ(model->page(), SetupPage::accessibility);  // "Accessibility allowed." for 0.8 s
    desk.advance(0.1);
    EXPECT_EQ(model->page(), SetupPage::startStop);
    EXPECT_EQ(granted, 1);
}

// The three flags after the centre act here as hands-free, sent with Return, and started by the
// wake phrase. The clock stands still between a notice and its text, well within the 5 s allowed
// for the text to arrive.
TEST_F(SetupFixture, DeliveredDictationsMarkThePracticePages) {
    open(SetupFlow::tips);
    // The start-and-stop page's tasks once the box has received the dictation's text.
    postDictationNotice(center, false, false, false);
    postDictationNotice(center, true, false, true);  // started by the wake phrase: nothing
    EXPECT_FALSE(model->practice().held);
    // The wake-phrase notice in between was hands-free, yet the text ticks `held`: that notice did
    // not replace the held dictation still waiting for its text.
    model->setStartStopText("Hello.");
    EXPECT_TRUE(model->practice().held);
    EXPECT_FALSE(model->practice().tapped);
    postDictationNotice(center, true, false, false);
    model->setStartStopText("Hello. Again.");
    EXPECT_TRUE(model->practice().tapped);
    model->skip();
    postDictationNotice(center, false, false, false);
    EXPECT_EQ(model->practice().note, Practice::SendNote::pastedNotSent);
    postDictationNotice(center, false, true, false);
    EXPECT_TRUE(model->returnLit());
    desk.advance(0.8);
    EXPECT_FALSE(model->returnLit());
    model->skip();
    postDictationNotice(center, false, false, true);
    EXPECT_TRUE(model->practice().wakeTried);
}

// The tour opens on the sending page, where an empty send phrase brings up the offer.
TEST_F(SetupFixture, ThePracticeChatCountsASendByThePhraseWithinThreeSeconds) {
    open(SetupFlow::tour);
    settings->sendPhrase = "";
    {
        CommandWord::ScopedOverride quenny("Quenny");
        EXPECT_EQ(model->offeredSendPhrase(), "quenny send");
    }
    // Lasts to the end of the test, so the phrase stored below is built from the same word as the
    // one offered. The offer is in lower case whatever the command word's capitals.
    CommandWord::ScopedOverride power("Power");
    EXPECT_EQ(model->offeredSendPhrase(), "power send");
    model->useOfferedSendPhrase();
    EXPECT_EQ(settings->sendPhrase.get(), "power send");
    EXPECT_NE(logText().find("send phrase set from setup"), std::string::npos);

    postDictationNotice(center, false, false, false);
    EXPECT_EQ(model->practice().note, Practice::SendNote::pastedNotSent);
    model->setDraft(" \n ");
    model->sendDraft();  // a blank draft changes nothing
    EXPECT_EQ(model->practice().note, Practice::SendNote::pastedNotSent);
    EXPECT_TRUE(model->practice().messages.empty());
    model->setDraft(" Yes, nearly. ");
    model->sendDraft();
    EXPECT_EQ(model->practice().note, Practice::SendNote::sentByHand);
    EXPECT_EQ(model->practice().messages, std::vector<std::string>{"Yes, nearly."});
    EXPECT_EQ(model->practice().draft, "");
    EXPECT_FALSE(model->practice().sentByPhrase);

    postDictationNotice(center, false, true, false);
    // 2.9 s after the phrase send is inside the 3 s window; 3.1 s further down is outside it. The
    // note follows the latest send, while `sentByPhrase` stays set once earned.
    desk.advance(2.9);
    model->setDraft("Yes, the draft is ready.");
    model->sendDraft();
    EXPECT_EQ(model->practice().note, Practice::SendNote::sentByPhrase);
    EXPECT_TRUE(model->practice().sentByPhrase);
    postDictationNotice(center, false, true, false);
    desk.advance(3.1);
    model->setDraft("Too late for the phrase.");
    model->sendDraft();
    EXPECT_EQ(model->practice().note, Practice::SendNote::sentByHand);
    EXPECT_TRUE(model->practice().sentByPhrase);  // never goes back
}

TEST_F(SetupFixture, TheWakeSwitchLogsOnlyWhenThePageChangesIt) {
    open(SetupFlow::tour);
    int changes = 0;
    auto subscription = model->subscribeChanges([&changes] { ++changes; });
    model->setListening(true);
    EXPECT_TRUE(settings->listenTest.get());
    EXPECT_NE(logText().find("wake phrase listening on (setup page)"), std::string::npos);
    // Taken after the page's own switch, so the comparison below counts only what the outside
    // write to the setting caused. That write must redraw the page but leave no log line.
    const int before = changes;
    settings->listenTest = false;  // Ctrl+Alt+L, or the menu
    EXPECT_FALSE(model->listening());
    EXPECT_GT(changes, before);
    EXPECT_EQ(logText().find("wake phrase listening off"), std::string::npos);
}

TEST_F(SetupFixture, APracticeBoxTakesTheKeyboardAQuarterSecondAfterItsPageShows) {
    open(SetupFlow::tips);
    std::vector<PracticeField> focused;
    auto subscription = model->subscribeFocus([&focused](const PracticeField& field) { focused.push_back(field); });
    // Leaves the start-and-stop page before its own 0.25 s is up, so that box is never announced.
    // The chat box follows between 0.2 s and 0.3 s after this skip.
    model->skip();
    desk.advance(0.2);
    EXPECT_TRUE(focused.empty());
    desk.advance(0.1);
    EXPECT_EQ(focused, std::vector<PracticeField>{PracticeField::chat});
    // Two skips with no time between them: the wake page's pending focus is dropped when the done
    // page replaces it, so the list does not grow.
    model->skip();
    model->skip();  // the done page takes no box
    desk.advance(1);
    EXPECT_EQ(focused, std::vector<PracticeField>{PracticeField::chat});
}

TEST_F(SetupFixture, TheWarningOfThePracticePagesNamesAccessibilityFirst) {
    open(SetupFlow::tips);
    settings->modelStatus = ModelStatus::loading();
    EXPECT_EQ(model->practiceWarning(),
              "Accessibility is still off, so the hotkey can't work yet. Switch on Quendra in " + PlatformWords::settingsApp() + ", or "
              "skip this for now.");
    // The warning changes with no clock advance, so it may not lag until the next refresh.
    desk.accessibility().setTrusted(true);
    EXPECT_EQ(model->practiceWarning(),
              "The speech model is still getting ready (see below). Try again in a moment.");
    settings->modelStatus = ModelStatus::ready();
    EXPECT_EQ(model->practiceWarning(), std::nullopt);
}

TEST_F(SetupFixture, TheWrongKeyHintIsHeardOnlyOnTheStartAndStopPage) {
    desk.application().activate();
    desk.advance(0);
    open(SetupFlow::tips);
    // The first fact says whether the setup window is active, the second whether a text field has
    // the keyboard. Here the window is active and nobody is typing.
    model->setWindowFacts({[] { return true; }, [] { return false; }});
    auto pressLeftOption = [this] {
        appkit::Event event;
        // A modifier key reports itself as a change of flags, not as a key-down event.
        event.type = appkit::EventType::flagsChanged;
        event.keyCode = 58;
        event.modifierFlags = 0x80000 | 0x20;  // Option, the left one
        desk.keyboard().simulate(event);
        desk.advance(0);
    };
    pressLeftOption();
    EXPECT_EQ(model->wrongKeyHint(), "You pressed Left Alt. Quendra listens for Right Alt. Try that one.");
    postDictationNotice(center, false, false, false);  // a dictation that worked clears it
    EXPECT_EQ(model->wrongKeyHint(), std::nullopt);
    pressLeftOption();
    // Goes to the application's own centre, not to `center`, which carries the dictation notices.
    desk.application().notificationCenter().post(appkit::windowDidResignKeyNotification);
    EXPECT_EQ(model->wrongKeyHint(), std::nullopt);
    model->skip();
    pressLeftOption();
    EXPECT_EQ(model->wrongKeyHint(), std::nullopt);  // not watched on the sending page
}

TEST_F(SetupFixture, APreviewIsAStillPictureOfItsState) {
    const auto entries = SetupPreviews::entries([] { return std::string("Power"); });
    const auto find = [&entries](const std::string& name) {
        for (const auto& entry : entries)
            if (entry.name == name) return entry.preview;
        return SetupPreview{};
    };
    desk.accessibility().setTrusted(true);  // a preview keeps the accessibility page all the same
    // No guide and empty functions, which would throw if called: a preview has to manage without
    // them. The keyboard is present, so the missing recorder below is due to the preview alone.
    OnboardingModel::Services services{*settings, desk.dispatcher(), desk.audioHardware(), store, grants, nullptr,
                                       desk.application(), center, loginItem, {}, {}, &desk.keyboard()};
    OnboardingModel silent(services, SetupFlow::setup, {}, find("3e-microphone-silent"));
    silent.appeared();
    EXPECT_EQ(silent.pages().size(), 8u);
    EXPECT_EQ(silent.page(), SetupPage::microphone);
    EXPECT_EQ(silent.micVerdict(), MicVerdict::silent);
    EXPECT_EQ(silent.micName(), "AirPods");
    EXPECT_FALSE(silent.micTest().running());
    EXPECT_EQ(silent.shortcutRecorder(), nullptr);

    OnboardingModel checking(services, SetupFlow::setup, {}, find("2-model-checking"));
    checking.appeared();
    // Twice the model page's wait, so a running minute would have enabled the button.
    desk.advance(120);
    EXPECT_EQ(checking.modelStep(), ModelStep::checking);
    EXPECT_FALSE(checking.mainButtonEnabled());  // no minute runs out in a still

    // The stored phrase is emptied so that "power send" can come only from the preview. The two
    // calls at the end must then leave both settings as they were.
    settings->sendPhrase = "";
    OnboardingModel sent(services, SetupFlow::setup, {}, find("6b-basic2-sent"));
    EXPECT_EQ(sent.sendPhrase(), "power send");
    EXPECT_EQ(sent.practice().messages, std::vector<std::string>{"Yes, the draft is ready."});
    EXPECT_EQ(sent.practiceWarning(), std::nullopt);
    sent.setListening(true);
    sent.useOfferedSendPhrase();
    EXPECT_FALSE(settings->listenTest.get());
    EXPECT_EQ(settings->sendPhrase.get(), "");
}

}  // namespace
}  // namespace quendra
