#pragma once
// The shell's own parts, handed at launch to the windows built before them.
#include <functional>

namespace quendra {

class MicRouter;
class Sounds;
class WordNoticeBoard;
struct DictionarySuggestion;

// What the shell makes at launch that the windows above it use (the Settings pages), all living
// as long as the shell.
struct ShellParts {
    MicRouter& router;
    WordNoticeBoard& board;
    Sounds& sounds;
    // The correction learner's Add and Ignore of a suggested dictionary word.
    std::function<void(const DictionarySuggestion&)> acceptSuggestion, dismissSuggestion;
    // Get Help's switch of wake-phrase listening, as the Settings window switches it.
    std::function<void()> toggleListening;
};

}  // namespace quendra
