#pragma once
// The texts of the guided one-minute practice of a command: its header, the three Watch cards,
// and what to do and say on Your turn. Six commands have a practice (send, finish, wake,
// command, read, privacy); the others get empty texts. Phrases are those in force.
#include "Sources/Quendra/Settings/VoiceCommand.hpp"

#include <string>
#include <vector>

namespace quendra {

class Settings;

struct PracticeTexts {
    struct Card {
        std::string title, detail;
        bool operator==(const Card&) const = default;
    };
    std::string symbolName = "questionmark";
    std::string title, subtitle;
    std::vector<Card> cards;  // three, or none
    std::string instruction, example;
    // The text the box starts with, selected (command and read); empty for the others.
    std::string sample;
    bool chat = false;  // the send practice answers in a chat

    static PracticeTexts of(VoiceCommand command, const Settings& settings);
};

// "Good tries: 1 of 2." or "2 good tries. Nice! Press Finish."
std::string goodTriesCaption(int wins);

}  // namespace quendra
