#pragma once
// The last step of an ordinary dictation's text: whether it was nothing at all, the read phrase,
// an edit instruction about the selection, a snippet said on its own, or dictation, which goes
// through spoken formatting or the cleaner, paragraphs, the dictionary, the app's profile and
// snippet expansion. `how` tells the finish step how the text came about.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Settings/AppProfile.hpp"
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"
#include "Sources/Quendra/Settings/Snippet.hpp"

namespace quendra::DictationText {

struct Result {
    std::string text;
    // "nothing heard", "read aloud", "command", "command (ai <why not>)", "snippet", "ai for ...",
    // "rules", "rules (ai <why not>)"
    std::string how;
    bool isCommand = false;
    bool isReadRequest = false;
    bool isReadOff = false;
    std::optional<std::string> why = std::nullopt;  // why a spoken edit gave nothing, when it says
    bool operator==(const Result&) const = default;
};

struct FinishInput {
    std::string text;                      // after the end and send phrase decision
    std::optional<std::string> selection;  // captured when the dictation started
    std::string readPhrase;
    bool readAloud = false;
    CleanupLevel level = CleanupLevel::light;
    std::string app;  // the target app's display name
    std::optional<AppProfile> profile;
    std::vector<DictionaryEntry> dictionary;
    std::vector<Snippet> snippets;
    bool busy = false;  // too busy for a model pass
    std::optional<PowerWords::Options> formatting;  // else the app's own
    std::function<void()> showRewriting;
    std::function<void()> showFormatting;
    // Told each finishing step that changed the text, with the text after it (the cleaner's own
    // steps are told by its trace).
    std::function<void(const std::string& line)> trace;
};

// Blocks while the cleaner or the edit waits for the model.
Result finishText(const FinishInput& input, Cleaner& cleaner);

}  // namespace quendra::DictationText
