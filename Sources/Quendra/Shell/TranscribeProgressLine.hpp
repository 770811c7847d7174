#pragma once
// The one line a file transcription keeps up to date on a terminal: the model download (the
// model, bytes of the total, the rate, in the figures the tray shows: GB as 10^9) and then the recognition (percent of the audio, speed
// against real time), rewritten in place and erased when the work ends. It only shows what the
// transcription and the speech package report; nothing is estimated here.
//
// Any thread may report. The line is redrawn at most ten times a second, and at once when it
// starts showing something else.
#include "Platform/Foundation/Clock.hpp"
#include "Sources/Quendra/Transcription/FileTranscription.hpp"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quendra {

// "50x real time", "4.2x real time", "0.2x real time", "0.04x real time": `audioSeconds` of audio
// done in `seconds`, whole from 10x, with one decimal from 0.1x and two below, so that a slow
// run never reads "0x".
std::string realTimeSpeedText(double audioSeconds, double seconds);

class TranscribeProgressLine {
public:
    // Where the drawing goes; an empty sink draws nothing.
    using Sink = std::function<void(std::string_view bytes)>;

    // `columns` is the terminal's width (0 when unknown): longer lines are cut to fit, since a
    // wrapped line could not be rewritten in place.
    explicit TranscribeProgressLine(Sink sink, int columns = 0,
                                    const foundation::Clock& clock = foundation::SystemClock::shared());

    // A sink on standard error and its width when it is a terminal; an empty sink otherwise.
    static TranscribeProgressLine onStandardError();

    void stage(FileTranscription::Stage stage, double fraction);
    void audioRead(double seconds);
    void download(const std::string& modelName, const velomir::DownloadProgress& progress);
    // Erases the line; nothing is drawn after it.
    void finish();

    // The text the line shows now (empty before the first report).
    std::string text() const;

private:
    struct DownloadRate {
        std::string modelName;
        int64_t startBytes = 0;
        double startSeconds = 0;
    };
    std::string textLocked() const;
    void redraw(bool changedKind);

    Sink sink_;
    int columns_;
    const foundation::Clock& clock_;
    mutable std::mutex mutex_;
    FileTranscription::Stage stage_ = FileTranscription::Stage::reading;
    double fraction_ = 0;
    bool reported_ = false, finished_ = false;
    double audioSeconds_ = 0;
    double transcribingSince_ = 0;
    std::optional<velomir::DownloadProgress> download_;  // while the speech model downloads
    DownloadRate rate_;
    std::string shown_;
    double shownAt_ = -1;
};

}  // namespace quendra
