#pragma once
// The five transcript formats, in their declared order (the export menu's order), with the file
// extension and title of each.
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

// Exact, case-sensitive: "srt" names a format, "SRT" and "txt" do not.
inline std::optional<TranscriptFormat> transcriptFormatFromRawValue(std::string_view text) {
    for (auto format : allTranscriptFormats)
        if (rawValue(format) == text) return format;
    return std::nullopt;
}

// Both text formats save as ".txt".
inline std::string_view fileExtension(TranscriptFormat format) {
    switch (format) {
    case TranscriptFormat::text:
    case TranscriptFormat::timestamped: return "txt";
    case TranscriptFormat::markdown: return "md";
    case TranscriptFormat::srt: return "srt";
    case TranscriptFormat::vtt: return "vtt";
    }
    return {};
}

inline std::string_view title(TranscriptFormat format) {
    switch (format) {
    case TranscriptFormat::text: return "Plain Text";
    case TranscriptFormat::timestamped: return "Text with Timestamps";
    case TranscriptFormat::markdown: return "Markdown";
    case TranscriptFormat::srt: return "Subtitles (SRT)";
    case TranscriptFormat::vtt: return "Subtitles (WebVTT)";
    }
    return {};
}

// The format names joined by `separator`, in declared order ("text|timestamped|...").
inline std::string transcriptFormatNames(std::string_view separator) {
    std::string names;
    for (auto format : allTranscriptFormats) {
        if (!names.empty()) names += separator;
        names += rawValue(format);
    }
    return names;
}

}  // namespace quendra
