// One rewrite by the model: the call under its token bound, then the repairs and the checks that
// decide whether its answer is taken, each verdict traced.
#include "Sources/Quendra/Finishing/CleanerEngine.hpp"

#include <chrono>

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/DroppedContent.hpp"
#include "Sources/Quendra/Finishing/FactGuard.hpp"
#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"

namespace quendra {
namespace {

// Keeps a verdict on one line of the trace: "a\nb" becomes "a / b".
std::string oneLine(const std::string& text) { return unicode::replacingOccurrences(text, "\n", " / "); }

}  // namespace

void Cleaner::Engine::setTrace(Trace value) {
    std::lock_guard guard(traceLock_);
    trace_ = std::move(value);
}

bool Cleaner::Engine::tracing() const {
    std::lock_guard guard(traceLock_);
    return static_cast<bool>(trace_);
}

// The callback runs while the lock is held, so it must not call setTrace, tracing or trace on this
// engine: the mutex is not recursive. The check is repeated here because the trace may be replaced
// after tracing() has answered.
void Cleaner::Engine::trace(const std::string& lines) const {
    std::lock_guard guard(traceLock_);
    if (trace_) trace_(lines);
}

ModelReply Cleaner::Engine::respond(std::shared_ptr<foundationmodels::LanguageModelSession> session,
                                    const std::string& rules, const std::string& app) const {
    // A test formatter takes the place of the whole call and gets the rules text alone, without
    // instructions or prompt.
    if (auto formatter = testFormatter()) return foundationmodels::Response::of(formatter(rules));
    try {
        if (!session) session = makeSession(wantsFormatting(rules));
        return session->respond(prompt(app, rules), generationOptions(rules, rewriteStops()),
                                foundation::CancellationToken::current());
    } catch (const std::exception& error) {
        // An exception from the model becomes a value here, so callers treat a failure like any
        // other reply. The false says that no fact was changed.
        return PieceError{"failed: " + std::string(error.what()), false};
    }
}

PieceResult Cleaner::Engine::rewrite(std::shared_ptr<foundationmodels::LanguageModelSession> session,
                                     const std::string& rules, const std::string& app,
                                     const std::string& heading) const {
    const auto started = std::chrono::steady_clock::now();
    ModelCallTrace call;
    call.sent = rules;
    // The same formula over the same text as in respond(), so the trace and the refusal name the
    // bound the model was held to.
    call.bound = generationOptions(rules, {}).maximumResponseTokens;
    ModelReply reply = respond(std::move(session), rules, app);
    call.seconds = foundation::secondsSince(started);
    PieceResult result;
    if (const auto* error = std::get_if<PieceError>(&reply)) {
        call.failure = error->description;
        result = *error;
    } else {
        const auto& response = std::get<foundationmodels::Response>(reply);
        call.response = response;
        debugOutput(heading, response.content);
        if (response.reachedMaximumTokens) {
            // A model stopped at its bound was still writing: the answer is not whole.
            std::string why = "refused: answer over " + std::to_string(call.bound.value_or(0)) + " tokens";
            call.verdicts.push_back("token bound: " + why);
            result = PieceError{why, false, true};
        } else {
            result = repaired(response.content, rules, app, call.verdicts);
        }
    }
    if (tracing()) trace(call.lines());
    return result;
}

PieceResult Cleaner::Engine::repaired(const std::string& raw, const std::string& rules, const std::string& app,
                                      std::vector<std::string>& verdicts) const {
    static const auto lineBreaks = naturallanguage::Regex::compile(":?\\s*\\n+\\s*");
    // The app's name is tried as a label first, then the labels of the prompt. Labels and
    // commentary have to go before the word check, which compares the answer with the dictation.
    std::string output = stripEchoedLabel(raw, app, rules);
    for (const char* label : {"Dictation", "Output"}) output = stripEchoedLabel(output, label, rules);
    // The comparison is with the trimmed raw answer, so the loss of outer spaces alone is not
    // reported as a label.
    if (output != unicode::trimmedWhitespace(raw)) verdicts.push_back("labels: the prompt's label removed");
    std::string bare = stripCommentary(output, rules);
    if (bare != output) verdicts.push_back("commentary: what the model wrote around the text removed");
    output = tidyColons(bare);
    if (output != unicode::trimmedWhitespace(raw)) verdicts.push_back("checked: " + oneLine(output));
    if (auto refusal = wordCheckRefusal(rules, output)) {
        const auto lost = droppedContentWords(rules, output);
        // The dropped words are added to the trace only; the returned error carries the bare
        // reason.
        const bool contentLost = refusal->find("content") != std::string::npos;
        verdicts.push_back("word check: " + *refusal + (contentLost ? " (" + unicode::joined(lost, ", ") + ")" : ""));
        return PieceError{*refusal, false, true};
    }
    verdicts.push_back("word check: kept");
    // Line breaks that keepsLineBreaks() does not accept become sentence ends: "Hello there\nSee
    // you" turns into "Hello there. See you". A line that already ended in a full stop would then
    // have two, which the second replacement reduces to one.
    if (output.find('\n') != std::string::npos && !keepsLineBreaks(output, rules)) {
        output = naturallanguage::replaceAll(lineBreaks, output, ". ");
        output = unicode::replacingOccurrences(output, "..", ".");
        verdicts.push_back("line breaks: folded into sentences");
    }
    // The fact check runs last, on the text that would be returned, folded lines included. The
    // error gets the general reason with true for a fact change, while the detail goes to the
    // trace.
    try {
        std::string checked = checkFacts(output, rules, logsDictatedText());
        verdicts.push_back("fact guard: kept");
        return checked;
    } catch (const FactGuard::Changed& change) {
        verdicts.push_back("fact guard: " + std::string(change.what()) + ": " + change.detail());
        return PieceError{change.what(), true};
    }
}

}  // namespace quendra
