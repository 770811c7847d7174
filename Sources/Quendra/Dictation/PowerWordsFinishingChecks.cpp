// The second half of the spoken formatting suite: plain formatting words and the model rewrite,
// end actions, whether "delete that" may act, voice-command refusal, the smart-quote setting, and
// whole dictations through the finishing road with a stand-in model. Then the summary.
#include "Sources/Quendra/Dictation/PowerWordsSelfTest.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Commands/SpokenCommand.hpp"
#include "Sources/Quendra/Dictation/FinishText.hpp"
#include "Sources/Quendra/Finishing/FactGuard.hpp"
#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

namespace quendra::PowerWords {
namespace {

// Gives a missing reason a printable name. Both flags stay fixed, so the checks differ only in
// their text.
std::string reasonText(std::string_view text) { return aiReason(text, false, true).value_or("none"); }

template <class List>
bool holds(const List& list, std::string_view item) {
    // Compares whole entries, so a cue that merely contains the phrase doesn't count.
    return std::find(list.begin(), list.end(), item) != list.end();
}

// These phrases are said without the command word, so "new line" and "new paragraph" must stay
// ordinary words, while "scratch that" still marks a correction for the model.
void modelRewriteChecks(int& failures) {
    expectText("plain \"new line\" asks for no AI", reasonText("Start a new line here."), "none", failures);
    expectText("plain \"new paragraph\" asks for no AI", reasonText("Then a new paragraph about costs."), "none",
               failures);
    expectFlag("plain \"new paragraph\" asks for no formatting", wantsFormatting("Then a new paragraph about costs."),
               false, failures);
    // The model turned the words "new line" into a real break. Since the command word wasn't said,
    // that break must not be kept.
    expectFlag("plain \"new line\" doesn't justify the model's line break",
               keepsLineBreaks("Start a\nhere.", "Start a new line here."), false, failures);
    // Searches the prompt for this exact sentence, so the wanted false means it is absent.
    expectFlag("the model is no longer told \"new line\" becomes a break",
               Cleaner::plainInstructions().find("\"new line\" and \"new paragraph\" become real line breaks") !=
                   std::string::npos,
               false, failures);
    // The reason comes back with quotation marks around the cue, which are part of the wanted
    // text.
    expectText("plain \"scratch that\" is still a correction cue", reasonText("Tuesday, scratch that, Thursday."),
               "\"scratch that\"", failures);
    expectFlag("plain \"scratch that\" in the cue list", holds(correctionCues(), "scratch that"), true, failures);
    // The fact guard keeps a list separate from the one checked above, so a cue has to be looked
    // up in each.
    expectFlag("plain \"delete that\" in the fact guard's cue list", holds(FactGuard::correctionCues(), "delete that"),
               true, failures);
}

// The wanted texts begin with "power", taken from the current command word, so that word must be
// "Power" when these checks run.
void endActionChecks(int& failures) {
    struct Case {
        const char* name;
        const char* input;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"delete that, on its own", "Power delete that", "power delete that | "},
        {"scratch that, on its own", "Power, scratch that.", "power delete that | "},
        {"erase that, on its own", "Power erase that", "power delete that | "},
        {"delete that after a dictation", "I'll be late. Power delete that.", "power delete that | I'll be late."},
        {"undo that, on its own", "Power undo that", "power undo that | "},
        {"revert, on its own", "Power, revert.", "power undo that | "},
        {"undo that after a dictation", "Send the file, power undo that", "power undo that | Send the file"},
    };
    for (const Case& row : cases) expectText(row.name, describeEndAction(endAction(row.input)), row.want, failures);
    // The action needs the command word in front and nothing behind it, hence "delete that" and
    // "Power delete that and more" fail. "hand me the power, scratch that" is the near miss:
    // "Power, scratch that." on its own does act, but here "power" belongs to the sentence.
    for (const char* text : {"scratch that", "Tuesday, scratch that, Thursday", "I want to delete that file",
                             "please undo that change", "Power delete that and more", "hand me the power, scratch that",
                             "delete that"})
        expectText(std::string("no end action: \"") + text + "\"", describeEndAction(endAction(text)), "none", failures);
}

void deleteDecisionChecks(int& failures) {
    // The clock is read once and handed to every decision, so the dictation is exactly five
    // seconds old each time however slowly the checks run.
    auto now = std::chrono::system_clock::now();
    // The two records differ only in the last flag, whether the text was already sent. 42 is the
    // process it went into, so a front process of 42 is the same app and 7 is another.
    IdleSend::Last pasted{42, now - std::chrono::seconds(5), false};
    IdleSend::Last sent{42, now - std::chrono::seconds(5), true};
    expectText("delete that: the last paste, same app, just now", describeDeleteDecision(pasted, 42, now), "delete",
               failures);
    expectText("delete that: already sent", describeDeleteDecision(sent, 42, now),
               "the last dictation was already sent", failures);
    expectText("delete that: another app in front", describeDeleteDecision(pasted, 7, now),
               "another app is in front, not the one the last dictation went into", failures);
    expectText("delete that: nothing pasted yet", describeDeleteDecision(std::nullopt, 42, now),
               "no dictation to delete yet", failures);
}

// Formatting phrases read as commands, on their own or right after the key with the command word.
void noVoiceCommandChecks(int& failures) {
    // The commands are enabled so that a refusal comes from the wording and not from a command
    // being switched off. "open quote" and "open bracket" begin like a request to open an app.
    const std::set<VoiceCommand> enabled = {VoiceCommand::switchApp, VoiceCommand::goBack,   VoiceCommand::tab,
                                            VoiceCommand::shortcut,  VoiceCommand::privacy,  VoiceCommand::setting};
    auto noCommand = [&](std::string_view text) {
        return !SpokenCommand::parse(text, enabled, {}, SpokenCommand::builtInPrivacyPhrases());
    };
    expectFlag("\"open quote hello world\" is no command", noCommand("open quote hello world"), true, failures);
    expectFlag("\"open bracket\" is no command", noCommand("open bracket"), true, failures);
    // Two results pass: no command text is found after the key, or the text found doesn't parse as
    // a command.
    auto noCommandAfterKey = [&](std::string_view text) {
        auto said = SpokenCommand::commandText(text, false, CommandWord::current(), true, false);
        return !said || noCommand(*said);
    };
    expectFlag("\"Power open bracket\" after the key is no command", noCommandAfterKey("Power open bracket"), true,
               failures);
    expectFlag("\"Power, comma, then call me\" after the key is no command",
               noCommandAfterKey("Power, comma, then call me"), true, failures);
}

void smartQuoteSettingChecks(int& failures) {
    // A setting that was never stored counts as on, so absent and false must stay distinct.
    expectFlag("smart quotes setting never set means on", smartQuotesSetting(std::nullopt), true, failures);
    expectFlag("smart quotes setting off", smartQuotesSetting(false), false, failures);
    expectFlag("smart quotes setting on", smartQuotesSetting(true), true, failures);
    expectFlag("Notes with smart quotes on: curly", options("Notes", true, false).smartQuotes, true, failures);
    expectFlag("Notes with smart quotes off: straight", options("Notes", false, false).smartQuotes, false, failures);
    // The setting is on in these calls, so the straight quotes come from the app's name overruling
    // it; in "Notes" the same setting gives curly ones.
    for (const char* app : {"Xcode", "Visual Studio Code", "Cursor", "Terminal", "iTerm2", "Ghostty"})
        expectFlag(std::string(app) + ": straight quotes", options(app, true, false).smartQuotes, false, failures);
}

void pasteChecks(int& failures) {
    // The formatter below captures this by reference, so the box must outlive it. It is declared
    // first, and the formatter is removed before the function ends.
    ModelBox box;
    Cleaner::setTestFormatter([&box](const std::string& text) { return fakeModelAnswer(text, box); });
    setTimeLimitOverride(3.5);
    {
        // This block limits the cleaner's life, so it is gone before the test formatter is taken
        // away.
        Cleaner cleaner;
        struct Case {
            const char* name;
            const char* input;
            bool smartQuotes;
            CleanupLevel level;
            const char* want;
        };
        const std::vector<Case> cases = {
            {"pasted: comma mid-sentence", "send it to Ned Power comma then call me", false, CleanupLevel::light,
             "Send it to Ned, then call me"},
            {"pasted: comma on its own", "Power comma", false, CleanupLevel::light, ","},
            {"pasted: a comma at the end stays", "call Ned power comma", false, CleanupLevel::light, "Call Ned,"},
            {"pasted: ellipsis survives the cleanup rules", "well power ellipsis maybe", false, CleanupLevel::light,
             "Well... maybe"},
            {"pasted: new paragraph", "Dear Ivo power new paragraph thanks for the notes", false, CleanupLevel::light,
             "Dear Ivo\n\nThanks for the notes"},
            {"pasted: new line on its own", "Power new line", false, CleanupLevel::light, "\n"},
            {"pasted: dash between numbers", "pages 1 power dash 5", false, CleanupLevel::light, "Pages 1\u20135"},
            {"pasted: smart quotes", "he said power quotes hello power quotes", true, CleanupLevel::light,
             "He said \u201Chello\u201D"},
            {"pasted: plain new line is literal", "Start a new line here", false, CleanupLevel::light,
             "Start a new line here"},
            {"pasted: Paragraphs mode keeps a Power new line", "one power new line two", false,
             CleanupLevel::paragraphs, "One\nTwo"},
            {"pasted: Turbo (no cleanup) still applies Power words", "x power comma y", false, CleanupLevel::literal,
             "x, y"},
            {"pasted: the model's answer kept when it keeps the Power words",
             "Tuesday no wait Thursday power comma then call me", false, CleanupLevel::light,
             "Thursday, then Call me"},
        };
        for (const Case& row : cases)
            expectText(row.name, pastedText(row.input, row.smartQuotes, "Notes", row.level, cleaner), row.want,
                       failures);
        {
            // The lock is released at the end of this small block, before pastedText runs, because
            // fakeModelAnswer takes the same one to read the flag.
            std::lock_guard lock(box.lock);
            box.dropCommas = true;
        }
        // The input is that of the last table row, but now the model answers without the comma the
        // speaker asked for. The answer is refused as a whole, so "Tuesday no wait" stays in and
        // "call" keeps its small letter.
        expectText("pasted: the rules text when the model drops a Power word",
                   pastedText("Tuesday no wait Thursday power comma then call me", false, "Notes", CleanupLevel::light,
                              cleaner),
                   "Tuesday no wait Thursday, then call me", failures);
        {
            std::lock_guard lock(box.lock);
            box.dropCommas = false;
        }
    }
    // Both settings reach beyond this function. A formatter left in place would hold a reference
    // to a box that no longer exists, and the time limit would carry over to later code.
    Cleaner::setTestFormatter({});
    setTimeLimitOverride(std::nullopt);
}

}  // namespace

std::string describeEndAction(const std::optional<EndActionMatch>& found) {
    if (!found) return "none";
    // Every action other than undoThat reads as "delete that", so a new action needs its own
    // wording here.
    std::string action = found->action == EndAction::undoThat ? " undo that" : " delete that";
    return unicode::lowercased(CommandWord::current()) + action + " | " + found->before;
}

// Names each outcome of IdleSend::decide in words, so the checks can compare texts instead of
// variant types.
std::string describeDeleteDecision(const std::optional<IdleSend::Last>& last, std::optional<int32_t> frontPid,
                                   std::chrono::system_clock::time_point now) {
    // std::visit needs an overload for every alternative, so an outcome added to the variant stops
    // this from compiling until it has a text.
    struct Describe {
        std::string operator()(const IdleSend::Send&) const { return "delete"; }
        std::string operator()(const IdleSend::NoDictation&) const { return "no dictation to delete yet"; }
        std::string operator()(const IdleSend::OtherApp&) const {
            return "another app is in front, not the one the last dictation went into";
        }
        std::string operator()(const IdleSend::AlreadySent&) const { return "the last dictation was already sent"; }
        std::string operator()(const IdleSend::TooOld& old) const {
            return "the last dictation ended " + std::to_string(old.seconds) + " s ago (more than 2 minutes)";
        }
    };
    return std::visit(Describe{}, IdleSend::decide(now, last, frontPid));
}

std::string fakeModelAnswer(const std::string& text, ModelBox& box) {
    // The flag is copied under the lock and used after it, so the text work below doesn't hold up
    // a writer.
    bool dropCommas;
    {
        std::lock_guard lock(box.lock);
        dropCommas = box.dropCommas;
    }
    // The spoken correction applied: the word before "no wait" goes with it.
    static const auto corrected = naturallanguage::Regex::compile("\\b\\w+,? no wait,? ");
    // Removes one word, the cue and the space after it: "Tuesday no wait Thursday, then call me"
    // becomes "Thursday, then call me". A text without the cue passes through unchanged.
    std::string answer = naturallanguage::replaceAll(corrected, text, "");
    if (dropCommas) answer.erase(std::remove(answer.begin(), answer.end(), ','), answer.end());
    // The capital sets the model's answer apart from the rules text, which lets a check tell which
    // of the two was pasted.
    return unicode::replacingOccurrences(answer, "call", "Call");
}

std::string pastedText(const std::string& text, bool smartQuotes, const std::string& app, CleanupLevel level,
                       Cleaner& cleaner) {
    // Two checks share both input and cleaner and differ only in how the model answers, so an
    // answer remembered from the first must not serve the second.
    cleaner.paragraphCache().reset();
    DictationText::FinishInput input;
    input.text = text;
    input.readPhrase = unicode::lowercased(CommandWord::current()) + " read";
    input.level = level;
    input.app = app;
    // The quote style is taken directly from the argument, so the rule that gives some apps
    // straight quotes plays no part here.
    input.formatting = Options{smartQuotes, false};
    return DictationText::finishText(input, cleaner).text;
}

void expectText(const std::string& name, const std::string& got, const std::string& want, int& failures) {
    SelfTest::expectOneLine("power words: " + name, got, want, failures);
}

void expectFlag(const std::string& name, bool got, bool want, int& failures) {
    SelfTest::expectBool("power words: " + name, got, want, failures);
}

// Adds to the caller's count, and a failed group doesn't stop the ones after it.
void finishingChecks(int& failures) {
    modelRewriteChecks(failures);
    endActionChecks(failures);
    deleteDecisionChecks(failures);
    noVoiceCommandChecks(failures);
    smartQuoteSettingChecks(failures);
    pasteChecks(failures);
}

// Runs both halves before judging, so one run reports every failure, and returns true only when
// the shared count is still zero.
bool selfTest() {
    int failures = 0;
    formattingChecks(failures);
    finishingChecks(failures);
    SelfTest::print(failures == 0 ? std::string("Power word checks passed.\n")
                                  : std::to_string(failures) + " power word check(s) failed.\n");
    return failures == 0;
}

}  // namespace quendra::PowerWords
