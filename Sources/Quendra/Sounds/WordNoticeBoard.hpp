#pragma once
// What a dictation asks of the word-notice board: to look again for a notice after a delay,
// the one-time tip when listening was switched by its key, and the microphone-start report
// from which the headset tip is decided. Main loop only.
#include <string>

namespace quendra {

class WordNoticeBoard {
public:
    // Where a listening switch came from.
    enum class ListeningSwitch { settings = 0, menu = 1, shortcut = 2, other = 3 };
    virtual ~WordNoticeBoard() = default;
    virtual void scheduleLook(double seconds) = 0;
    // True when it showed its tip (then nothing else is shown).
    virtual bool showListeningKeyTip(ListeningSwitch source, bool listening) = 0;
    virtual void noteMicStart(const std::string& name, bool bluetooth, bool listenTest, double seconds) = 0;
};

}  // namespace quendra
