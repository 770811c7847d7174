/*
 * Cancelling gives nothing at all, while a file that can't be read gives a result without text, so
 * the caller can still name the file.
 */
#include "Sources/Quendra/SettingsWindow/ChooseWordList.hpp"

#include "Platform/AppKit/Panels.hpp"
#include "Sources/Quendra/Vocabulary/WordList.hpp"
#include "Sources/Quendra/Vocabulary/WordListFile.hpp"

namespace quendra {

std::optional<ChosenWordList> chooseWordList(appkit::Panels& panels) {
    appkit::FilePanelOptions options;
    options.message = kChooseWordListMessage;
    options.types = {"txt", "text", "csv", "tsv"};
    auto file = panels.runOpenPanel(options);
    if (!file) return std::nullopt;
    auto read = readWordListFile(*file);
    ChosenWordList chosen{std::move(read.text), file->filename().string(), std::move(read.refusal)};
    // Applied whatever the extension, so a .txt goes through the same conversion as a .csv.
    if (chosen.text) chosen.text = csvToWordList(*chosen.text);
    return chosen;
}

}  // namespace quendra
