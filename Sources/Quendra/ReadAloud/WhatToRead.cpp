/*
 * Tries the selection once for each entry of selectionWaits and takes the first text it gets. Only
 * a time-out leads to another try; when the tries run out or nothing is selected, the result of
 * latestReply() is passed on, nullopt included.
 */
#include "Sources/Quendra/ReadAloud/WhatToRead.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"

namespace quendra::ReadAloud {

std::optional<TextToRead> textToRead(const std::function<Paster::SelectionRead(float wait)>& askSelection,
                                     const std::function<std::optional<TextToRead>()>& latestReply,
                                     const std::function<void(const std::string&)>& log) {
    using Case = Paster::SelectionRead::Case;
    for (size_t attempt = 0; attempt < selectionWaits.size(); ++attempt) {
        const float wait = selectionWaits[attempt];
        const auto selection = askSelection(wait);
        if (selection.value == Case::text) {
            // An answer on the first try is the normal case and is not logged.
            if (attempt > 0)
                log("read aloud: the selection answered on try " + std::to_string(attempt + 1) + " (" +
                    foundation::fixedDecimal(wait, 2) + " s allowed)");
            return TextToRead{selection.text, "selection"};
        }
        // The app has answered, so a longer wait would bring nothing new.
        if (selection.value == Case::none) break;
        const bool last = attempt + 1 == selectionWaits.size();
        log("read aloud: the app didn't say what is selected within " + foundation::fixedDecimal(wait, 2) + " s" +
            (last ? "; reading the latest reply" : "; asking again"));
    }
    return latestReply();
}

}  // namespace quendra::ReadAloud
