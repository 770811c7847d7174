/*
 * Creates the shared selection on first use and never deletes it, so no static destructor can end
 * it early.
 */
#include "Sources/Quendra/SettingsWindow/TabSelection.hpp"

namespace quendra {

TabSelection& TabSelection::shared() {
    static TabSelection* selection = new TabSelection;
    return *selection;
}

}  // namespace quendra
