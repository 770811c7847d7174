#pragma once
// The shortcut sheet's self-test suite ("shortcuts: "): which groups a public build shows and the
// exact line of every row, rows following the user's own key, wake phrase and switches, no
// developer command in a public build, the global shortcuts as the key handling reads them, the
// menu row against the real status menu, the punctuation words against spoken formatting, the
// listening and headset tips (ShortcutSheetTipChecks), no em dash and the search. It runs on its
// own settings over a memory store, so the user's are never touched. Prints "Shortcut sheet checks passed." or the number of failed checks last.
namespace quendra::ShortcutSheet {

bool selfTest();

}  // namespace quendra::ShortcutSheet
