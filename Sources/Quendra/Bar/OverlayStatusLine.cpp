/*
 * Turns the view's state into one status line: a text, its colour and the outline's colour.
 * statusLine chooses by phase, and while recording the first matching rule in recordingStatusLine
 * wins, so the order of the rules is their priority. The clock takes part too: the start message,
 * the microphone note and the processing seconds change with time though no field is set.
 * OverlayView's drawing and measuring both go through statusLine.
 */
#include "Sources/Quendra/Bar/OverlayView.hpp"

#include "Platform/AppKit/KeyText.hpp"

#include <cmath>

namespace quendra {
namespace {

using namespace BarColors;
using StatusLine = OverlayView::StatusLine;

// A microphone that starts within this long never shows "Starting microphone…".
constexpr double kMicStartGrace = 0.3;
// Counted from micReadyAt, or from shownAt while that is empty.
constexpr double kMicNoteSeconds = 3;
// Hands-free where no key is heard: the README's bindings run the stop or the toggle link.
constexpr std::string_view kLinkFinishHint = "Finish with your shortcut (quendra://stop or quendra://toggle)";

// The first three give an empty text; whether a hint shows at all is decided by showHint, not
// here.
std::string qualityHint(MicQuality quality) {
    switch (quality) {
        case MicQuality::waiting:
        case MicQuality::good:
        case MicQuality::fair: return "";
        case MicQuality::quiet: return "Mic is faint · move closer";
        case MicQuality::noisy: return "Room is noisy";
        case MicQuality::tooLoud: return "Too loud · move back";
        case MicQuality::noSignal: return "No sound from mic";
    }
    return "";
}

std::string stageText(Overlay::Stage stage) {
    switch (stage) {
        case Overlay::Stage::loadingModel: return "Loading model…";
        case Overlay::Stage::transcribing: return "Transcribing…";
        case Overlay::Stage::formatting: return "Formatting…";
        case Overlay::Stage::rewriting: return "Rewriting…";
    }
    return "";
}

// The accent recolours a notice and nothing else; the other kinds have fixed colours.
StatusLine doneStatusLine(const Overlay::Outcome& outcome, const std::optional<BarColor>& accent) {
    using Kind = Overlay::Outcome::Kind;
    switch (outcome.kind) {
        case Kind::failed: return {outcome.message, orange, orange.withAlpha(0.6)};
        case Kind::notice:
            if (accent) return {outcome.message, *accent, accent->withAlpha(0.55)};
            return {outcome.message, white.withAlpha(0.9), blue.withAlpha(0.6)};
        case Kind::pasted: return {"✓ Pasted", green, green.withAlpha(0.6)};
        case Kind::rewritten: return {"✓ Rewritten", green, green.withAlpha(0.6)};
        case Kind::copied: {
            // A copied outcome may name its own keys; an empty message falls back to the
            // platform's paste keys.
            const std::string keys = outcome.message.empty() ? std::string(appkit::KeyText::paste) : outcome.message;
            return {"Copied — press " + keys, yellow, yellow.withAlpha(0.6)};
        }
        case Kind::nothingHeard: return {"Didn't catch that", orange, orange.withAlpha(0.6)};
    }
    return {};
}

}  // namespace

// Both times start at construction, so the start message's grace already runs in a view that was
// never reset.
OverlayView::OverlayView(const foundation::Clock& clock)
    : processingSince(clock.now()), shownAt(clock.now()), clock_(clock) {}

double OverlayView::secondsSince(Date date) const {
    return std::chrono::duration<double>(clock_.now() - date).count();
}

// The microphone getting ready restarts the three seconds: a note first seen 2 s earlier then gets
// 3 more.
bool OverlayView::showsMicNote() const {
    return micNote && secondsSince(micReadyAt.value_or(shownAt)) < kMicNoteSeconds;
}

StatusLine OverlayView::recordingStatusLine(bool handsFree) const {
    if (gettingReady) return StatusLine{"Getting ready…", yellow, yellow.withAlpha(0.55)};
    // Stands before the note, so a slow microphone hides the note until it is ready.
    if (!micReady && secondsSince(shownAt) > kMicStartGrace)
        return StatusLine{bluetoothMic ? "Activating Bluetooth microphone…" : "Starting microphone…", yellow,
                          yellow.withAlpha(0.55)};
    if (micReady && micQuality && micQuality->showHint)
        return StatusLine{qualityHint(micQuality->quality), orange, orange.withAlpha(0.6)};
    if (showsMicNote()) return StatusLine{*micNote, note, red.withAlpha(0.55)};
    if (handsFree) {
        // The empty hotkey is tested first, or the hint would read "Tap  to finish". With a
        // desktop key Esc is not offered.
        std::string hint = hotkey.empty() ? std::string(kLinkFinishHint)
                           : desktopKey   ? "Tap " + hotkey + " to finish"
                                          : "Tap " + hotkey + " to finish · Esc cancels";
        return StatusLine{std::move(hint), hasSelection ? purple : white.withAlpha(0.55), red.withAlpha(0.55)};
    }
    // The desktop's shortcut ends a held recording at its release, which it alone reports.
    if (desktopKey && !hotkey.empty())
        return StatusLine{"Let go of " + hotkey + " to finish", hasSelection ? purple : white.withAlpha(0.55),
                          red.withAlpha(0.55)};
    if (hasSelection) return StatusLine{"Edit selection", purple, red.withAlpha(0.55)};
    return StatusLine{"Listening", white.withAlpha(0.55), red.withAlpha(0.55)};
}

OverlayView::StatusLine OverlayView::statusLine() const {
    if (const auto* recording = std::get_if<Overlay::Recording>(&phase))
        return recordingStatusLine(recording->handsFree);
    if (const auto* processing = std::get_if<Overlay::Processing>(&phase)) {
        std::string text = stageText(processing->stage);
        // Cut, not rounded: 12.7 s shows 12s, and under one second no number appears.
        auto seconds = static_cast<long long>(std::trunc(secondsSince(processingSince)));
        if (seconds >= 1) text += " " + std::to_string(seconds) + "s";
        // Swings between 0.45 and 0.8; at frame 0 the sine is 0 and the alpha is 0.5 * 0.35 + 0.45
        // = 0.625.
        double pulse = (std::sin(frame_ * 0.15) * 0.5 + 0.5) * 0.35 + 0.45;
        return {text, white.withAlpha(0.9), blue.withAlpha(pulse)};
    }
    // The last phase left: std::get throws if a new one is added without a branch above.
    return doneStatusLine(std::get<Overlay::Done>(phase).outcome, accent);
}

}  // namespace quendra
