#pragma once
// What a read reads: the front app's selection, asked again with longer waits while the app does
// not answer (a time-out is not "nothing selected"), else the newest reply in its window. Blocks
// for up to the sum of the waits: call it off the main loop.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "Sources/Quendra/Insertion/Paster.hpp"

namespace quendra::ReadAloud {

// Seconds each selection query may take, in order (3.25 s in all).
inline constexpr std::array<float, 3> selectionWaits{0.25f, 1.0f, 2.0f};

struct TextToRead {
    std::string text;
    std::string label;  // "selection", or the newest reply's label ("latest reply in Firefox")
    bool operator==(const TextToRead&) const = default;
};

// `askSelection(wait)` reads the selection within `wait` seconds; `latestReply()` finds the
// newest reply and its label; `log` writes a line to the application log.
std::optional<TextToRead> textToRead(const std::function<Paster::SelectionRead(float wait)>& askSelection,
                                     const std::function<std::optional<TextToRead>()>& latestReply,
                                     const std::function<void(const std::string&)>& log);

}  // namespace quendra::ReadAloud
