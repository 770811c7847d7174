#pragma once
// The recording bar: what it shows in each phase of a dictation, and its controller. The bar is
// a floating panel that never takes the focus and ignores the mouse (but for its notices and the
// grip panel over its handle); it shows the target app, the level meter, the live text with its
// word count and speed, the processing stage and the outcome, then hides itself. It lives on the
// main loop; every delayed step keeps the generation it was scheduled in and does nothing once
// newer content has come.
#include "Platform/AppKit/Application.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/Bar/StyledText.hpp"
#include "Sources/Quendra/Dictation/DictationBar.hpp"
#include "Sources/Quendra/Finishing/PowerWords.hpp"
#include "Sources/Quendra/Settings/BarPosition.hpp"
#include "Sources/Quendra/Settings/BarSpot.hpp"
#include "Sources/Quendra/Sounds/WordNotices.hpp"
#include "Sources/Quendra/Sounds/WordTally.hpp"
#include "Sources/Quendra/Speed/LiveCorner.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class QImage;
class QWidget;

namespace appkit {
class FloatingPanel;
class Panels;
}  // namespace appkit

namespace coreaudio {
class AudioHardware;
}  // namespace coreaudio

namespace foundation {
class Clock;
class MainLoop;
}  // namespace foundation

namespace quendra {

class CancelledNoticeView;
class GripPanel;
class KeyValueStore;
class Settings;
class OverlayView;
class OverlayWidget;

class Overlay final : public DictationBar {
public:
    enum class Stage { loadingModel, transcribing, formatting, rewriting };

    struct Outcome {
        enum class Kind { failed, notice, pasted, rewritten, copied, nothingHeard };
        Kind kind = Kind::pasted;
        std::string message;  // failed and notice; for copied, the key that pastes it (empty: Ctrl+V)
        static Outcome failed(std::string message) { return {Kind::failed, std::move(message)}; }
        static Outcome notice(std::string message) { return {Kind::notice, std::move(message)}; }
        bool operator==(const Outcome&) const = default;
    };

    struct Recording {
        bool handsFree = false;
        bool operator==(const Recording&) const = default;
    };
    struct Processing {
        Stage stage = Stage::transcribing;
        bool operator==(const Processing&) const = default;
    };
    struct Done {
        Outcome outcome;
        bool operator==(const Done&) const = default;
    };
    using Phase = std::variant<Recording, Processing, Done>;

    // The live text as styled runs: words at white 0.92 (0.55 when not `bright`); a mark in bold
    // mark blue and a pill two points smaller in bold pill blue with its blanks made unbreakable,
    // each between narrow no-break spaces and tagged "Quendra.powerRun" for its backing.
    static StyledText liveTextRuns(const std::vector<PowerWords::PreviewRun>& runs, const BarFont& font, bool bright);

    // What the bar works with: panels (and the mouse), the screens, the main loop and its clock.
    struct Environment {
        appkit::Panels& panels;
        std::function<std::vector<appkit::Screen>()> screens;
        foundation::MainLoop& mainLoop;
        const foundation::Clock& clock;
    };

    explicit Overlay(Environment environment);  // hidden
    ~Overlay() override;
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // Sources the application points at its settings and a self-test replaces.
    std::function<bool()> showsWordCount = [] { return false; };
    std::function<bool()> showsLiveSpeed = [] { return false; };
    std::function<bool()> reduceMotion = [] { return false; };
    std::function<BarPosition()> barPosition = [] { return BarPosition::bottom; };
    std::function<BarSpot::ByScreen()> barSpots = [] { return BarSpot::ByScreen{}; };
    std::function<void(const std::string& key, const BarSpot& spot)> saveBarSpot = [](const std::string&, const BarSpot&) {};
    std::function<bool()> bluetoothMic = [] { return false; };  // the dictation microphone is a headset
    // Where the desktop never shows the bar (Panels::showsFloatingPanels), each notice and failure
    // it finishes with is handed here instead (empty: they are lost there).
    std::function<void(const std::string& message)> unseenNotice = {};
    // Points the sources at the settings, read each time they are asked: the word count, the live
    // speed (trackSpeed and showSpeedOnBar both on), the position and the spots; a dropped spot is
    // stored under its screen's key and written.
    void readSettings(Settings& settings);
    // Points the Bluetooth mark at the microphone a recording with the settings' `microphoneUID`
    // would use, asked at every recording start.
    void readMicrophone(Settings& settings, const coreaudio::AudioHardware& hardware, const KeyValueStore& defaults);

    // The running count of the live text and its last value.
    WordTally wordTally;
    std::pair<int64_t, SpeedUnit> lastCount{0, SpeedUnit::words};
    bool liveTextOn = false;

    OverlayView& view() const { return *view_; }
    appkit::FloatingPanel& panel() const { return *panel_; }
    GripPanel& grip() const { return *grip_; }
    int generation() const { return generation_; }
    // New content to come: delayed steps of the old content then do nothing.
    void advanceGeneration() { ++generation_; }
    // The moved note's panel, once one was shown.
    appkit::FloatingPanel* movedNote() const { return toast_.get(); }
    const std::optional<appkit::Rect>& placedArea() const { return placedArea_; }
    bool anchoredAtTop() const { return topAnchored_; }

    // The recording bar the dictation drives.
    bool isVisible() const override;
    bool showsOutcome() const override;
    bool showsNotice() const override;
    void hide() override;
    void showRecording(const std::optional<std::string>& app, const std::string& hotkey, bool liveText,
                       const std::optional<std::string>& micNote, const std::optional<std::string>& micLine,
                       std::function<float()> level) override;
    // Drawn 16 pt square beside the name; the width is fitted again for it.
    void showAppIcon(const std::optional<appkit::Image>& icon) override;
    void finish(const DictationBar::Outcome& outcome, std::optional<double> hideAfter = std::nullopt) override;
    void showLiveText(const std::string& text, int kind) override;
    void showRecordingPhase(bool handsFree) override;
    void showProcessing(DictationBar::Stage stage) override;
    void markSelection() override;
    void markDesktopKey() override;
    void markGettingReady() override;
    // The first dictation's preparation finished: the getting-ready mark goes.
    void clearGettingReady();
    void markMicReady() override;
    void setQuality(std::function<MicQualityMeter::Reading()> quality) override;
    void setSpeakingClock(std::function<double()> seconds) override;
    void flash(const std::string& text, bool failed, double seconds) override;
    void flashWithCopy(const std::string& message, std::function<void()> copy, double seconds) override;

    // The outcome, with the speed label a paste shows; hidden after `hideAfter` or the outcome's
    // own time. Nothing at all while the bar is hidden.
    void finish(const Outcome& outcome, std::optional<double> hideAfter, std::optional<std::string> speedLabel);
    // Live speech with the app's formatting options, or a ready line shown as it is (none).
    void showLiveText(const std::string& text, const std::optional<PowerWords::Options>& kind);
    // A short message with an optional text line and app name, for `seconds`.
    void flash(const std::string& message, bool failed, const std::optional<std::string>& text,
               const std::optional<std::string>& app, double seconds);
    // Fits the bar's size to the status line; callers call it after changing the view's phase.
    void fitStatus();
    // A progress message replaced in place while a notice shows.
    void updateNotice(const std::string& text) override;
    // One redraw step (every 1/30 s while shown): the speed, the quality, the level.
    void tick();

    // Notices on the bar, which take clicks.
    void showWordNotice(const WordNotices::Content& content, std::function<void(WordNotices::Button)> action);
    void showCancelled(const std::optional<std::string>& text, std::function<void(CancelledNotice::Button)> tapped,
                       double hold) override;
    void updateCancelledText(const std::string& text) override;
    bool closeCancelledNotice() override;
    std::optional<std::string> cancelledText() const;
    std::optional<std::string> cancelledHeadline() const;
    std::vector<std::string> cancelledLabels() const;
    struct CancelledFrames {
        appkit::Rect textBox, notice, bar;
    };
    std::optional<CancelledFrames> cancelledFrames() const;
    CancelledNoticeView* cancelledNotice() const;

    // The grip and the drag (the grip panel's callbacks run these).
    void placeGrip();
    void hideGrip();
    void gripHover(bool hot);
    void dragBegan();
    void dragMoved();
    void dragEnded();
    void showMovedNote(const appkit::Rect& frame, const appkit::Rect& area);

private:
    void clearExtras();
    void place();
    void setFrame(const appkit::Rect& frame);
    // The frame at a new size: the centre and the anchored edge kept (a top-anchored bar is
    // snapped into its area).
    appkit::Rect resizedFrame(appkit::Size size) const;
    void setNotice(std::unique_ptr<QWidget> notice);
    void redraw();
    void fade(double to, double seconds);
    std::vector<PowerWords::PreviewRun> trimmedRuns(std::vector<PowerWords::PreviewRun> runs) const;
    std::optional<appkit::Screen> screenContaining(appkit::Point point) const;
    bool cancelledShowing() const;

    Environment environment_;
    std::unique_ptr<OverlayView> view_;
    std::unique_ptr<OverlayWidget> widget_;
    std::shared_ptr<appkit::FloatingPanel> panel_;
    std::unique_ptr<GripPanel> grip_;
    std::unique_ptr<QWidget> notice_;  // the view's clickable
    std::shared_ptr<appkit::FloatingPanel> toast_;
    std::unique_ptr<QWidget> toastView_;
    foundation::TimerHandle timer_;
    foundation::TimerHandle fadeTimer_;
    std::function<float()> level_ = [] { return 0.0f; };
    std::function<MicQualityMeter::Reading()> quality_;
    std::function<double()> speaking_ = [] { return 0.0; };
    int generation_ = 0;
    int toastGeneration_ = 0;
    int cancelledGeneration_ = -1;
    std::optional<appkit::Rect> placedArea_;
    bool topAnchored_ = false;
    struct Drag {
        appkit::Point mouse, origin;
    };
    std::optional<Drag> drag_;
    double statusExtra_ = 0;
    std::optional<std::string> fittedStatus_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // delayed steps hold it weakly
};

}  // namespace quendra
