#pragma once
// A finished file transcription: the timed words with their speaker numbers, grouped into
// paragraphs for reading and into cues for subtitles, and rendered in the five formats. Every
// byte of each format is fixed: subtitle players and other tools read the files. Paragraph and
// cue texts and the Markdown heading are single lines: line breaks inside a word, the fixed
// text or the recording's name become blanks.
#include "Sources/Quendra/Transcription/TranscriptFormat.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quendra {

struct Transcript {
    using Format = TranscriptFormat;

    struct Word {
        std::string text;  // as recognized, without surrounding spaces
        double start = 0;
        double end = 0;
        std::optional<int> speaker;  // 1-based
        bool operator==(const Word&) const = default;
    };

    struct Paragraph {
        std::optional<int> speaker;
        double start = 0;
        double end = 0;
        std::string text;
        bool operator==(const Paragraph&) const = default;
    };

    struct Cue {
        double start = 0;
        double end = 0;
        std::optional<int> speaker;
        std::string lines;  // one line, or two joined by a line feed
        bool operator==(const Cue&) const = default;
    };

    std::filesystem::path source;
    double duration = 0;
    double processingTime = 0;
    std::vector<Word> words;
    int speakerCount = 0;  // 0 when speakers were not labelled
    // Applied to every paragraph and cue text before it is shown (the user's dictionary).
    std::function<std::string(const std::string&)> fixText = [](const std::string& text) { return text; };

    std::vector<Paragraph> paragraphs() const;
    std::vector<Cue> cues() const;
    std::string render(Format format) const;

    // One line, or two balanced lines, of at most about `width` characters each.
    static std::string wrapLines(const std::string& text, size_t width);
    // "mm:ss" under an hour, "h:mm:ss" from one hour; whole seconds, rounded down.
    static std::string clock(double seconds);
    // "hh:mm:ss,mmm" (SRT) or "hh:mm:ss.mmm" (WebVTT), to the nearest millisecond.
    // Both show times from 0 to 99:59:59.999: others are clamped, NaN shows as 0.
    static std::string subtitleTime(double seconds, bool srt);

private:
    std::string fixed(const std::vector<const Word*>& words) const;
    std::optional<std::string> label(const std::optional<int>& speaker) const;
};

}  // namespace quendra
