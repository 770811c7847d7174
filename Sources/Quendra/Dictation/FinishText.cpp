#include "Sources/Quendra/Dictation/FinishText.hpp"

#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"
#include "Sources/Quendra/ReadAloud/ReadPhrase.hpp"
#include "Sources/Quendra/Vocabulary/DictionaryReplacement.hpp"
#include "Sources/Quendra/Vocabulary/SnippetExpansion.hpp"

namespace quendra::DictationText {

Result finishText(const FinishInput& input, Cleaner& cleaner) {
    if (input.text.empty()) return {"", "nothing heard"};
    if (ReadAloud::isReadPhrase(input.text, input.readPhrase, input.readAloud)) {
        if (input.readAloud) return {"", "read aloud", false, true, false};
        return {"", "read aloud is off", false, false, true};
    }
    if (input.selection && Cleaner::isEditInstruction(input.text)) {
        if (input.showRewriting) input.showRewriting();
        return {cleaner.edit(*input.selection, input.text).value_or(""), "command", true};
    }
    if (auto snippet = Snippet::matching(input.text, input.snippets)) return {snippet->text, "snippet"};

    PowerWords::Options options = input.formatting ? *input.formatting : PowerWords::options(input.app);
    CleanResult cleaned;
    if (auto formatted = PowerWords::apply(input.text, options)) {
        cleaned = cleaner.cleanLines(*formatted, input.level, input.app, input.busy, input.showFormatting);
    } else {
        cleaned = cleaner.clean(input.text, input.level, input.app, input.busy, input.showFormatting);
        if (input.level == CleanupLevel::paragraphs && !isTerminal(input.app) &&
            cleaned.text.find('\n') == std::string::npos)
            cleaned.text = addParagraphs(cleaned.text);
    }
    std::string how;
    if (cleaned.ok)
        how = "ai for " + cleaner.aiReasonUsed().value_or("?");
    else
        how = cleaned.note ? "rules (ai " + *cleaned.note + ")" : "rules";

    std::string text = applyDictionary(cleaned.text, input.dictionary);
    if (input.profile) text = input.profile->apply(text);
    text = expandSnippets(text, input.snippets);
    return {text, how};
}

}  // namespace quendra::DictationText
