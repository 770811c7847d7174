#pragma once
// The spoken formatting suites of the self-test mode. `selfTest` drives the formatting words on
// sample dictations (the vocabulary, smart quotes, recognizer punctuation, bare words, texts that
// stay untouched, the sound-alike "tower"), then the model rewrite's cues, end actions, the
// "delete that" decision, voice-command refusal, the smart-quote setting and whole dictations
// through the finishing road with a stand-in model. `livePreviewSelfTest` checks the bar's live
// preview of the same words and the first words of a dictation: a stray wake word and the
// silence before the key.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Finishing/PowerWords.hpp"
#include "Sources/Quendra/Hotkey/IdleSend.hpp"

namespace quendra::PowerWords {

// Prints the suite's checks and "Power word checks passed." (or the failure count); true when
// none failed. Sets the cleaner's test formatter and time limit for its paste cases and clears
// them before it returns.
bool selfTest();
// The live preview suite, with its own summary line; true when none failed.
bool livePreviewSelfTest();

// The two halves of `selfTest`, in their order, counted into one failure count.
void formattingChecks(int& failures);        // the formatting cases
void finishingChecks(int& failures);         // cues, end actions, quotes, whole dictations

// Straight quotes, and formatting words only after the command word.
inline constexpr Options plainOptions{false, false};
// A sample dictation and the text it must become.
struct TextCase {
    const char* name;
    const char* input;
    const char* want;
};

// One check line: "power words: " and the name; line feeds in the values show as "\n".
void expectText(const std::string& name, const std::string& got, const std::string& want, int& failures);
void expectFlag(const std::string& name, bool got, bool want, int& failures);

// `apply` with the options, joined; "unchanged" when the text holds no command. The names of
// the samples ("Ned", "Ivo", "Vesna") are known as names.
std::string rendered(std::string_view text, const Options& options);

// "<command word, lower case> delete that | <text before>" (or "undo that"); "none".
std::string describeEndAction(const std::optional<EndActionMatch>& found);
// `IdleSend::decide` in words: "delete", or why "delete that" may not act.
std::string describeDeleteDecision(const std::optional<IdleSend::Last>& last, std::optional<int32_t> frontPid,
                                   std::chrono::system_clock::time_point now);

// Tells the stand-in model whether to drop commas; read and written under `lock`.
struct ModelBox {
    std::mutex lock;
    bool dropCommas = false;
};
// The stand-in model: the spoken correction applied (the word before "no wait" goes with it),
// the text without commas when the box says so, every "call" as "Call" (so a result shows that
// the answer was taken).
std::string fakeModelAnswer(const std::string& text, ModelBox& box);

// The text the finishing road would paste into `app`: spoken formatting or the cleaner at
// `level`, paragraphs, no dictionary, profile or snippets. The cleaner's paragraph cache is
// reset first.
std::string pastedText(const std::string& text, bool smartQuotes, const std::string& app, CleanupLevel level,
                       Cleaner& cleaner);

}  // namespace quendra::PowerWords
