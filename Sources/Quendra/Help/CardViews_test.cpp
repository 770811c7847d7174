/*
 * Drives the Get Help card widgets off screen and checks what they show and what a press does. A
 * test builds a card, often through shown(), finds texts and buttons by their words, clicks, and
 * reads the effect from the model, the pasteboard, the store or the done list. These are shared by
 * all cards within one test, so effects add up and the order of steps matters. Some tests also
 * draw the widgets and count pixels of exact colours, in the light and the dark palette.
 */
#include "Sources/Quendra/Help/CardView.hpp"

#include "Sources/Quendra/Help/ChoiceViews.hpp"
#include "Sources/Quendra/Help/FindingViews.hpp"
#include "Sources/Quendra/Help/FlowLayout.hpp"
#include "Sources/Quendra/Help/FurtherFindings.hpp"
#include "Sources/Quendra/Help/HelpFixtures.hpp"
#include "Sources/Quendra/Help/HelpViewFixture.hpp"
#include "Sources/Quendra/Help/SettingCard.hpp"
#include "Sources/Quendra/Help/ShareCard.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace quendra::GetHelp {
namespace {

using namespace quendra::testing::help;
using Action = LogCheck::Short::Action;

class CardViewsTest : public testing::HelpViewFixture {
protected:
    // The card laid out at `width`, shown off screen.
    std::unique_ptr<CardView> shown(Card card, int width = 480) {
        // The view gets no parent, so the returned pointer is its only owner and the test decides
        // when it goes.
        auto view = std::make_unique<CardView>(std::move(card), *actions);
        laidOut(*view, width);
        return view;
    }
    // Gives "none" both for no card list and for an empty one, so a failed comparison prints a
    // word instead of reading a card that is not there.
    std::string firstCard() const {
        return model->cards() && !model->cards()->empty() ? printed(model->cards()->front()) : "none";
    }
    static HowTo entry(const std::string& id) {
        for (const HowTo& entry : entries())
            if (entry.id == id) return entry;
        // ADD_FAILURE marks the test as failed but lets it run on; the ASSERT macros cannot be
        // used in a function that returns a value.
        ADD_FAILURE() << "no entry " << id;
        return {};
    }
};

TEST_F(CardViewsTest, AFixBoxStepThatRepeatsItsButtonShowsTheButtonAloneAndThePressLeavesANote) {
    // The action belongs to step 1, whose words match the button's apart from case and the full
    // stop, so the sentence gives way to the button. The box below ties its action to step 2, and
    // there the first sentence stays.
    FixBox box({"Open troubleshooting.", "Press Test Microphone."}, Action{"Open Troubleshooting", std::nullopt, "Settings", 1},
               {"It takes a second."}, *actions);
    laidOut(box, 420);
    EXPECT_TRUE(shows(box, "HOW TO FIX IT"));
    EXPECT_FALSE(shows(box, "Open troubleshooting."));
    EXPECT_TRUE(shows(box, "Press Test Microphone."));
    EXPECT_TRUE(shows(box, "It takes a second."));
    EXPECT_EQ(box.note(), std::nullopt);
    ASSERT_NE(button(box, "Open Troubleshooting"), nullptr);
    button(box, "Open Troubleshooting")->click();
    EXPECT_EQ(box.note(), "This is the Open Troubleshooting button in Settings.");

    FixBox later({"Open troubleshooting.", "Press Test Microphone."}, Action{"Test Microphone", std::nullopt, std::nullopt, 2},
                 {}, *actions);
    EXPECT_TRUE(shows(later, "Open troubleshooting."));
    ASSERT_NE(button(later, "Test Microphone"), nullptr);
    button(later, "Test Microphone")->click();
    EXPECT_EQ(later.note(), "Test Microphone is under Microphone on this page.");
    // The list holds this one entry although two buttons were pressed: the first box's press left
    // only its note.
    EXPECT_EQ(done, std::vector<std::string>{"flash trouble.mic"});
}

TEST_F(CardViewsTest, EvidenceOpensOnItsLabelAndNamesTheCheckTime) {
    const LogCheck::Finding found = finding("R5", {"2026-11-05T10:00:00Z", "2026-11-05T11:00:00Z"});
    Evidence quick(found, 0.3);
    // A check of 0.3 ms reads as 1 ms, not 0, and 12.5 reads as 13. With no time given the
    // sentence is dropped and the summary is the seen line alone.
    EXPECT_TRUE(quick.summary().ends_with(" Checked on this computer in 1 ms.")) << quick.summary();
    EXPECT_TRUE(Evidence(found, 12.5).summary().ends_with(" Checked on this computer in 13 ms."));
    EXPECT_EQ(Evidence(found, std::nullopt).summary(), seenLine(found));
    laidOut(quick, 420);
    EXPECT_FALSE(shows(quick, "[2026-11-05T11:00:00Z] line of R5"));
    RowButton* header = quick.disclosure()->header();
    clickAt(*header, QPoint(header->width() - 3, header->height() / 2));  // beside the words, still the label
    settle();
    EXPECT_TRUE(quick.disclosure()->isOpen());
    EXPECT_TRUE(shows(quick, "[2026-11-05T11:00:00Z] line of R5"));
    EXPECT_TRUE(shows(quick, "Line 1. Rule R5, name of R5 (certain)"));
}

TEST_F(CardViewsTest, TheLeadCardCountsTheRestAndNotNowPutsItAside) {
    // Of the three findings R5 leads, so the card counts the other two.
    model->setResult(result({finding("R5"), finding("R9"), finding("R18")}));
    ASSERT_TRUE(model->lead());
    LeadCard card(*model->lead(), *actions);
    EXPECT_EQ(kickers(card).front(), "HERE'S WHAT'S BEEN HAPPENING");
    EXPECT_TRUE(shows(card, "title of R5"));
    EXPECT_TRUE(shows(card, "2 more: ask below."));
    button(card, "Not now")->click();
    // R9 and R18 are still in the result, but neither takes the place of the lead that was put
    // aside. The stored key joins rule id and stamp.
    EXPECT_FALSE(model->lead());
    EXPECT_EQ(store.string(kGetHelpNotNowKey), "R5@2026-11-05T10:00:00Z");

    // The stored key names R5, so a result with R7 leads again. R7 is alone here, and a rest of 0
    // shows no line.
    model->setResult(result({finding("R7", {"2026-11-05T11:30:00Z"})}));
    LeadCard alone(*model->lead(), *actions);
    EXPECT_FALSE(shows(alone, "0 more: ask below."));
}

TEST_F(CardViewsTest, TheFoundCardNamesItsCertaintyThanksAndHandsOverToTheTeam) {
    LogCheck::Finding likely = finding("R9");
    // Only the certainty differs from a plain R9; it is what turns the kicker from "FOUND THE
    // CAUSE" into "LIKELY CAUSE".
    likely.certainty = "likely";
    model->setResult(result({finding("R5"), likely}));
    struct Case {
        LogCheck::Finding finding;
        std::string kicker;
    };
    for (const Case& c : {Case{finding("R5"), "FOUND THE CAUSE"}, Case{likely, "LIKELY CAUSE"}}) {
        auto view = shown(Cards::Found{c.finding, {}, {}});
        EXPECT_EQ(kickers(*view).front(), c.kicker);
        EXPECT_EQ(childrenOf<AlsoFound>(*view).size(), 0u);
    }

    // The two lists show in different ways: R9 from the first follows "Also in your log:", R30
    // from the second is a bullet.
    auto view = shown(Cards::Found{finding("R5"), {likely}, {finding("R30")}});
    EXPECT_EQ(childrenOf<AlsoFound>(*view).size(), 1u);
    EXPECT_TRUE(shows(*view, "\u2022 title of R30"));
    EXPECT_TRUE(shows(*view, "Also in your log: title of R9"));
    EXPECT_FALSE(shows(*view, "Great, glad it's working again."));
    button(*view, "That fixed it")->click();
    // The second press must not take the thanks line away again, as a toggle would.
    button(*view, "That fixed it")->click();
    settle();
    EXPECT_TRUE(shows(*view, "Great, glad it's working again."));
    grabbed(*view, "get-help-found-card.png");
    button(*view, "Still stuck? Ask our team")->click();
    // The share card replaces the model's whole list, and stuck is true because the user came from
    // a found cause that did not help.
    EXPECT_EQ(printed(*model->cards()), "[share(stuck: true)]");
}

TEST_F(CardViewsTest, HowToCardsCarryTheCommandWordAndTheirBackLinkStepsBack) {
    // The override holds until the end of the test, so it covers each how-to card made here. The
    // card writes the word in lower case inside the phrase.
    CommandWord::ScopedOverride quenny("Quenny");
    auto send = shown(Cards::HowTo{entry("send"), std::nullopt});
    EXPECT_TRUE(shows(*send, "\u201Cquenny send\u201D"));
    EXPECT_TRUE(shows(*send, "SAY"));
    EXPECT_FALSE(shows(*send, "PRESS"));
    EXPECT_EQ(kickers(*send), std::vector<std::string>{"YOU CAN ALREADY DO THIS"});
    auto cancel = shown(Cards::HowTo{entry("cancel"), std::nullopt});
    EXPECT_TRUE(shows(*cancel, "PRESS"));
    EXPECT_TRUE(shows(*cancel, "Esc"));
    EXPECT_FALSE(shows(*cancel, "SAY"));

    model->ask("can i use a different key to dictate", std::nullopt);
    // The question lands straight on an answer that lies below a choice, so the card carries that
    // choice's kicker as its back link.
    ASSERT_EQ(firstCard(), "howTo(hotkey, back: \"Which shortcut?\")");
    auto reached = shown(model->cards()->front());
    ASSERT_NE(button(*reached, "\u2039 Which shortcut?"), nullptr);
    ASSERT_NE(button(*reached, "Open General settings"), nullptr);
    button(*reached, "Open General settings")->click();
    EXPECT_EQ(done, std::vector<std::string>{"open general"});
    button(*reached, "\u2039 Which shortcut?")->click();
    // Going back shows the choice itself, which has a back link of its own: there is one more
    // question above it.
    EXPECT_EQ(firstCard(), "choice(which-shortcut, back: \"Which key do you mean?\")");
    // The card made with no back text has no link, whatever the model has done since.
    EXPECT_EQ(button(*send, "\u2039 Which shortcut?"), nullptr);
}

TEST_F(CardViewsTest, AnOptionRowPicksItsPositionWhereverItIsTapped) {
    model->ask("can i use a different key to dictate", std::nullopt);
    // Asking leads past this choice to its answer, so one step back is needed to reach the option
    // rows.
    model->back();
    ASSERT_EQ(firstCard(), "choice(which-shortcut, back: \"Which key do you mean?\")");
    auto view = shown(model->cards()->front());
    EXPECT_EQ(kickers(*view), std::vector<std::string>{"WHICH SHORTCUT?"});
    EXPECT_NE(button(*view, "\u2039 Which key do you mean?"), nullptr);
    EXPECT_TRUE(shows(*view, "Ctrl+Alt+V"));
    EXPECT_TRUE(shows(*view, "your shortcut"));
    const auto rows = childrenOf<OptionButton>(*view);
    ASSERT_EQ(rows.size(), 4u);
    OptionButton* third = rows[2];
    const QLabel* trailing = childrenOf<QLabel>(*third).back();
    // Six pixels left of the keys is inside the gap, which is at least 10 wide. The childAt check
    // proves that no label lies there, so the press has to be taken by the row itself.
    const QPoint gap(trailing->geometry().left() - 6, third->height() / 2);  // between the label and its keys
    ASSERT_EQ(third->childAt(gap), nullptr);
    clickAt(*view, third->mapTo(view.get(), gap));
    // Positions count from 0: the 2 is the third row just pressed, the 0 is the earlier pick that
    // led to this choice.
    EXPECT_EQ(model->picks(), (std::vector<int>{0, 2}));
    EXPECT_EQ(firstCard(), "choiceCard(\"Paste your last dictation again: Ctrl+Alt+V\", back: \"Which shortcut?\")");
    grabbed(*view, "get-help-choice.png");
}

TEST_F(CardViewsTest, AChoiceAnswerOffersSupportOnlyWhenItSaysSo) {
    const ChoiceCard withSupport{"Cancel", "Press Esc", "It stops.", true};
    auto view = shown(Cards::ChoiceCard{withSupport, "Which shortcut?"});
    EXPECT_TRUE(shows(*view, "Press Esc"));
    ASSERT_NE(button(*view, "Get support"), nullptr);
    button(*view, "Get support")->click();
    EXPECT_EQ(done, std::vector<std::string>{"url https://quendra.app/support/"});
    // An unset support value has to act like false.
    for (std::optional<bool> support : {std::optional<bool>(false), std::optional<bool>()}) {
        auto without = shown(Cards::ChoiceCard{ChoiceCard{"Cancel", "Press Esc", "It stops.", support}, std::nullopt});
        EXPECT_EQ(button(*without, "Get support"), nullptr);
    }
}

TEST_F(CardViewsTest, ASettingCardFixesOnTheSpotTakesAFreshSnapshotAndShowsTheNote) {
    live = allFine();
    // Turned off first, so that the true found after the press can only come from the button.
    settings->playSounds = false;
    const SettingsFinding sounds{"sounds-off", "Sounds are off", "No start sound.", SettingsFix::turnOnSounds, "Or in General."};
    auto view = shown(Cards::Setting{sounds});
    EXPECT_EQ(kickers(*view).front(), "IN YOUR SETTINGS");
    EXPECT_TRUE(shows(*view, "Or in General."));
    button(*view, "Turn on Sounds")->click();
    EXPECT_TRUE(settings->playSounds);
    // The press also makes the model take the current snapshot; without that, the cards would go
    // on describing the settings from before the fix.
    EXPECT_EQ(model->live(), live);
    auto* card = childOf<SettingCard>(*view);
    EXPECT_EQ(card->note(), "Sounds are on now.");

    // A press that leaves no note takes the earlier note away.
    bool toggles = true;
    HelpServices services = this->services();
    // The lambda holds toggles by reference, so setting it to false later makes the same button's
    // press change nothing.
    services.toggleListening = [&] {
        if (toggles) settings->listenTest = true;
    };
    CardActions flaky(*model, services, pasteboard);
    settings->listenTest = false;
    SettingCard power(SettingsFinding{"power-off", "Wake word listening is off", "Why.", SettingsFix::turnOnPower, std::nullopt},
                      flaky);
    button(power, "Turn on wake word listening")->click();
    EXPECT_EQ(power.note(), "Wake word listening is on now.");
    settings->listenTest = false;
    toggles = false;
    button(power, "Turn on wake word listening")->click();
    // Listening is still off after this press, so the earlier "is on now" would be untrue and has
    // to go.
    EXPECT_EQ(power.note(), std::nullopt);

    SettingCard hintOnly(SettingsFinding{"model", "Loading", "Wait.", std::nullopt, "It takes a minute."}, *actions);
    EXPECT_TRUE(shows(hintOnly, "It takes a minute."));
    // With no fix there is nothing to press, but the hint still shows.
    EXPECT_TRUE(childrenOf<QPushButton>(hintOnly).empty());
}

TEST_F(CardViewsTest, ShareCopyWritesTheNoteAndTheLogAndSaysSo) {
    model->setResult(result({}));
    model->ask(" why? ", std::nullopt);
    auto view = shown(Cards::Share{true});
    EXPECT_EQ(kickers(*view), std::vector<std::string>{"STILL STUCK"});
    EXPECT_TRUE(shows(*view, "Our team can look at it."));
    auto* card = childOf<ShareCard>(*view);
    ASSERT_TRUE(card->content().texts);
    // Older content is put in first to show that Copy replaces it: one item is left, holding the
    // trimmed note and the log.
    pasteboard.setString("older");
    EXPECT_FALSE(shows(*view, "Copied."));
    button(*view, "Copy")->click();
    EXPECT_EQ(pasteboard.string(), "Your note: why?\n\n" + card->content().texts->log);
    EXPECT_EQ(pasteboard.items().size(), 1u);
    EXPECT_TRUE(shows(*view, "Copied."));
    button(*view, "Copy")->click();
    EXPECT_TRUE(shows(*view, "Copied."));
    button(*view, "Online support")->click();
    EXPECT_EQ(done, std::vector<std::string>{"url https://quendra.app/support/log/"});

    // The model loses its result under the card: nothing to copy, no preview, "Copied." stays.
    model->setResult(std::nullopt);
    // The test holds this view itself, so it calls refresh() by hand to have the card read the
    // model again.
    view->refresh();
    settle();
    EXPECT_FALSE(button(*view, "Copy")->isEnabled());
    EXPECT_EQ(button(*view, "Show what Copy copies"), nullptr);
    EXPECT_TRUE(card->copied());
}

TEST_F(CardViewsTest, WithoutAResultCopyIsDisabledAndThereIsNoPreview) {
    // This test sets no result, so the model has none to offer. The false also swaps the "STILL
    // STUCK" kicker for "NO KNOWN PROBLEM".
    auto view = shown(Cards::Share{false});
    EXPECT_EQ(kickers(*view), std::vector<std::string>{"NO KNOWN PROBLEM"});
    EXPECT_TRUE(shows(*view, "We couldn't find the cause."));
    ASSERT_NE(button(*view, "Copy"), nullptr);
    EXPECT_FALSE(button(*view, "Copy")->isEnabled());
    EXPECT_EQ(button(*view, "Show what Copy copies"), nullptr);
    // In Qt, click() on a disabled button does nothing, so the pasteboard stays empty.
    button(*view, "Copy")->click();
    EXPECT_FALSE(pasteboard.string());
}

TEST_F(CardViewsTest, ThePreviewShowsExactlyTheLogItCopiesWithThePlaceholdersHighlighted) {
    LogCheck::Result log = result({});
    log.lastRun->entries = {{1, "[2026-11-05T09:00:00Z] mic Device B (usb) said <phrase> in /Users/~/x"},
                            {2, "[2026-11-05T09:00:01Z] Device b and <name> in /home/~/y"}};
    model->setResult(log);
    model->ask("it cuts off", std::nullopt);
    auto view = shown(Cards::Share{false});
    auto* card = childOf<ShareCard>(*view);
    ASSERT_NE(card->preview(), nullptr);
    card->preview()->setOpen(true);
    // Opening the preview changes the card's height, so it is laid out again before sizes and
    // pixels are read.
    laidOut(*view, 480);
    EXPECT_TRUE(shows(*view, "<b>Your note: </b>it cuts off"));
    // The plain text is compared, so highlighting may add colour but must not change a character
    // of what Copy writes.
    EXPECT_EQ(card->logView()->toPlainText().toStdString(), card->content().texts->log);
    EXPECT_LT(card->logView()->height(), 100);  // as tall as its lines
    const QImage light = grabbed(*card->logView(), "get-help-share-preview.png");
    // This grey marks the placeholders in the light palette and the one below in the dark palette.
    // Each picture must hold its own grey and none of the other.
    EXPECT_GT(pixelsOf(light, qRgb(0xDC, 0xDC, 0xE2)), 50);
    EXPECT_EQ(pixelsOf(light, qRgb(0x45, 0x45, 0x4A)), 0);
    grabbed(*view, "get-help-share-card.png");
    {
        // The dark palette lasts for this block, and the view that is already open has to change
        // its colours without being made again.
        DarkPalette dark;
        settle();
        const QImage image = grabbed(*card->logView(), "get-help-share-preview-dark.png");
        EXPECT_GT(pixelsOf(image, qRgb(0x45, 0x45, 0x4A)), 50);
        EXPECT_EQ(pixelsOf(image, qRgb(0xDC, 0xDC, 0xE2)), 0);
        grabbed(*view, "get-help-share-card-dark.png");
    }
}

TEST_F(CardViewsTest, ALongLogScrollsInsideAPreviewOfAtMost300Points) {
    LogCheck::Result log = result({});
    // The fixture's own entries go first, so the log has exactly the 80 lines added here.
    log.lastRun->entries.clear();
    for (int64_t n = 1; n <= 80; ++n) log.lastRun->entries.push_back({n, "[2026-11-05T09:00:00Z] hotkey pressed"});
    model->setResult(log);
    auto view = shown(Cards::Share{false});
    auto* card = childOf<ShareCard>(*view);
    card->preview()->setOpen(true);
    laidOut(*view, 480);
    EXPECT_EQ(card->logView()->height(), 300);
    // A maximum above 0 means there is text beyond the visible 300, so the log was not cut to fit.
    EXPECT_GT(card->logView()->verticalScrollBar()->maximum(), 0);
}

TEST_F(CardViewsTest, DidYouMeanChipsFlowOntoRowsAndAskAgainSureOfTheirAnswer) {
    model->ask("it does not stop", std::nullopt);
    auto view = shown(Cards::DidYouMean{{"cancel", "stop-reading", "history"}}, 400);
    EXPECT_EQ(kickers(*view), std::vector<std::string>{"DID YOU MEAN"});
    const auto chips = childrenOf<RowButton>(*view);
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[0]->text().toStdString(), "Cancel a dictation?");
    // QRect's right() is the last pixel inside the chip, so 1 more is the first pixel outside it
    // and 6 is the space between chips.
    EXPECT_EQ(chips[1]->x(), chips[0]->geometry().right() + 1 + 6);
    EXPECT_GT(chips[2]->y(), chips[0]->y());  // no room left: a new row
    chips[0]->click();
    EXPECT_EQ(model->asked(), "it does not stop");
    // The words asked stay the same; only the guess changes, to the first chip's id taken as
    // certain.
    EXPECT_EQ(model->lastGuess(), Guess(Confident{"cancel"}));
}

TEST_F(CardViewsTest, TheClosingCardsSayWhatIsKnownAndLeadOn) {
    struct Case {
        Card card;
        std::string kicker;  // empty: none
        std::string text;
        std::string button;
        std::string did;
    };
    const std::vector<Case> cases{
        {Cards::Website{}, "NOT A SETUP PROBLEM", "This one is answered on our website", "Get support",
         "url https://quendra.app/support/"},
        {Cards::NoLog{}, "NO LOG YET", "There's no log to check on this computer yet.", "Online support",
         "url https://quendra.app/support/log/"},
        {Cards::Fine{}, "", "Your log shows no problems either.", "Still stuck? Ask our team", ""},
        {Cards::QuietLog{}, "", "Your log from the last 7 days shows no known problems.", "", ""},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that did is compared with this case's press alone.
        done.clear();
        auto view = shown(c.card);
        EXPECT_EQ(kickers(*view), c.kicker.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.kicker})
            << printed(c.card);
        EXPECT_TRUE(shows(*view, c.text)) << printed(c.card);
        if (c.button.empty()) continue;
        ASSERT_NE(button(*view, c.button), nullptr) << printed(c.card);
        button(*view, c.button)->click();
        EXPECT_EQ(done, c.did.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.did}) << printed(c.card);
    }
    // The fine card's link changes the model and calls no service, which is why its did is empty.
    // The quiet line after it presses nothing, so the share card is still there to check.
    EXPECT_EQ(printed(*model->cards()), "[share(stuck: true)]");  // the fine card's link
}

TEST_F(CardViewsTest, EveryKindOfCardDrawsInLightAndDark) {
    model->setResult(result({finding("R5"), finding("R9")}));
    model->ask("it stopped", std::nullopt);
    const std::vector<Card> cards{
        Cards::HowTo{entry("send"), "Which shortcut?"},
        Cards::Found{finding("R5"), {finding("R9")}, {finding("R30")}},
        Cards::Setting{SettingsFinding{"sounds-off", "Sounds are off", "No start sound.", SettingsFix::turnOnSounds, "Or in General."}},
        Cards::DidYouMean{{"cancel", "send", "history"}},
        Cards::AlsoInLog{{finding("R9")}},
        Cards::Share{false},
        Cards::Website{},
        Cards::Fine{},
        Cards::NoLog{},
        Cards::QuietLog{},
    };
    // The layout is installed on column, so each widget added to it becomes column's child and is
    // deleted with it.
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setSpacing(12);
    // The lead exists only because setResult ran above; without a result there would be nothing to
    // dereference.
    layout->addWidget(new LeadCard(*model->lead(), *actions));
    layout->addWidget(new RightNow(allFine()));
    for (const Card& card : cards) layout->addWidget(new CardView(card, *actions));
    laidOut(column, 520);
    const QImage light = grabbed(column, "get-help-cards.png");
    EXPECT_GT(pixelsOf(light, qRgb(0xE7, 0xF0, 0xFC)), 1000);  // blueFill
    DarkPalette dark;
    settle();
    const QImage darkImage = grabbed(column, "get-help-cards-dark.png");
    EXPECT_GT(pixelsOf(darkImage, qRgb(0x16, 0x26, 0x3D)), 1000);
    // The same widgets are drawn again, so a single light blue pixel left would mean that a card
    // kept its old colour.
    EXPECT_EQ(pixelsOf(darkImage, qRgb(0xE7, 0xF0, 0xFC)), 0);
}

}  // namespace
}  // namespace quendra::GetHelp
