#include "Sources/Quendra/Transcription/ModelDownloadText.hpp"

#include "Platform/Foundation/ByteCountFormatter.hpp"

namespace quendra {

std::string modelDownloadText(const ModelDownload& download) {
    switch (download.stage) {
    case ModelDownload::Stage::making: return "Setting up the speech model from the download\u2026";
    case ModelDownload::Stage::loading: return "Loading the speech model\u2026";
    case ModelDownload::Stage::downloading: break;
    }
    using foundation::formatByteCountDecimal;
    std::string text = "Downloading the speech model (" + formatByteCountDecimal(std::uint64_t(download.completedBytes)) +
                       " of " + formatByteCountDecimal(std::uint64_t(download.totalBytes));
    if (download.bytesPerSecond) text += ", " + formatByteCountDecimal(std::uint64_t(*download.bytesPerSecond)) + "/s";
    return text + ")\u2026";
}

}  // namespace quendra
