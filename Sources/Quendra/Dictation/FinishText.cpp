/*
 * Turns one dictation's decided text into a Result by testing the special cases in a fixed order
 * and returning at the first that fits. What remains is cleaned, and then the dictionary, the
 * app's profile and the snippets each work on the output of the step before. The order matters:
 * snippets are expanded last, so their text is not altered by the dictionary or the profile. The
 * optional callbacks are tested before use, so a caller may leave them unset.
 */
#include "Sources/Quendra/Dictation/FinishText.hpp"

#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"
#include "Sources/Quendra/ReadAloud/ReadPhrase.hpp"
#include "Sources/Quendra/Vocabulary/DictionaryReplacement.hpp"
#include "Sources/Quendra/Vocabulary/SnippetExpansion.hpp"

namespace quendra::DictationText {

namespace {

// Tells `trace` of a step that changed the text.
void traceStep(const FinishInput& input, const char* step, const std::string& before, const std::string& after) {
    if (input.trace && before != after) input.trace(std::string(step) + ": " + after);
}

}  // namespace

Result finishText(const FinishInput& input, Cleaner& cleaner) {
    if (input.text.empty()) return {"", "nothing heard"};
    if (ReadAloud::isReadPhrase(input.text, input.readPhrase, input.readAloud)) {
        if (input.readAloud) return {"", "read aloud", false, true, false};
        return {"", "read aloud is off", false, false, true};
    }
    // Without a selection the same words count as dictation and go on to the cleaner.
    if (input.selection && Cleaner::isEditInstruction(input.text)) {
        if (input.showRewriting) input.showRewriting();
        EditResult edited = cleaner.edit(*input.selection, input.text);
        // No text and the note "facts changed (name)" gives "command (ai facts changed (name))".
        // No text and no note gives plain "command", so an empty text has to be checked for
        // separately.
        std::string how = edited.text || !edited.note ? "command" : "command (ai " + *edited.note + ")";
        return {edited.text.value_or(""), how, true, false, false, edited.text ? std::nullopt : edited.note};
    }
    // Returns before the dictionary and the profile, so the snippet's text comes out as stored.
    if (auto snippet = Snippet::matching(input.text, input.snippets)) return {snippet->text, "snippet"};

    PowerWords::Options options = input.formatting ? *input.formatting : PowerWords::options(input.app);
    CleanResult cleaned;
    if (auto formatted = PowerWords::apply(input.text, options)) {
        if (input.trace) input.trace("spoken formatting: " + std::to_string(formatted->lines.size()) + " lines");
        cleaned = cleaner.cleanLines(*formatted, input.level, input.app, input.busy, input.showFormatting);
    } else {
        cleaned = cleaner.clean(input.text, input.level, input.app, input.busy, input.showFormatting);
        // Paragraphs are added only where the cleaner left no line break of its own. A terminal is
        // left out because a line break there can submit a command.
        if (input.level == CleanupLevel::paragraphs && !isTerminal(input.app) &&
            cleaned.text.find('\n') == std::string::npos) {
            std::string before = cleaned.text;
            cleaned.text = addParagraphs(cleaned.text);
            traceStep(input, "paragraphs", before, cleaned.text);
        }
    }
    if (input.trace) input.trace("cleaned: " + cleaned.text);
    std::string how;
    // An accepted model pass names what called for it, as in: ai for "no wait".
    if (cleaned.ok)
        how = "ai for " + cleaner.aiReasonUsed().value_or("?");
    else
        how = cleaned.note ? "rules (ai " + *cleaned.note + ")" : "rules";

    std::string text = applyDictionary(cleaned.text, input.dictionary);
    traceStep(input, "dictionary", cleaned.text, text);
    if (input.profile) {
        std::string before = text;
        text = input.profile->apply(text);
        traceStep(input, "app profile", before, text);
    }
    std::string expanded = expandSnippets(text, input.snippets);
    traceStep(input, "snippets", text, expanded);
    return {expanded, how};
}

}  // namespace quendra::DictationText
