/*
 * Puts a model download into words, building the full sentence from the same byte and rate texts
 * that other callers can use alone.
 */
#include "Sources/Quendra/Transcription/ModelDownloadText.hpp"

#include "Platform/Foundation/ByteCountFormatter.hpp"

#include <algorithm>

namespace quendra {

// Negative counts become 0 before the cast; otherwise -1 would turn into 18446744073709551615
// bytes.
std::string modelBytesText(std::int64_t bytes) {
    return foundation::formatByteCountDecimal(std::uint64_t(std::max<std::int64_t>(bytes, 0)));
}

std::string modelBytesOfTotalText(std::int64_t completed, std::int64_t total) {
    return modelBytesText(completed) + " of " + modelBytesText(total);
}

std::string modelDownloadRateText(double bytesPerSecond) {
    return modelBytesText(std::int64_t(std::max(bytesPerSecond, 0.0))) + "/s";
}

std::string modelDownloadText(const ModelDownload& download) {
    switch (download.stage) {
    case ModelDownload::Stage::making: return "Setting up the speech model from the download\u2026";
    case ModelDownload::Stage::loading: return "Loading the speech model\u2026";
    // Only this stage has figures to show, so it leaves the switch and the text is built below.
    case ModelDownload::Stage::downloading: break;
    }
    std::string text = "Downloading the speech model (" +
                       modelBytesOfTotalText(download.completedBytes, download.totalBytes);
    // Without a known rate the comma goes too, leaving just the two sizes in the brackets.
    if (download.bytesPerSecond) text += ", " + modelDownloadRateText(*download.bytesPerSecond);
    return text + ")\u2026";
}

}  // namespace quendra
