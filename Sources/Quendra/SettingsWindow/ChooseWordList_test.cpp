/*
 * Scripts the open panel with five answers in a row and checks what each call makes of its own: a
 * table, a Latin 1 text, a binary file, a file that doesn't exist and a cancelled panel.
 */
#include "Sources/Quendra/SettingsWindow/ChooseWordList.hpp"

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(ChooseWordList, ReadsTheChosenFileIntoWordListFormOrSaysItCouldNotAndNothingWhenCancelled) {
    testing::TemporaryHome home;
    const auto folder = home.root();
    // The heading line "term,heard" must not appear in the result.
    foundation::writeFileAtomically(folder / "words.csv", "term,heard\nKubernetes,cooper netties\n", 0600);
    // The byte E9 followed by a comma is not valid UTF-8 but is an e with acute accent in ISO
    // Latin 1, so this reaches the fallback.
    foundation::writeFileAtomically(folder / "latin.txt", std::string("Caf\xe9, ka fay\n"), 0600);
    // The length is given because the data ends in zero bytes, at which a plain literal would be
    // cut.
    foundation::writeFileAtomically(folder / "words.bin", std::string("\x89PNG\r\n\x1a\n\0\0", 10), 0600);
    desktop::MemoryDesktop desktop;
    auto& panels = desktop.panels();
    for (const char* name : {"words.csv", "latin.txt", "words.bin", "missing.txt"}) panels.scriptFile(folder / name);
    panels.scriptFile(std::nullopt);

    EXPECT_EQ(chooseWordList(panels), (ChosenWordList{"Kubernetes, cooper netties", "words.csv", ""}));
    EXPECT_EQ(chooseWordList(panels), (ChosenWordList{"Caf\u00e9, ka fay", "latin.txt", ""}));
    EXPECT_EQ(chooseWordList(panels), (ChosenWordList{std::nullopt, "words.bin", ""}));
    EXPECT_EQ(chooseWordList(panels), (ChosenWordList{std::nullopt, "missing.txt", ""}));
    EXPECT_EQ(chooseWordList(panels), std::nullopt);

    const auto& shown = panels.filePanelsShown().front();
    EXPECT_EQ(shown.kind, desktop::MemoryPanels::FilePanelKind::open);
    EXPECT_EQ(shown.options.message, kChooseWordListMessage);
    EXPECT_EQ(shown.options.types, (std::vector<std::string>{"txt", "text", "csv", "tsv"}));
}

}  // namespace
}  // namespace quendra
