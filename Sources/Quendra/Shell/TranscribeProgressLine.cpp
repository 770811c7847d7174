/*
 * Turns reports of a file transcription and its model download into one terminal line. Each report
 * updates the shared state under the mutex and then, except for the audio length, goes through the
 * redraw step, which composes the text, cuts it to the width and hands it to the sink. A running
 * download takes precedence over the recognition stage. The sink is called with the mutex held, so
 * it must not call back into the same object.
 */
#include "Sources/Quendra/Shell/TranscribeProgressLine.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Transcription/ModelDownloadText.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace quendra {

std::string realTimeSpeedText(double audioSeconds, double seconds) {
    // Without elapsed time the speed counts as 0, which avoids a division by zero.
    const double speed = seconds > 0 ? audioSeconds / seconds : 0;
    const int decimals = speed >= 10 ? 0 : speed >= 0.1 ? 1 : 2;
    return foundation::fixedDecimal(speed, decimals) + "x real time";
}

namespace {

using FileTranscription::Stage;
using velomir::DownloadPhase;

constexpr double kRedrawInterval = 0.1;    // seconds between redraws of the same kind of text
constexpr double kRateWarmUp = 0.5;        // seconds of transfer before a rate is shown
constexpr const char* kEraseToEnd = "\033[K";

// Listing, or fetching files; a report of nothing to fetch (all on disk) or of compiling is none.
bool isTransfer(const velomir::DownloadProgress& progress) {
    return progress.phase.kind() == DownloadPhase::Kind::listing ||
           (progress.phase.kind() == DownloadPhase::Kind::downloading && progress.phase.totalFiles() > 0);
}

std::string percent(double fraction) {
    // Rounded down, so 0.999 reads 99% and 100% appears only at a fraction of 1 or more.
    return std::to_string(int(std::floor(std::clamp(fraction, 0.0, 1.0) * 100))) + "%";
}

// `text` cut to `columns` - 1 characters (UTF-8 sequences kept whole), so it never reaches the
// last column, where some terminals wrap.
std::string fitted(const std::string& text, int columns) {
    // An unknown width (0) leaves the text whole.
    if (columns < 2) return text;
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        // UTF-8 continuation bytes have the form 10xxxxxx; only the byte that starts a character
        // is counted.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        // Cuts before the character that would fill the last column: with 18 columns, 17
        // characters remain.
        if (++characters == size_t(columns)) return text.substr(0, at);
    }
    return text;
}

}  // namespace

// The clock is kept by reference and must outlive this object.
TranscribeProgressLine::TranscribeProgressLine(Sink sink, int columns, const foundation::Clock& clock)
    : sink_(std::move(sink)), columns_(columns), clock_(clock) {}

// The mutex member makes the class immovable, so both returns have to construct the result
// directly rather than return a named local.
TranscribeProgressLine TranscribeProgressLine::onStandardError() {
    if (!::isatty(STDERR_FILENO)) return TranscribeProgressLine(Sink());
    winsize size{};
    const int columns = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    return TranscribeProgressLine([](std::string_view bytes) { foundation::writeAll(STDERR_FILENO, bytes); },
                                  columns);
}

void TranscribeProgressLine::stage(Stage stage, double fraction) {
    std::lock_guard guard(mutex_);
    const bool changed = !reported_ || stage != stage_;
    // Only entry into the stage sets the start; later reports keep it, so the speed is an average
    // over the whole stage.
    if (changed && stage == Stage::transcribing) transcribingSince_ = clock_.monotonicSeconds();
    // A preparing report leaves a running download on the line; any other stage ends it.
    if (stage != Stage::preparing) download_.reset();
    stage_ = stage;
    fraction_ = fraction;
    reported_ = true;
    redraw(changed);
}

// Draws nothing itself; the length takes effect when the text is next composed.
void TranscribeProgressLine::audioRead(double seconds) {
    std::lock_guard guard(mutex_);
    audioSeconds_ = seconds;
}

void TranscribeProgressLine::download(const std::string& modelName, const velomir::DownloadProgress& progress) {
    std::lock_guard guard(mutex_);
    if (!isTransfer(progress)) {
        // Read before the reset, so that falling back from the download to the stage text skips
        // the redraw interval.
        const bool wasTransfer = download_.has_value();
        download_.reset();
        redraw(wasTransfer);
        return;
    }
    const bool changed = !download_ || download_->phase.kind() != progress.phase.kind();
    // The rate counts from the first report of a transfer; a new model or a restarted download
    // (a second source) starts it again.
    if (progress.phase.kind() == DownloadPhase::Kind::downloading &&
        (changed || rate_.modelName != modelName || progress.completedBytes < rate_.startBytes))
        rate_ = {modelName, progress.completedBytes, clock_.monotonicSeconds()};
    // Also set while listing, when the rate is not restarted, because the text takes the model's
    // name from here.
    rate_.modelName = modelName;
    download_ = progress;
    reported_ = true;
    redraw(changed);
}

void TranscribeProgressLine::finish() {
    std::lock_guard guard(mutex_);
    if (finished_) return;
    finished_ = true;
    // An empty shown line means there is nothing to erase, as after the done stage.
    if (!shown_.empty() && sink_) sink_(std::string("\r") + kEraseToEnd);
    shown_.clear();
}

std::string TranscribeProgressLine::text() const {
    std::lock_guard guard(mutex_);
    return textLocked();
}

// The caller must hold the mutex, which is not recursive.
std::string TranscribeProgressLine::textLocked() const {
    if (!reported_) return {};
    const double now = clock_.monotonicSeconds();
    if (download_) {
        std::string line = "Downloading the " + rate_.modelName;
        if (download_->phase.kind() == DownloadPhase::Kind::listing) return line + "\u2026";
        if (download_->totalBytes <= 0)
            return line + ": " + std::to_string(download_->phase.completedFiles()) + " of " +
                   std::to_string(download_->phase.totalFiles()) + " files";
        line += ": " + modelBytesOfTotalText(download_->completedBytes, download_->totalBytes);
        const double seconds = now - rate_.startSeconds;
        // Bytes present at the first report are left out: from 100 MB to 300 MB in 2 seconds gives
        // 100 MB/s.
        const int64_t arrived = download_->completedBytes - rate_.startBytes;
        if (seconds >= kRateWarmUp && arrived > 0)
            line += ", " + modelDownloadRateText(double(arrived) / seconds);
        return line;
    }
    std::string line(FileTranscription::label(stage_));
    switch (stage_) {
    case Stage::reading:
    case Stage::speakers: return line + " " + percent(fraction_);
    case Stage::transcribing: {
        line += " " + percent(fraction_);
        const double seconds = now - transcribingSince_;
        // Half of 600 seconds of audio done in 10 seconds gives 300 / 10, or 30x. No speed is
        // shown until the audio length is known.
        if (fraction_ > 0 && seconds > 0 && audioSeconds_ > 0)
            line += " (" + realTimeSpeedText(audioSeconds_ * std::min(fraction_, 1.0), seconds) + ")";
        return line;
    }
    case Stage::preparing: return line;
    case Stage::done: return {};
    }
    return line;
}

void TranscribeProgressLine::redraw(bool changedKind) {
    if (!sink_ || finished_) return;
    const double now = clock_.monotonicSeconds();
    // A negative time means nothing has been drawn yet. Text skipped here is not queued; a later
    // report draws the state of its own moment.
    if (!changedKind && shownAt_ >= 0 && now - shownAt_ < kRedrawInterval) return;
    const std::string line = fitted(textLocked(), columns_);
    if (line == shown_) return;
    // Erasing to the end removes what a longer previous line would leave behind.
    sink_("\r" + line + kEraseToEnd);
    shown_ = line;
    shownAt_ = now;
}

}  // namespace quendra
