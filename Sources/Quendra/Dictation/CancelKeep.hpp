#pragma once
// What a dictation asks of the keeper of cancelled recordings: its notice on the bar, whether
// it holds a kept recording, its paste of the kept text, and the offer of a cancelled recording
// (kept when long enough: then it is transcribed and finished in the background and `done`
// gets the text later on the main loop). CancelKeeper implements it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quendra {

class CancelKeep {
public:
    struct Offer {
        std::vector<float> samples;
        std::optional<std::string> text;  // a transcript already made
        std::string liveText;
        std::string appName;  // "unknown" without one
        std::optional<std::string> bundleID;
        bool showNotice = false;  // the bar shows the cancelled notice (the showOverlay setting)
        bool fromWake = false;
    };
    // The kept text, and how its history item goes to the history (when the user keeps one).
    using Kept = std::function<void(const std::string& text, const std::function<void()>& appendToHistory)>;

    virtual ~CancelKeep() = default;
    // Closes the cancelled-recording notice when the bar shows it.
    virtual bool closeNotice() = 0;
    virtual bool holdsKept() const = 0;
    virtual void pasteAnyway() = 0;
    // True when the recording is kept.
    virtual bool keep(Offer offer, Kept done) = 0;
};

}  // namespace quendra
