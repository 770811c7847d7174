#pragma once
// The part of the cleaner that model calls use. Calls run on threads of their own and may finish
// after the cleaner is gone (a late answer past the time limit), so they hold this by a shared
// pointer, never the cleaner itself. The model must outlive every call.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Sources/Quendra/Finishing/Cleaner.hpp"

namespace quendra {

struct Cleaner::Engine : std::enable_shared_from_this<Cleaner::Engine> {
    Engine(foundationmodels::LanguageModel& model, std::function<bool()> logDictatedText)
        : model(model), logDictatedText(std::move(logDictatedText)) {}

    bool modelUsable() const;
    std::shared_ptr<foundationmodels::LanguageModelSession> makeSession(bool formats) const;
    // The model's raw answer to the prompt (a new session when none is given), or why there is none.
    PieceResult respond(std::shared_ptr<foundationmodels::LanguageModelSession> session, const std::string& rules,
                        const std::string& app) const;
    // The repairs and the fact check of a raw answer, against the text it was given.
    PieceResult repaired(const std::string& raw, const std::string& rules, const std::string& app) const;
    void debugOutput(std::string_view heading, const std::string& raw) const;
    bool logsDictatedText() const { return logDictatedText && logDictatedText(); }

    PieceResult formatChunk(const std::string& text, const std::string& app) const;
    PieceResult formatWindows(const std::string& text, const std::vector<TextRange>& windows,
                              const std::string& app) const;
    PieceResult formatPiece(const std::string& text, const std::string& app, CleanupLevel level) const;

    foundationmodels::LanguageModel& model;
    std::function<bool()> logDictatedText;
};

}  // namespace quendra
