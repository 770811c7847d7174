/*
 * Converts between espeak-ng's numbers and names and those of the speech interface, and picks
 * voices from a plain list. None of it calls espeak-ng or keeps state, so it can be tested with
 * made-up voices. Language names are compared in lower case. voiceFor looks for an exact main
 * language first and then falls back on readingOrder, which puts each language's default voice
 * ahead of its others.
 */
#include "Platform/Espeak/EspeakSpeech.hpp"

#include "Platform/Foundation/AsciiText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace espeakdesktop {

int wordsPerMinute(float rate) {
    // espeak-ng speaks 80 to 450 words a minute, 175 by default.
    const double r = std::isfinite(rate) ? std::clamp(double(rate), 0.0, 1.0) : 0.5;
    // Two straight lines that meet at 175: a rate of 0.25 gives 80 + 95 * 0.5 = 127.5, rounded to
    // 128, and 0.75 gives 175 + 275 * 0.5 = 312.5, rounded to 313.
    return int(std::lround(r < 0.5 ? 80 + (175 - 80) * (r / 0.5) : 175 + (450 - 175) * ((r - 0.5) / 0.5)));
}

int espeakPitch(float pitchMultiplier) {
    const double m = std::isfinite(pitchMultiplier) ? pitchMultiplier : 1.0;
    // A multiplier of 1 lands on 50, the middle of the scale, so everything from 2 upwards gives
    // 100.
    return int(std::lround(std::clamp(50 * m, 0.0, 100.0)));
}

std::string languageOfLocale(const std::string& localeName) {
    // The codeset goes first, so that "C.UTF-8" is recognized as "C" below.
    std::string language = localeName.substr(0, localeName.find_first_of(".@"));
    if (language == "C" || language == "POSIX") return {};
    for (char& c : language) c = c == '_' ? '-' : (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    return language;
}

std::string languageTag(const std::string& espeakLanguage) {
    std::string tag;
    size_t part = 0;
    bool extension = false;  // after a one-letter part (as "x-") nothing is a region or script
    // With <= an empty name still makes one pass, with an empty piece; the loop ends once `at` is
    // one past the size.
    for (size_t at = 0; at <= espeakLanguage.size(); ++part) {
        size_t end = std::min(espeakLanguage.find('-', at), espeakLanguage.size());
        std::string piece = foundation::asciiLowercased(espeakLanguage.substr(at, end - at));
        // Once set it stays set, so in "en-gb-x-rp" the "gb" becomes "GB" but the "rp" after the
        // "x" stays lower case.
        extension = extension || (part > 0 && piece.size() == 1);
        if (extension) {
        } else if (part > 0 && piece.size() == 2)  // a region
            for (char& c : piece) c = foundation::isAsciiLower(c) ? char(c - 'a' + 'A') : c;
        else if (part > 0 && piece.size() == 4)  // a script
            piece[0] = foundation::isAsciiLower(piece[0]) ? char(piece[0] - 'a' + 'A') : piece[0];
        tag += (part > 0 ? "-" : "") + piece;
        at = end + 1;
    }
    return tag;
}

avfoundation::SpokenWord byteRange(const std::string& text, int position, int length) {
    // Code point k (from 1) starts at the k-th byte that is no continuation byte.
    auto byteOf = [&](int codePoint) {
        int seen = 0;
        for (size_t i = 0; i < text.size(); ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++seen == codePoint) return i;
        // A position past the last code point becomes the end of the text, which clips ranges that
        // are too long.
        return text.size();
    };
    const size_t begin = byteOf(std::max(1, position));
    const size_t end = length > 0 ? byteOf(std::max(1, position) + length) : begin;
    return {begin, std::max(begin, end) - begin};
}

namespace {

std::string bareLanguage(const std::string& language) { return language.substr(0, language.find('-')); }

// The voice's priority for `language`; none when it does not name it.
std::optional<int> priorityFor(const ListedVoice& voice, const std::string& language) {
    std::optional<int> best;
    for (const auto& [priority, name] : voice.languages)
        if (foundation::asciiLowercased(name) == language && (!best || priority < *best)) best = priority;
    return best;
}

std::string mainLanguage(const ListedVoice& voice) {
    return voice.languages.empty() ? std::string() : foundation::asciiLowercased(voice.languages.front().second);
}

}  // namespace

std::vector<size_t> readingOrder(const std::vector<ListedVoice>& voices) {
    struct Key {
        size_t group;     // where the language's first voice is listed
        int defaultRank;  // the voice's priority for the bare language, unlisted ones last
    };
    std::vector<Key> keys;
    std::vector<std::string> groups;
    for (const auto& voice : voices) {
        const std::string bare = bareLanguage(mainLanguage(voice));
        const size_t group = size_t(std::find(groups.begin(), groups.end(), bare) - groups.begin());
        if (group == groups.size()) groups.push_back(bare);
        // A voice that does not list the bare language gets the largest rank and so follows those
        // of its group that do.
        keys.push_back({group, priorityFor(voice, bare).value_or(std::numeric_limits<int>::max())});
    }
    std::vector<size_t> order(voices.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stable, so that voices of equal rank keep espeak-ng's order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::pair(keys[a].group, keys[a].defaultRank) < std::pair(keys[b].group, keys[b].defaultRank);
    });
    return order;
}

std::optional<size_t> voiceFor(const std::vector<ListedVoice>& voices, const std::string& language) {
    const std::string wanted = foundation::asciiLowercased(language);
    for (size_t i = 0; i < voices.size(); ++i)
        if (mainLanguage(voices[i]) == wanted) return i;
    const auto order = readingOrder(voices);
    const std::string bare = bareLanguage(wanted);
    // "en-in" without a voice of its own is looked up as "en" here and gets the first voice in
    // reading order that lists "en" or whose main language begins with it.
    for (size_t i : order)
        if (priorityFor(voices[i], bare) || bareLanguage(mainLanguage(voices[i])) == bare) return i;
    return std::nullopt;
}

}  // namespace espeakdesktop
