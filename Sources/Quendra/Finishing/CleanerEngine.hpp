#pragma once
// The part of the cleaner that model calls use. Calls run on threads of their own and may finish
// after the cleaner is gone (a late answer past the time limit), so they hold this by a shared
// pointer, never the cleaner itself. The model must outlive every call.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Finishing/ModelCallTrace.hpp"

namespace quendra {

// A model's answer, or why there is none.
using ModelReply = std::variant<foundationmodels::Response, PieceError>;

struct Cleaner::Engine : std::enable_shared_from_this<Cleaner::Engine> {
    Engine(foundationmodels::LanguageModel& model, std::function<bool()> logDictatedText)
        : model(model), logDictatedText(std::move(logDictatedText)) {}

    bool modelUsable() const;
    std::shared_ptr<foundationmodels::LanguageModelSession> makeSession(bool formats) const;
    // The model's answer to the prompt about `rules` (a new session when none is given).
    ModelReply respond(std::shared_ptr<foundationmodels::LanguageModelSession> session, const std::string& rules,
                       const std::string& app) const;
    // One rewrite: the call, then the repairs and the checks of its answer against `rules`,
    // traced; `heading` names the raw answer in the debug output.
    PieceResult rewrite(std::shared_ptr<foundationmodels::LanguageModelSession> session, const std::string& rules,
                        const std::string& app, const std::string& heading) const;
    // The repairs and the checks of a raw answer against the text it was given, each verdict
    // added to `verdicts`.
    PieceResult repaired(const std::string& raw, const std::string& rules, const std::string& app,
                         std::vector<std::string>& verdicts) const;
    void debugOutput(std::string_view heading, const std::string& raw) const;
    bool logsDictatedText() const { return logDictatedText && logDictatedText(); }

    PieceResult formatChunk(const std::string& text, const std::string& app) const;
    PieceResult formatWindows(const std::string& text, const std::vector<TextRange>& windows,
                              const std::string& app) const;
    PieceResult formatPiece(const std::string& text, const std::string& app, CleanupLevel level) const;

    void setTrace(Trace value);
    bool tracing() const;
    void trace(const std::string& lines) const;

    foundationmodels::LanguageModel& model;
    std::function<bool()> logDictatedText;

private:
    mutable std::mutex traceLock_;  // also keeps the traced lines of two calls apart
    Trace trace_;
};

}  // namespace quendra
