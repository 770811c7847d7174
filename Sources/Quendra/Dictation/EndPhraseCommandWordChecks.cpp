// The command word's checks of the finish and send phrases, for the self-test suite.
#include "Sources/Quendra/Dictation/CommandWordSelfTest.hpp"
#include "Sources/Quendra/Dictation/DictationText.hpp"

namespace quendra::CommandWord {
namespace {

// Runs the whole decision with an empty live ending, so just the final text counts, and compares
// the encoded JSON: a wrong text, phrase, send or via each fails the check. process also reads
// currentCommandWord(), which is not set here, so word has to agree with it for the greeting and
// stripping steps to apply.
void expectOutcome(const std::string& name, std::string_view text, const std::string& word,
                   const EndPhraseOutcome& want, int& failures) {
    auto got = DictationText::process(text, word + " done", word + " send", {});
    expect(name, got.encode(), want.encode(), failures);
}

}  // namespace

void petNameEndPhraseChecks(int& failures) {
    using Via = EndPhraseOutcome::Via;
    expectOutcome("quenny sent is the send phrase", "Thanks for the notes. Quenny sent.", "quenny",
                  {"Thanks for the notes.", "quenny send", true, Via::final}, failures);
    // Just the last phrase is cut: the "Quenny dumb" in front of it stays as dictated text.
    expectOutcome("dun is heard for done", "Quenny dumb quenny dun", "quenny", {"Quenny dumb", "quenny done", false, Via::final},
                  failures);
    expectOutcome("a greeting goes with the send phrase", "See you at three. Hey Quenny send.", "quenny",
                  {"See you at three.", "quenny send", true, Via::final}, failures);
    // The result is the text in front of the phrase; "none" stands in for no match.
    expect("quinny said is a sound-alike send",
           DictationText::soundAlikeSendAtEnd("Fine. Quinny said.", "quenny send").value_or("none"), "Fine.", failures);
    expect("tower central is no sound-alike send",
           DictationText::soundAlikeSendAtEnd("Okay. Tower Central.", "quenny send").value_or("none"), "none", failures);
    expect("it is tower send has no end phrase",
           DictationText::process("it is tower send", "quenny done", "quenny send", {}).phrase.value_or("none"), "none",
           failures);
}

void powerEndPhraseChecks(int& failures) {
    using Via = EndPhraseOutcome::Via;
    // With no live phrase, process returns before it tries any sound-alike of send, and the text
    // comes back whole.
    expectOutcome("tower central never sends", "Okay. Tower Central.", "power",
                  {"Okay. Tower Central.", std::nullopt, false, Via::none}, failures);
    expectOutcome("powell said never sends", "Okay. Powell said.", "power",
                  {"Okay. Powell said.", std::nullopt, false, Via::none}, failures);
    // The outcome carries the configured phrase, "power send", not the words as heard.
    expectOutcome("power sand ends with power send", "see you. Power sand.", "power",
                  {"see you.", "power send", true, Via::final}, failures);
    // Called directly, since process tries this match just when the live text ended on the send
    // phrase.
    expect("power central sends", DictationText::soundAlikeSendAtEnd("Okay. Power Central.", "power send").value_or("none"),
           "Okay.", failures);
    // With "power" as the command word, "hey" counts as dictated text and stays.
    expect("the greeting stays with power",
           DictationText::process("see you hey power send", "power done", "power send", {}).text, "see you hey", failures);
}

}  // namespace quendra::CommandWord
