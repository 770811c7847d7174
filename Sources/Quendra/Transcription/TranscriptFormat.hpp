#pragma once
// The five transcript formats, in their declared order.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quendra {

enum class TranscriptFormat { text, timestamped, markdown, srt, vtt };

inline constexpr std::array<TranscriptFormat, 5> allTranscriptFormats = {
    TranscriptFormat::text, TranscriptFormat::timestamped, TranscriptFormat::markdown,
    TranscriptFormat::srt, TranscriptFormat::vtt};

inline std::string_view rawValue(TranscriptFormat format) {
    switch (format) {
    case TranscriptFormat::text: return "text";
    case TranscriptFormat::timestamped: return "timestamped";
    case TranscriptFormat::markdown: return "markdown";
    case TranscriptFormat::srt: return "srt";
    case TranscriptFormat::vtt: return "vtt";
    }
    return {};
}

inline std::optional<TranscriptFormat> transcriptFormatFromRawValue(std::string_view text) {
    for (auto format : allTranscriptFormats)
        if (rawValue(format) == text) return format;
    return std::nullopt;
}

}  // namespace quendra
