/*
 * Groups timed words into paragraphs or subtitle cues and writes them out as text. Both groupings
 * walk the words once, in the order given, keep pointers to the current run and close it when the
 * next word may not join it, so the words must already be in time order. A closed run is joined,
 * corrected and freed of line breaks, and a cue is then wrapped to at most two lines. Rendering
 * groups afresh on each call and stores nothing, so changed words or a changed correction show in
 * the next call.
 */
#include "Sources/Quendra/Transcription/Transcript.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace quendra {

namespace {

// Paragraphs break after a sentence end followed by this long a pause, or once this long.
constexpr double paragraphPause = 1.5;
// Not a hard cap: the count matters only after a word that ends a sentence, so a run without such
// a word grows past 120 until the speaker changes.
constexpr size_t paragraphWords = 120;
// Cue limits: subtitle lines a viewer can read in the time a cue is shown.
constexpr size_t cueCharacters = 84;
// Compared with the text including the next word: a sentence end closes a cue only if adding that
// word would pass 30 characters, which keeps short sentences together.
constexpr size_t cueSentenceCharacters = 30;
constexpr double cueSpan = 6.0;
constexpr double cuePause = 0.8;
// Stretches only the end of a cue, which may then overlap the start of the next one.
constexpr double cueMinimumLength = 0.7;
constexpr size_t cueLineWidth = 42;

// Looks at the last byte alone, so a sentence end followed by a closing quote or bracket does not
// count.
bool endsSentence(const std::string& text) {
    if (text.empty()) return false;
    const char last = text.back();
    return last == '.' || last == '?' || last == '!';
}

std::string joined(const std::vector<const Transcript::Word*>& words) {
    std::string text;
    for (const auto* word : words) {
        if (!text.empty()) text += ' ';
        text += word->text;
    }
    return text;
}

std::string joinedWords(const std::vector<std::string>& words, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; ++i) {
        if (i > from) text += ' ';
        text += words[i];
    }
    return text;
}

// Times are shown from 0 to 99:59:59.999; NaN shows as 0. Keeps every stamp well formed (no
// sign, two-digit hours in subtitles) and the integer conversions defined.
constexpr double latestTime = 359999.999;

// NaN is tested first because it compares false with both bounds and would pass through the clamp
// into the integer conversions.
double shownTime(double seconds) {
    if (std::isnan(seconds)) return 0;
    return std::clamp(seconds, 0.0, latestTime);
}

// Line breaks (CR, LF, CR LF, VT, FF, NEL, LS, PS) as one blank each: a break inside a word or a
// name would otherwise end a subtitle cue, start a new one or open a Markdown block.
std::string oneLine(const std::string& text) {
    // 0xC2 and 0xE2 are the UTF-8 lead bytes of NEL and of LS and PS. Other characters share them,
    // so a hit only means the slower scan must look closer.
    if (text.find_first_of("\r\n\v\f\xC2\xE2") == std::string::npos) return text;
    std::string line;
    line.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n' || c == '\v' || c == '\f') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            line += ' ';
        } else if (text.compare(i, 2, "\xC2\x85") == 0) {
            line += ' ';
            // Steps over the second byte of NEL; the loop's own increment takes the first.
            i += 1;
        } else if (text.compare(i, 3, "\xE2\x80\xA8") == 0 || text.compare(i, 3, "\xE2\x80\xA9") == 0) {
            line += ' ';
            i += 2;
        } else {
            line += c;
        }
    }
    return line;
}

// The arguments must match the conversions in the format, hence the long long casts in callers.
// The longest stamp, "99:59:59.999", fits the buffer easily.
std::string formatted(const char* format, auto... values) {
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Cue text as WebVTT must carry it: "&" and "<" open escapes and tags, and every ">" is escaped
// too, so no "-->" (the timing line's arrow) is left in a cue.
std::string vttEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

}  // namespace

// The correction sees the whole joined text, so it can match across words. Line breaks are removed
// after it, which also catches those it adds. An empty function leaves the text as it is.
std::string Transcript::fixed(const std::vector<const Word*>& words) const {
    const std::string text = joined(words);
    return oneLine(fixText ? fixText(text) : text);
}

// The transcript's speaker count decides, not the numbers on the words: with a count of 0 or 1
// even a numbered word gets no label.
std::optional<std::string> Transcript::label(const std::optional<int>& speaker) const {
    if (speakerCount < 2 || !speaker) return std::nullopt;
    return "Speaker " + std::to_string(*speaker);
}

std::vector<Transcript::Paragraph> Transcript::paragraphs() const {
    std::vector<Paragraph> result;
    std::vector<const Word*> current;
    auto close = [&] {
        if (current.empty()) return;
        // The first word's speaker stands for the whole run, since a change of speaker has closed
        // any earlier run.
        result.push_back({current.front()->speaker, current.front()->start, current.back()->end, fixed(current)});
        current.clear();
    };
    for (const auto& word : words) {
        if (!current.empty()) {
            const Word& last = *current.back();
            const bool sentenceBreak =
                endsSentence(last.text) && (word.start - last.end >= paragraphPause || current.size() >= paragraphWords);
            // A missing speaker differs from a numbered one, so going from unlabelled to labelled
            // words also breaks.
            if (word.speaker != last.speaker || sentenceBreak) close();
        }
        current.push_back(&word);
    }
    // The last run has no following word to close it; with no words at all this does nothing.
    close();
    return result;
}

// Each limit is tested with the next word included, before it joins. The first word of a cue is
// not tested, so a single overlong word still gets a cue of its own.
std::vector<Transcript::Cue> Transcript::cues() const {
    std::vector<Cue> result;
    std::vector<const Word*> current;
    std::string currentText;  // before fixText: the limits count what was recognized
    auto close = [&] {
        if (current.empty()) return;
        const double start = current.front()->start;
        // A word from 10.0 to 10.2 s gives a cue ending at 10.7. Wrapping must come after the line
        // breaks are removed, or its own line feed would become a blank.
        result.push_back({start, std::max(current.back()->end, start + cueMinimumLength), current.front()->speaker,
                          wrapLines(fixed(current), cueLineWidth)});
        current.clear();
        currentText.clear();
    };
    for (const auto& word : words) {
        std::string candidate = currentText.empty() ? word.text : currentText + " " + word.text;
        if (!current.empty()) {
            const Word& last = *current.back();
            const size_t characters = unicode::characterCount(candidate);
            const bool breakHere = word.speaker != last.speaker || characters > cueCharacters ||
                                   word.end - current.front()->start > cueSpan || word.start - last.end > cuePause ||
                                   (characters > cueSentenceCharacters && endsSentence(last.text));
            if (breakHere) {
                close();
                // The word that caused the break opens the new cue, so the measured text restarts
                // with it alone.
                candidate = word.text;
            }
        }
        current.push_back(&word);
        currentText = std::move(candidate);
    }
    close();
    return result;
}

// The width decides only whether to split; the split then seeks the most even halves and does not
// check them against it. Text that fits is returned untouched, while split text loses repeated
// blanks.
std::string Transcript::wrapLines(const std::string& text, size_t width) {
    if (unicode::characterCount(text) <= width) return text;
    std::vector<std::string> pieces;
    size_t position = 0;
    while (position < text.size()) {
        const size_t next = text.find(' ', position);
        const size_t end = next == std::string::npos ? text.size() : next;
        if (end > position) pieces.push_back(text.substr(position, end - position));
        position = end + 1;
    }
    // A single word has no blank to break at and stays whole, even when wider than the width.
    if (pieces.size() < 2) return text;
    size_t best = 1;
    size_t bestDifference = SIZE_MAX;
    for (size_t k = 1; k < pieces.size(); ++k) {
        const auto first = unicode::characterCount(joinedWords(pieces, 0, k));
        const auto second = unicode::characterCount(joinedWords(pieces, k, pieces.size()));
        const size_t difference = first > second ? first - second : second - first;
        // Strictly less keeps the earliest of equal splits: halves of 20 and 23 characters win
        // over a later 23 and 20, leaving the longer line below.
        if (difference < bestDifference) {
            bestDifference = difference;
            best = k;
        }
    }
    return joinedWords(pieces, 0, best) + "\n" + joinedWords(pieces, best, pieces.size());
}

std::string Transcript::clock(double seconds) {
    const auto s = int64_t(std::floor(shownTime(seconds)));
    if (s < 3600) return formatted("%02lld:%02lld", (long long)(s % 3600 / 60), (long long)(s % 60));
    return formatted("%lld:%02lld:%02lld", (long long)(s / 3600), (long long)(s % 3600 / 60), (long long)(s % 60));
}

std::string Transcript::subtitleTime(double seconds, bool srt) {
    // Rounding the total before splitting it lets a carry reach the larger units: 59.9996 s
    // becomes 60000 ms and shows as 00:01:00,000, not as 60 seconds.
    const long long m = std::llround(shownTime(seconds) * 1000);  // halves away from zero
    return formatted("%02lld:%02lld:%02lld%s%03lld", m / 3600000, m % 3600000 / 60000, m % 60000 / 1000,
                     srt ? "," : ".", m % 1000);
}

std::string Transcript::render(Format format) const {
    std::string out;
    switch (format) {
    case Format::text:
    case Format::timestamped: {
        for (const auto& paragraph : paragraphs()) {
            if (!out.empty()) out += "\n\n";
            if (format == Format::timestamped) out += "[" + clock(paragraph.start) + "] ";
            if (auto name = label(paragraph.speaker)) out += *name + ": ";
            out += paragraph.text;
        }
        // With no words the result is a single line feed, not an empty string.
        return out + "\n";
    }
    case Format::markdown: {
        out = "# " + oneLine(source.stem().string()) + "\n\n";
        for (const auto& paragraph : paragraphs()) {
            if (auto name = label(paragraph.speaker)) out += "**" + *name + "** \u00B7 ";
            out += "`" + clock(paragraph.start) + "`\n\n" + paragraph.text + "\n\n";
        }
        return out;
    }
    case Format::srt: {
        size_t number = 0;
        for (const auto& cue : cues()) {
            // The blank line that separates cues goes before each one but the first, so the output
            // ends with a single line feed.
            if (number > 0) out += "\n";
            out += std::to_string(++number) + "\n" + subtitleTime(cue.start, true) + " --> " +
                   subtitleTime(cue.end, true) + "\n" + cue.lines + "\n";
        }
        return out;
    }
    case Format::vtt: {
        out = "WEBVTT\n\n";
        bool first = true;
        for (const auto& cue : cues()) {
            if (!first) out += "\n";
            first = false;
            out += subtitleTime(cue.start, false) + " --> " + subtitleTime(cue.end, false) + "\n";
            if (auto name = label(cue.speaker)) out += "<v " + vttEscaped(*name) + ">";
            // Escaping comes last, so the cue limits and the wrapping count the characters a
            // viewer sees, not the longer escapes.
            out += vttEscaped(cue.lines) + "\n";
        }
        return out;
    }
    }
    return out;
}

}  // namespace quendra
