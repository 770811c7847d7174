#pragma once
// The open panel through which the user picks a word list to import into the dictionary: the
// file (a regular one of at most 8 MB) is read as text (UTF-8, else ISO Latin 1) and brought
// into the one-word-per-line form of the dictionary's bulk text ("Kubernetes, cooper
// netties"). Main loop; the panel is modal.
#include <optional>
#include <string>

namespace appkit {
class Panels;
}

namespace quendra {

struct ChosenWordList {
    std::optional<std::string> text;  // none when the file could not be read as text
    std::string fileName;             // the file's name with its extension
    std::string refusal;              // why it was refused unread (readWordListFile); empty otherwise
    bool operator==(const ChosenWordList&) const = default;
};

inline constexpr const char* kChooseWordListMessage =
    "Choose a word list: one word per line, then how it's heard (Kubernetes, cooper netties).";

// Nothing when the user cancelled.
std::optional<ChosenWordList> chooseWordList(appkit::Panels& panels);

}  // namespace quendra
