#pragma once
// What a dictation asks of the recording bar, its cancelled notice among it. The bar (a view,
// above the controller) implements it; the dictation drives it on the main loop only.
#include "Platform/AppKit/Image.hpp"
#include "Sources/Quendra/Capture/MicQualityMeter.hpp"
#include "Sources/Quendra/Dictation/CancelledNotice.hpp"

#include <functional>
#include <optional>
#include <string>

namespace quendra {

class DictationBar : public CancelledNotice {
public:
    struct Outcome {
        enum class Kind { failed, notice, nothingHeard, copied, rewritten, pasted };
        Outcome(Kind kind = Kind::notice, std::string text = {}, std::optional<std::string> speedLabel = {})
            : kind(kind), text(std::move(text)), speedLabel(std::move(speedLabel)) {}
        Kind kind;
        std::string text;  // for failed and notice; for copied, the key that pastes it (empty: Ctrl+V)
        std::optional<std::string> speedLabel;  // for a delivered text
        bool operator==(const Outcome&) const = default;
    };
    enum class Stage { loadingModel, transcribing };
    static constexpr int plainTextKind = 2;  // a live line shown as it is

    virtual ~DictationBar() = default;
    virtual bool isVisible() const = 0;
    virtual bool showsOutcome() const = 0;  // in its done phase
    virtual bool showsNotice() const = 0;   // in its done phase with a notice
    virtual void hide() = 0;
    // A new recording: the app's name (none: the product's), the hotkey's symbol, whether live
    // text is shown, the microphone note and line, and the input level (0 to 1).
    virtual void showRecording(const std::optional<std::string>& app, const std::string& hotkey, bool liveText,
                               const std::optional<std::string>& micNote, const std::optional<std::string>& micLine,
                               std::function<float()> level) = 0;
    // The app's icon beside its name on the recording shown; none: no icon.
    virtual void showAppIcon(const std::optional<appkit::Image>& icon) = 0;
    // The done phase; hidden after `hideAfter` seconds, or the outcome's own time.
    virtual void finish(const Outcome& outcome, std::optional<double> hideAfter = std::nullopt) = 0;
    virtual void showLiveText(const std::string& text, int kind) = 0;
    // A progress message replaced in place while a notice shows.
    virtual void updateNotice(const std::string& text) = 0;
    // The recording phase of the recording shown (the switch to hands-free).
    virtual void showRecordingPhase(bool handsFree) = 0;
    // The processing phase; its clock starts when the bar was still recording.
    virtual void showProcessing(Stage stage) = 0;
    virtual void markSelection() = 0;
    // The key named on the recording shown is the desktop's own shortcut, the only key heard:
    // held, it is let go of to finish; no Esc cancels.
    virtual void markDesktopKey() = 0;
    virtual void markGettingReady() = 0;
    // The microphone hears something (the first time: its moment is kept).
    virtual void markMicReady() = 0;
    virtual void setQuality(std::function<MicQualityMeter::Reading()> quality) = 0;
    virtual void setSpeakingClock(std::function<double()> seconds) = 0;
    // A message over the done phase for `seconds`, as a failure or not.
    virtual void flash(const std::string& text, bool failed, double seconds) = 0;
    // A failure's message over the done phase for `seconds`, with a "Copy" button that runs
    // `copy` and closes the bar (where the bar cannot take clicks: the message alone).
    virtual void flashWithCopy(const std::string& message, std::function<void()> copy, double seconds) = 0;
};

}  // namespace quendra
