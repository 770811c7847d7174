/*
 * Gathers the texts the app shows on several pages and checks that none uses words of the other
 * platform. One helper per area builds a flat list by calling the same text functions with chosen
 * states and sample values; noneLeft() runs each list through PlatformWords and compares the hits
 * with an empty string. A control check comes first, so that a search that finds nothing can't
 * make the rest pass.
 */
#include "Sources/Quendra/SelfTest/PlatformWordChecks.hpp"

#include "Platform/Foundation/RawValue.hpp"
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Help/HelpAnswers.hpp"
#include "Sources/Quendra/LogCheck/LogRules.hpp"
#include "Sources/Quendra/Menu/TroubleshootingTexts.hpp"
#include "Sources/Quendra/SetupWindow/SetupPageTexts.hpp"
#include "Sources/Quendra/Settings/ModelStatus.hpp"
#include "Sources/Quendra/PermissionGuide/GuideText.hpp"
#include "Sources/Quendra/Transcription/AgentSkill.hpp"

namespace quendra::SelfTest {
namespace {

// Texts that depend on a state are made once for each state listed, since a word may occur in just
// one of them. A new state has to be added to these loops to be covered.
std::vector<std::string> troubleshootingTexts() {
    namespace T = TroubleshootingTexts;
    std::vector<std::string> texts = {T::intro, T::notAllowedCaption, T::deniedText(), T::openSystemSettingsButton(),
                                      T::noMicrophoneText, T::lidClosedTitle, T::lidClosedNoticeText,
                                      T::lidClosedProblemText, T::logCaption, T::setupText,
                                      T::fullLogCaption(true), T::fullLogCaption(false)};
    for (ModelStep step : {ModelStep::checking, ModelStep::downloading, ModelStep::making, ModelStep::loading,
                           ModelStep::ready, ModelStep::failed}) {
        const auto row = T::modelRow(step, ModelStatus{}.downloadSize);
        texts.push_back(row.title);
        // Not every row has a caption, so it is added only when present.
        if (row.caption) texts.push_back(*row.caption);
    }
    for (MicVerdict verdict : {MicVerdict::silent, MicVerdict::quiet, MicVerdict::heard, MicVerdict::listening}) {
        // The last argument is true for the silent verdict alone, so the other verdicts are
        // checked with false only.
        const auto result = T::micResult(verdict, "USB Microphone", verdict == MicVerdict::silent);
        texts.insert(texts.end(), {result.title, result.text});
    }
    return texts;
}

std::vector<std::string> setupTexts() {
    namespace S = SetupTexts;
    // A warning that does not apply becomes an empty string, which adds nothing to find.
    std::vector<std::string> texts = {S::menuBarLead, S::menuBarTail, S::askAtLoginCaption, S::wakePrivacy("power"),
                                      S::practiceWarning(true, false, "Accessibility").value_or("")};
    // The guides as this system shows them: the sound server's and the accessibility bus's, with
    // no list to drag the icon into.
    texts.push_back(GuideText::onLinux(SystemSettingsPane::microphone, 26, true).joined());
    texts.push_back(GuideText::onLinux(SystemSettingsPane::accessibility, 26, true).joined());
    return texts;
}

std::vector<std::string> logFindingTexts() {
    std::vector<std::string> texts;
    const auto rules = LogCheck::Rules::builtIn();
    if (!rules) return {"the built-in log rules don't parse"};
    // Takes the full and the short advice as well as the tips, so a rule's wording is checked in
    // each form.
    for (const auto& rule : rules->rules) {
        texts.insert(texts.end(), {rule.title, rule.why, rule.shortAdvice.why});
        texts.insert(texts.end(), rule.steps.begin(), rule.steps.end());
        texts.insert(texts.end(), rule.shortAdvice.steps.begin(), rule.shortAdvice.steps.end());
        for (const auto& tip : rule.tips) texts.push_back(tip.text);
    }
    return texts;
}

std::vector<std::string> helpAnswerTexts() {
    std::vector<std::string> texts;
    // An entry may have a spoken answer, steps, both or neither; whatever is there is added.
    for (const auto& entry : GetHelp::entries()) {
        texts.push_back(entry.title);
        if (entry.say) texts.push_back(*entry.say);
        if (entry.steps) texts.insert(texts.end(), entry.steps->begin(), entry.steps->end());
    }
    for (const auto& choice : GetHelp::choices()) {
        texts.push_back(choice.kicker);
        for (const auto& option : choice.options) {
            texts.push_back(option.label);
            // An option without a card adds only its label.
            if (option.card) texts.insert(texts.end(), {option.card->kicker, option.card->title, option.card->body});
        }
    }
    return texts;
}

// Joins all the hits with " | " into one string, so a failure shows every text to be changed at
// once and not only the first. No hits leave it empty, which is the expected value.
void noneLeft(const std::string& table, const std::vector<std::string>& texts, int& failures) {
    std::string flagged;
    for (const auto& text : PlatformWords::textsWithOtherPlatformWords(texts)) flagged += (flagged.empty() ? "" : " | ") + text;
    expectString("platform words: none of the other platform's in " + table, flagged, "", failures);
}

}  // namespace

void platformWordChecks(int& failures) {
    // One text with two such words and one without. The hit comes back with the words found in
    // brackets, and in the order [Mac, Finder] although Finder stands first in the sentence. If
    // nothing were found, at(0) would throw.
    expectString("platform words: the check finds them (control)",
                 PlatformWords::textsWithOtherPlatformWords({"Reveal in Finder on your Mac", "Stays on this computer"})
                     .at(0),
                 "Reveal in Finder on your Mac [Mac, Finder]", failures);
    noneLeft("the Troubleshooting page", troubleshootingTexts(), failures);
    noneLeft("setup and the permission guide", setupTexts(), failures);
    noneLeft("the log checker's findings", logFindingTexts(), failures);
    noneLeft("Get Help's answers", helpAnswerTexts(), failures);
    // The skill is one long text, so it goes in as a list of one, made with a sample program path.
    noneLeft("the agent skill", {agentSkillText("/usr/bin/quendra")}, failures);
}

}  // namespace quendra::SelfTest
