/*
 * Takes a dictation through the rule pass and, when a reason is found, through one of three model
 * routes: chunks, edit windows or the whole text. Cleaner picks the route and turns a PieceError
 * into the rules text with a note, while Engine makes the sessions and the model calls. Engine is
 * held by shared pointer and captured by each call, so a call that overruns its time limit can
 * still finish after its caller has moved on. The test formatter and the whole-text switch belong
 * to the process and therefore affect all cleaners at once.
 */
#include "Sources/Quendra/Finishing/CleanerEngine.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <utility>

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/FirstWithin.hpp"
#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"

namespace quendra {
namespace {

std::mutex testFormatterLock;
Cleaner::TestFormatter testFormatterValue;
std::atomic<bool> wholeTextOnlyValue{false};

// Returns a copy, so a caller can run the formatter without holding the lock and another thread
// may replace it meanwhile.
Cleaner::TestFormatter currentTestFormatter() {
    std::lock_guard guard(testFormatterLock);
    return testFormatterValue;
}

}  // namespace

Cleaner::Cleaner(foundationmodels::LanguageModel& model, std::function<bool()> logDictatedText)
    : engine_(std::make_shared<Engine>(model, std::move(logDictatedText))) {}

void Cleaner::setTestFormatter(TestFormatter formatter) {
    std::lock_guard guard(testFormatterLock);
    testFormatterValue = std::move(formatter);
}

bool Cleaner::hasTestFormatter() { return static_cast<bool>(currentTestFormatter()); }

Cleaner::TestFormatter Cleaner::testFormatter() { return currentTestFormatter(); }

void Cleaner::setWholeTextOnly(bool wholeTextOnly) { wholeTextOnlyValue = wholeTextOnly; }

// Without an explicit precision, to_chars gives the shortest text that reads back as the same
// number: 3.5 stays "3.5", while 2 becomes "2" and gets ".0" added.
std::string Cleaner::secondsText(double seconds) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    if (error != std::errc()) return std::to_string(seconds);
    std::string text(buffer, end);
    // An "e" marks an exponent and an "n" appears in "inf" and "nan"; none of these may get ".0"
    // appended.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

// A test formatter counts as a usable model, so the model routes can run on a machine that has
// none.
bool Cleaner::Engine::modelUsable() const {
    return hasTestFormatter() || model.availability() == foundationmodels::Availability::available;
}

std::shared_ptr<foundationmodels::LanguageModelSession> Cleaner::Engine::makeSession(bool formats) const {
    return std::shared_ptr<foundationmodels::LanguageModelSession>(
        model.makeSession(formats ? formattingInstructions() : plainInstructions()));
}

void Cleaner::setTrace(Trace trace) { engine_->setTrace(std::move(trace)); }

void Cleaner::prewarm(std::string_view app) {
    if (hasTestFormatter() || engine_->model.availability() != foundationmodels::Availability::available) return;
    // The server keeps what it read of each: the request that follows finds its opening read.
    const std::string opening = app.empty() ? std::string() : prompt(app, "");
    try {
        auto formatting = engine_->makeSession(true);
        auto plain = engine_->makeSession(false);
        formatting->prewarm(opening);
        plain->prewarm(opening);
        // Stored once both sessions are made and warmed; if either step throws, the earlier pair
        // stays in place.
        prewarmed_ = {std::move(plain), std::move(formatting)};
    } catch (const std::exception&) {
        // A session that cannot be made now is made again at the call.
    }
}

void Cleaner::Engine::debugOutput(std::string_view heading, const std::string& raw) const {
    if (!std::getenv("QUENDRA_DEBUG")) return;
    // Dictated words are printed just when the setting allows it; otherwise the heading goes out
    // with a character count.
    if (logsDictatedText())
        foundation::writeAll(STDERR_FILENO, std::string(heading) + ":\n" + raw + "\n");
    else
        foundation::writeAll(STDERR_FILENO, std::string(heading) + ": " +
                                                std::to_string(unicode::characterCount(raw)) + " characters\n");
}

// The order of the exits matters: literal text skips even the rules, a missing model or no reason
// gives the rules text without a note, and a busy computer is reported after the reason is known
// so that the note can name it.
CleanResult Cleaner::clean(std::string_view text, CleanupLevel level, std::string_view app, bool busy,
                           const std::function<void()>& progress) {
    if (level == CleanupLevel::literal) return {std::string(text), false, std::nullopt};
    std::string rules = applyRules(text);
    const bool tracing = engine_->tracing();
    if (tracing) engine_->trace("rules: " + rules);
    if (!engine_->modelUsable()) {
        if (tracing) engine_->trace("model pass: no model (" + engine_->model.description() + ")");
        return {rules, false, std::nullopt};
    }
    bool atSmart = level == CleanupLevel::smart;
    auto reason = aiReason(rules, atSmart, true);
    if (!reason) {
        if (tracing) engine_->trace("model pass: none wanted");
        return {rules, false, std::nullopt};
    }
    if (busy) return {rules, false, "skipped, computer busy; wanted for " + *reason};
    // Set once a model pass is certain, so the exits above leave the reason of the previous pass
    // standing.
    aiReasonUsed_ = reason;
    std::string appName(app);
    if (!wholeTextOnlyValue) {
        // Chunks are cut from the raw text, not from the rules text. A single chunk gains nothing
        // from this route and falls through to the windows or the whole text.
        auto chunks = ParagraphCache::chunks(text);
        if (chunks.size() > 1) {
            if (tracing) engine_->trace("model pass: for " + *reason + ", " + std::to_string(chunks.size()) + " chunks");
            return inChunks(chunks, *reason, level, appName, progress);
        }
    }
    if (progress) progress();
    // No windows, or an empty list, means the rules text goes to the model whole.
    if (auto windows = editWindows(rules, atSmart); windows && !windows->empty()) {
        *aiReasonUsed_ += ", " + windowNote(rules, *windows);
        if (tracing) engine_->trace("model pass: for " + *aiReasonUsed_);
        return inWindows(rules, *windows, appName);
    }
    if (tracing) engine_->trace("model pass: for " + *reason);
    return wholeText(rules, appName);
}

CleanResult Cleaner::wholeText(const std::string& rules, const std::string& app) {
    // The rules text decides which kind of instructions is needed, and the warmed session of that
    // kind is taken out of its slot. The slot is then empty, so a second call without a new
    // prewarm makes its own session.
    bool formats = wantsFormatting(rules);
    // The other kind's warm-up goes on to its end: the server keeps what it read for later.
    std::shared_ptr<foundationmodels::LanguageModelSession> session =
        std::exchange(formats ? prewarmed_.formatting : prewarmed_.plain, nullptr);
    // With a test formatter no session is made, and the rewrite is handed a null one.
    if (!hasTestFormatter() && !session) {
        try {
            session = engine_->makeSession(formats);
        } catch (const std::exception& error) {
            return {rules, false, "failed: " + std::string(error.what())};
        }
    }

    std::string heading = formats ? "model output (formatting=true)" : "model output (formatting=false)";
    // Everything is captured by value because the call may still be running after the limit has
    // passed and this function has returned.
    auto call = [engine = engine_, session, rules, app, heading] { return engine->rewrite(session, rules, app, heading); };
    double limit = timeLimit();
    // A limit of 0 or less runs the call directly on this thread, with no timeout.
    std::optional<PieceResult> answer =
        limit > 0 ? firstWithin<PieceResult>(limit, call) : std::optional<PieceResult>(call());
    if (!answer) return {rules, false, "timed out after " + secondsText(limit) + " s"};
    if (const auto* error = std::get_if<PieceError>(&*answer)) return {rules, false, error->description};
    std::string output = std::get<std::string>(std::move(*answer));
    // In a terminal a line break could submit a command, so the answer is flattened before it is
    // returned.
    if (isTerminal(app)) output = flattenForTerminal(output);
    return {output, true, std::nullopt};
}

CleanResult Cleaner::inWindows(const std::string& rules, const std::vector<TextRange>& windows,
                               const std::string& app) {
    // One time limit covers all windows together; if it passes, the answers already in are given
    // up and the rules text is used.
    auto call = [engine = engine_, rules, windows, app] { return engine->formatWindows(rules, windows, app); };
    double limit = timeLimit();
    std::optional<PieceResult> answer =
        limit > 0 ? firstWithin<PieceResult>(limit, call) : std::optional<PieceResult>(call());
    if (!answer) return {rules, false, "timed out after " + secondsText(limit) + " s"};
    if (const auto* error = std::get_if<PieceError>(&*answer)) return {rules, false, error->description};
    return {std::get<std::string>(*answer), true, std::nullopt};
}

PieceResult Cleaner::formatChunk(const std::string& text, const std::string& app) {
    return engine_->formatChunk(text, app);
}

PieceResult Cleaner::formatWindows(const std::string& text, const std::vector<TextRange>& windows,
                                   const std::string& app) {
    return engine_->formatWindows(text, windows, app);
}

PieceResult Cleaner::formatPiece(const std::string& text, const std::string& app, CleanupLevel level) {
    return engine_->formatPiece(text, app, level);
}

PieceResult Cleaner::Engine::formatChunk(const std::string& text, const std::string& app) const {
    return rewrite(nullptr, text, app, "model output (chunk)");
}

// Formats the windows as separate tasks, then rebuilds the text in order from the untouched
// stretches and the answers. A window without a usable answer keeps its source text. An error is
// returned just when no window succeeded and at least one reported an error.
PieceResult Cleaner::Engine::formatWindows(const std::string& text, const std::vector<TextRange>& windows,
                                           const std::string& app) const {
    std::vector<TextRange> valid;
    size_t previousEnd = 0;
    for (const auto& window : windows) {
        // Windows must be in order, not overlap and lie within the text; others are dropped. Of
        // 0-10, 5-12 and 12-20, the second starts before 10 and is skipped, the third is kept.
        if (window.start < previousEnd || window.end < window.start || window.end > text.size()) continue;
        valid.push_back(window);
        previousEnd = window.end;
    }
    std::vector<PieceTask> tasks;
    for (const auto& window : valid) {
        std::string piece = text.substr(window.start, window.end - window.start);
        // All tasks are started before the first result is awaited. Each holds the engine through
        // shared_from_this, so the engine outlives the tasks.
        tasks.push_back(startPieceTask([self = shared_from_this(), piece, app] { return self->formatChunk(piece, app); }));
    }

    std::string rebuilt;
    size_t copied = 0;
    bool anySucceeded = false;
    std::optional<PieceError> firstError;
    for (size_t index = 0; index < valid.size(); ++index) {
        const auto& window = valid[index];
        std::string source = text.substr(window.start, window.end - window.start);
        // Copies the text between the previous window and this one unchanged.
        rebuilt += text.substr(copied, window.start - copied);
        const PieceResult& result = tasks[index].get();
        const auto* answer = std::get_if<std::string>(&result);
        if (answer && !answer->empty()) {
            rebuilt += fitWindow(*answer, source);
            anySucceeded = true;
        } else {
            // An empty answer is not an error: the source is kept and nothing is recorded. Of
            // several errors, the first in text order is reported.
            if (const auto* error = std::get_if<PieceError>(&result); error && !firstError) firstError = *error;
            rebuilt += source;
        }
        copied = window.end;
    }
    // Adds what follows the last window; with no valid windows this is the whole text.
    rebuilt += text.substr(copied);
    if (!anySucceeded && firstError) return *firstError;
    return rebuilt;
}

// Without windows, the whole piece goes out as one chunk.
PieceResult Cleaner::Engine::formatPiece(const std::string& text, const std::string& app, CleanupLevel level) const {
    if (auto windows = editWindows(text, level == CleanupLevel::smart); windows && !windows->empty())
        return formatWindows(text, *windows, app);
    return formatChunk(text, app);
}

}  // namespace quendra
