#pragma once
// The cleaner turns the recognized text of one dictation into the text that is pasted: the rule
// pass, and when the rules text shows a reason, a rewrite by the on-device language model under a
// time limit and a token bound, repaired and checked (its words, its facts). Every failure and
// every refusal falls back to the rules text with a short note. Long dictations go chunk by
// chunk through the paragraph cache, whose background answers are reused. The same model serves
// spoken edit instructions about selected text, under the fact guard when they keep the content.
//
// The calls block their caller (run them off the main loop). A cleaner serves one dictation at a
// time; its cache is safe to use from other threads.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/FoundationModels/LanguageModel.hpp"
#include "Sources/Quendra/Finishing/ModelPassDecision.hpp"
#include "Sources/Quendra/Finishing/ParagraphCache.hpp"
#include "Sources/Quendra/Finishing/PowerWords.hpp"
#include "Sources/Quendra/Settings/CleanupLevel.hpp"

namespace quendra {

struct CleanResult {
    std::string text;
    bool ok = false;                  // a model answer passed every check: taken wholly, or for a chunk or line
    std::optional<std::string> note;  // why the model's answer was not used
    bool operator==(const CleanResult&) const = default;
};

// A spoken edit: the edited selection, or nothing and why ("timed out after 20.0 s",
// "facts changed (number)", "refused: the answer held no text", ...).
struct EditResult {
    std::optional<std::string> text;
    std::optional<std::string> note;
    bool operator==(const EditResult&) const = default;
};

class Cleaner {
public:
    // Stands in for every model call of the cleaner and the edit: given the rules text (or the
    // edit's prompt), gives the answer. Set by the self-tests and the benchmarks.
    using TestFormatter = std::function<std::string(const std::string& text)>;
    // Takes lines that say what the cleaner did: the rules text, the reason for a model pass, and
    // for each model call what was sent, the answer, how it ended and each check's verdict. Called
    // from the threads of the calls, one at a time.
    using Trace = std::function<void(const std::string& lines)>;

    // `logDictatedText` tells whether diagnostics may show dictated words (off when not given).
    explicit Cleaner(foundationmodels::LanguageModel& model = foundationmodels::systemLanguageModel(),
                     std::function<bool()> logDictatedText = {});

    static void setTestFormatter(TestFormatter formatter);  // an empty function clears it
    static bool hasTestFormatter();
    static TestFormatter testFormatter();  // empty when none is set
    // True: the chunk path is never taken (whole-text formatting is measured).
    static void setWholeTextOnly(bool wholeTextOnly);

    // Shows what the cleaner and the edit do from now on; an empty function stops it.
    void setTrace(Trace trace);

    // Prepares a session with the plain instructions and one with the formatting instructions for
    // the next whole-text call, each warmed with the opening of the prompt it will send for `app`
    // (only the instructions when `app` is empty).
    void prewarm(std::string_view app = {});
    CleanResult clean(std::string_view text, CleanupLevel level, std::string_view app, bool busy,
                      const std::function<void()>& progress = {});
    // A dictation with spoken formatting commands, cleaned line by line with its marks kept.
    CleanResult cleanLines(const PowerWords::Formatted& formatted, CleanupLevel level, std::string_view app,
                           bool busy, const std::function<void()>& progress = {});
    // Formats the settled chunks of the transcript so far in the background.
    void prefetch(std::string_view text, CleanupLevel level, std::string_view app);

    ParagraphCache& paragraphCache() { return paragraphCache_; }
    // The reason of the latest model pass with its window and chunk details.
    const std::optional<std::string>& aiReasonUsed() const { return aiReasonUsed_; }

    // One model call on a piece, repaired and fact-checked against the piece.
    PieceResult formatChunk(const std::string& text, const std::string& app);
    // The windows of the text formatted at once and put back in place.
    PieceResult formatWindows(const std::string& text, const std::vector<TextRange>& windows,
                              const std::string& app);
    // The windows when the level finds any, else the whole piece.
    PieceResult formatPiece(const std::string& text, const std::string& app, CleanupLevel level);

    // Whether a dictation is an instruction about selected text ("make this shorter"). Pure.
    static bool isEditInstruction(std::string_view dictation);
    // The selected text with the instruction applied, or nothing and why (no model, a selection
    // over 6,000 characters, a failed or late call, an answer cut at its token bound, an answer
    // with no text once tidied, list lines the instruction did not ask for, the selection as it
    // was, an answer no shorter to an instruction for a shorter text, or facts changed past what
    // the instruction asks, see editChecks).
    EditResult edit(std::string_view text, std::string_view instruction);
    // The fact checks an edit's answer is held to against the selection, by what its instruction
    // asks. All of them for the same content in another form (shorter, more formal, the grammar
    // fixed, a list); for a translation the numbers in digits, the names and the addresses; for
    // an addition or expansion nothing lost and nothing new but what the instruction names; for
    // a change, removal or summary nothing new but what the instruction names; none for new text
    // (a reply, a continuation). Pure.
    struct EditChecks {
        bool guarded = true;      // any check at all
        bool lost = true;         // the selection's facts must stay
        bool added = true;        // the answer's facts must be the selection's or the instruction's
        bool translated = false;  // another language: read in digits, names and addresses only
        bool operator==(const EditChecks&) const = default;
    };
    static EditChecks editChecks(std::string_view instruction);
    // Whether an instruction asks for a list ("make this a list", "as bullet points"). An answer
    // in list lines to one that does not, of a selection without any, is refused. Pure.
    static bool editAsksForList(std::string_view instruction);
    // Whether an instruction asks for the same content in another form: every check holds.
    static bool editKeepsContent(std::string_view instruction);
    // An edit answer without an echoed "Text:" label, a lead-in line, a code fence or quotation
    // marks around it; with `keepsContent`, also without a lead-in or comments that share few
    // words with the selection.
    static std::string tidyEditAnswer(std::string_view answer, std::string_view selection, bool keepsContent = false);

    static const std::string& plainInstructions();
    static const std::string& formattingInstructions();
    // The edit's instructions; the sentence on lists only for an instruction that asks for one.
    static const std::string& editInstructions(bool forList = true);
    // "App: <app>", a blank line, "Dictation:" and the text.
    static std::string prompt(std::string_view app, std::string_view text);
    // "Instruction: <instruction>", a blank line, "Text:" and the selection.
    static std::string editPrompt(std::string_view instruction, std::string_view selection);
    // The generation options of a call about `text`: temperature 0, at most about twice the
    // text's tokens and a margin, and an end at the prompt's own labels (`stops`) so that a model
    // that goes on writing the prompt's layout stops there.
    static foundationmodels::GenerationOptions generationOptions(std::string_view text, std::vector<std::string> stops);
    static const std::vector<std::string>& rewriteStops();  // "\nApp:", "\nDictation:", "\nOutput:"
    static const std::vector<std::string>& editStops();     // "\nInstruction:", "\nText:"
    // The limit as written in notes: the shortest decimal with a digit after the point ("2.0").
    static std::string secondsText(double seconds);

    // How long an edit may take, and the largest selection it takes.
    static constexpr double editSeconds = 20;
    static constexpr size_t editCharacters = 6000;

private:
    struct Engine;  // what a model call needs, shared with calls that outlive the cleaner

    CleanResult wholeText(const std::string& rules, const std::string& app);
    CleanResult inWindows(const std::string& rules, const std::vector<TextRange>& windows, const std::string& app);
    CleanResult inChunks(const std::vector<std::string>& chunks, const std::string& reason, CleanupLevel level,
                         const std::string& app, const std::function<void()>& progress);

    std::shared_ptr<Engine> engine_;
    struct Prewarmed {
        std::shared_ptr<foundationmodels::LanguageModelSession> plain, formatting;
    };
    Prewarmed prewarmed_;  // the next whole-text call takes the one of its kind; a prewarm replaces both
    std::optional<std::string> aiReasonUsed_;
    ParagraphCache paragraphCache_;
};

}  // namespace quendra
