#pragma once
// The progress of the setup window's practice pages and which practice box has the keyboard.
// Plain values.
#include <optional>
#include <string>
#include <vector>

namespace quendra {

enum class PracticeField { startStop, chat, wake };

struct Practice {
    bool held = false, tapped = false;  // a held or a hands-free dictation on the start-and-stop page
    std::string startStopText;
    std::vector<std::string> messages;  // sent in the practice chat, oldest first
    std::string draft;
    enum class SendNote { sentByPhrase, sentByHand, pastedNotSent };
    std::optional<SendNote> note;
    bool sentByPhrase = false, wakeTried = false;
    std::string wakeText;
};

}  // namespace quendra
