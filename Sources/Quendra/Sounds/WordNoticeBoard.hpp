#pragma once
// What a dictation and correction learning ask of the word-notice board: to keep newly added
// words for their notice, to look again for a notice after a delay (with further tries while
// the application is busy), the one-time tip when listening was switched, and the
// microphone-start report from which the headset tip is decided. Main loop only.
#include "Sources/Quendra/Learning/DictionaryAutoAdd.hpp"

#include <string>
#include <vector>

namespace quendra {

class WordNoticeBoard {
public:
    // Where a listening switch came from.
    enum class ListeningSwitch { settings = 0, menu = 1, shortcut = 2, other = 3 };
    virtual ~WordNoticeBoard() = default;
    // Words correction learning has just added; they wait for their notice (saved at once).
    virtual void queue(const std::vector<DictionaryAutoAdd::AddedWord>& added) = 0;
    // Replaces the pending look by one `seconds` from now; a look that finds the application busy
    // while words wait tries again 1.5 s later, while more than one attempt is left.
    virtual void scheduleLook(int attempts, double seconds) = 0;
    void scheduleLook(double seconds) { scheduleLook(1, seconds); }
    // True when it showed its tip (then nothing else is shown).
    virtual bool showListeningKeyTip(ListeningSwitch source, bool listening) = 0;
    virtual void noteMicStart(const std::string& name, bool bluetooth, bool listenTest, double seconds) = 0;
};

}  // namespace quendra
