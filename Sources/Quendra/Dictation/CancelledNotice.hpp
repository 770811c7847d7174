#pragma once
// The recording bar's notice about a kept cancelled recording: "Cancelled. Nothing was pasted."
// with the words heard, later the finished text, and two buttons for a while.
#include <functional>
#include <optional>
#include <string>

namespace quendra {

class CancelledNotice {
public:
    enum class Button { pasteAnyway, copy };

    virtual ~CancelledNotice() = default;
    // The text (the words heard so far, or none), the buttons' handler and how long it stays up.
    virtual void showCancelled(const std::optional<std::string>& text, std::function<void(Button)> tapped,
                               double hold) = 0;
    // The finished text in place of the words heard, while the notice is still up.
    virtual void updateCancelledText(const std::string& text) = 0;
    // Closes the notice when the bar still shows it; true when it did.
    virtual bool closeCancelledNotice() = 0;
};

}  // namespace quendra
