// The later answer groups of the log checker's suite: the questions back to the user with
// their options, keys and back steps, the same steps through the help model, the text Copy puts
// on the clipboard, the answer without a log, the lead and its Not now, a settings card before
// the log's findings, and the checks line.
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Help/CardTexts.hpp"
#include "Sources/Quendra/Help/GetHelpModel.hpp"
#include "Sources/Quendra/Help/GetHelpSelfTest.hpp"
#include "Sources/Quendra/Help/HelpAnswers.hpp"
#include "Sources/Quendra/Help/HelpGuesses.hpp"
#include "Platform/Foundation/RawValue.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsTab.hpp"

namespace quendra::GetHelp::SelfTestGroups {
namespace {

using LogCheck::Result;

// The choice checks and the model run share this question, so the card texts from both routes can
// be compared directly.
const std::string kChangeTheKey = "how do I change the key";

// Renders only the front card of an answer. Leaving out the picks passes null, and the question's
// own words may then already select options, as the dictate question further down shows. A given
// vector is the path of option indexes to follow from the first choice.
std::string first(const Result& clean, const std::string& question, std::optional<std::vector<int>> picks = std::nullopt) {
    return describeCard(firstCard(&clean, question, picks ? &*picks : nullptr));
}

// A model that holds no list and one that holds an empty list both reach describeCard as nullopt.
// It goes through the same renderer as first, so a model step can be checked against the text of
// the direct call.
std::string firstOfModel(const GetHelpModel& model) {
    const auto& list = model.cards();
    return describeCard(list && !list->empty() ? std::optional<Card>(list->front()) : std::nullopt);
}

// Walks the choice tree from the top: first by handing whole pick paths to the card builder, then
// by pushing and popping the same picks on a model. The expected texts whichKey and whichShortcut
// are used again for the back steps at the end.
void askFirst(const Result& clean, int& failures) {
    SelfTest::expectString("get help ask first: choices inside the app", printedList(choiceIDs(choices())),
                           printedList({"which-key", "which-shortcut"}), failures);
    const std::string whichKey = "choice Which key do you mean? [A keyboard shortcut] back none";
    for (const char* question : {"how do I change the key", "change key", "how to change my key"})
        SelfTest::expectString("get help ask first: \"" + std::string(question) + "\": which key, not the hotkey answer",
                               first(clean, question), whichKey, failures);
    // A hit from answerID is what keeps the matcher out, so the id matters here and not just the
    // card it leads to.
    SelfTest::expectString("get help ask first: \"how do I change the key\" is a keyword answer (the matcher isn't asked)",
                           answerID(kChangeTheKey, "power").value_or("none"), "which-key", failures);
    // The order of these options fixes the indexes used below: 0 is Dictation, 1 is Ctrl+Alt+W, 2
    // is Ctrl+Alt+V and 3 is Esc. Reordering them means changing every pick path that follows.
    const std::string whichShortcut =
        "choice Which shortcut? [Dictation: hold to talk / your shortcut; Turn the wake word on or off / Ctrl+Alt+W; "
        "Paste your last dictation again / Ctrl+Alt+V; Cancel a dictation / Esc] back Which key do you mean?";
    SelfTest::expectString("get help ask first: A keyboard shortcut: the four shortcuts and their keys",
                           first(clean, kChangeTheKey, std::vector<int>{0}), whichShortcut, failures);
    // In {0, 0} the first 0 takes A keyboard shortcut and the second takes Dictation. The back
    // text names the question one step up, not the start of the path.
    SelfTest::expectString("get help ask first: Dictation: the hotkey how-to", first(clean, kChangeTheKey, std::vector<int>{0, 0}),
                           "how-to hotkey back Which shortcut?", failures);
    // The pointer is used after the loop ends, so entries() has to refer to a collection that
    // outlives it.
    const HowTo* hotkey = nullptr;
    for (const HowTo& entry : entries())
        if (entry.id == "hotkey") hotkey = &entry;
    // A how-to that is missing and one without a page to open both come out as "none", which fails
    // the comparison instead of reading through null.
    SelfTest::expectString("get help ask first: the hotkey how-to opens General settings",
                           hotkey && hotkey->open ? hotkey->open->label + " " + hotkey->open->page : "none",
                           "Open General settings general", failures);
    // The label check only compares text. This one ties the word general to a SettingsTab value,
    // so a renamed tab can't leave the button pointing nowhere.
    SelfTest::expectBool("get help ask first: the page it opens is a real Settings page",
                         foundation::fromRawValue<SettingsTab>("general").has_value(), true, failures);
    const std::string fixed = "card Not changeable yet | ";
    SelfTest::expectString("get help ask first: Ctrl+Alt+W: not changeable yet", first(clean, kChangeTheKey, std::vector<int>{0, 1}),
                           fixed + "Turn the wake word on or off: Ctrl+Alt+W | This key is fixed for now. You can also use "
                                   "the tray icon: Enable wake word. | support true back Which shortcut?",
                           failures);
    SelfTest::expectString("get help ask first: Ctrl+Alt+V: not changeable yet", first(clean, kChangeTheKey, std::vector<int>{0, 2}),
                           fixed + "Paste your last dictation again: Ctrl+Alt+V | This key is fixed for now. You can also "
                                   "choose Copy Last Dictation in the tray menu. | support true back Which shortcut?",
                           failures);
    SelfTest::expectString("get help ask first: Esc: not changeable yet", first(clean, kChangeTheKey, std::vector<int>{0, 3}),
                           fixed + "Cancel a dictation: Esc | This key is fixed for now. | support true back Which shortcut?",
                           failures);
    // Back none means the card was reached without passing through a choice.
    SelfTest::expectString("get help ask first: an unambiguous question answers directly",
                           first(clean, "how do I paste my last dictation again"), "how-to paste-last back none", failures);
    SelfTest::expectString("get help ask first: \"can I change the hotkey to something else\" answers directly",
                           first(clean, "can I change the hotkey to something else"), "how-to hotkey back none", failures);
    // No picks are given here, yet the card has a step back: the wording selected the options by
    // itself and still left the path behind it.
    SelfTest::expectString("get help ask first: the question's own words pick: \"can i use a different key to dictate\"",
                           first(clean, "can i use a different key to dictate"), "how-to hotkey back Which shortcut?", failures);
    // The quiet line has to be the last card, and a Fine card may not stand anywhere in the list.
    // The empty test comes first because back() needs an element.
    auto list = cards(&clean, kChangeTheKey, nullptr, nullptr, nullptr);
    bool quietUnder = !list.empty() && std::holds_alternative<Cards::QuietLog>(list.back()) &&
                      std::none_of(list.begin(), list.end(), [](const Card& c) { return std::holds_alternative<Cards::Fine>(c); });
    SelfTest::expectBool("get help ask first: a choice on a clean log: the quiet line under it, no \"no problems either\"",
                         quietUnder, true, failures);
    SelfTest::expectString("get help ask first: every option leads to exactly one real choice, how-to or card",
                           printedList(brokenOptions(choices())), "[]", failures);

    // The same steps through the model, as the card buttons drive it.
    MemoryStore defaults;
    // Both sources yield nothing, so the log result comes in through setResult. That has to happen
    // before ask, which builds its cards from whatever the model holds at that moment.
    GetHelpModel model(defaults, [] { return std::optional<std::string>(); }, [] { return std::optional<LiveSettings>(); });
    model.setResult(clean);
    model.ask(kChangeTheKey, std::nullopt);
    // The question selects nothing by itself, so these two picks add up to the path {0, 1}.
    model.pick(0);
    model.pick(1);
    SelfTest::expectString("get help ask first: tapping A keyboard shortcut, then Ctrl+Alt+W", firstOfModel(model),
                           first(clean, kChangeTheKey, std::vector<int>{0, 1}), failures);
    // Each back drops the last index: {0, 1} becomes {0}, which is Which shortcut?, and the next
    // call leaves an empty path, which is the first question again.
    model.back();
    SelfTest::expectString("get help ask first: \u2039 goes back to Which shortcut?", firstOfModel(model), whichShortcut, failures);
    model.back();
    SelfTest::expectString("get help ask first: \u2039 again: Which key do you mean?", firstOfModel(model), whichKey, failures);

    LogCheck::ShareText share = clean.shareText(kShareBudgetBytes);
    SelfTest::expectBool("get help: Copy copies the note, then the redacted last run",
                         shareCardText(clean, "it stops").copy == "Your note: it stops\n\n" + share.text, true, failures);
}

}  // namespace

// Returns the number of failed checks. A group that needs a gold case runs only when that case
// yields a result.
int choiceChecks(const std::vector<Case>& cases, const RulesRef& rules) {
    int failures = 0;
    if (auto clean = goldResult(cases, "clean-01-basic", rules)) askFirst(*clean, failures);
    SelfTest::expectString("get help: no log and no how-to says there's no log",
                           printed(cards(nullptr, "it's broken", nullptr, nullptr, nullptr)),
                           printed(std::vector<Card>{Cards::NoLog{}}), failures);

    if (auto axOff = goldResult(cases, "r05-ax-off", rules)) {
        // With nullopt as the dismissed key nothing is hidden. Passing the lead's own key in the
        // second call is what a tap on Not now amounts to, and the same log must then give no
        // lead.
        auto lead = logFindings(*axOff, std::nullopt);
        if (!lead) {
            SelfTest::expectString("get help: a recent problem leads", "no lead", "R5", failures);
            return failures;
        }
        SelfTest::expectString("get help: a recent problem leads", lead->finding.id, "R5", failures);
        SelfTest::expectBool("get help: Not now hides that lead", !logFindings(*axOff, lead->key), true, failures);
    }

    const Case* mixed = goldCase(cases, "mixed-ax-and-busy");
    if (auto result = mixed ? logResult(mixed->text) : std::nullopt) {
        const std::string question = "I said power and it just typed it";
        LiveSettings off = listeningOff();
        auto list = cards(&*result, question, &off, nullptr, nullptr);
        std::string firstShown = "none";
        // When the front card isn't a settings card, its printed form is compared instead, so the
        // failure message shows what took its place.
        if (!list.empty()) {
            const auto* setting = std::get_if<Cards::Setting>(&list.front());
            firstShown = setting ? setting->finding.title : printed(list.front());
        }
        SelfTest::expectString("get help settings: listening off goes before the log's findings", firstShown,
                               "Wake word listening is off", failures);
        // Compares the whole card, so the findings under the heading must equal what logAnswer
        // gives for the same question, not merely be present.
        Card also = Cards::AlsoInLog{logAnswer(*result, question, {})};
        SelfTest::expectBool("get help settings: the log's findings follow under Also in your log",
                             !list.empty() && list.back() == also, true, failures);
    }

    // The search for " checks" has a leading space and a small c, so the opening word Checks
    // doesn't trip it, while a count such as "40 checks" would.
    std::string line = checksLine();
    SelfTest::expectBool("get help: the rules line has a date, no count",
                         line.starts_with("Checks up to date, ") && line.find("rules") == std::string::npos &&
                             line.find(" checks") == std::string::npos,
                         true, failures);
    return failures;
}

}  // namespace quendra::GetHelp::SelfTestGroups
