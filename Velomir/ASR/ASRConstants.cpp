/*
 * Works out sample and frame counts and finds the punctuation ids of a vocabulary. Metadata that
 * is absent or unusable counts as no silence rather than an error.
 */
#include "Velomir/ASR/ASRConstants.hpp"

#include <charconv>
#include <cmath>

namespace velomir::ASRConstants {

const std::set<std::string>& punctuationMarks() {
    static const std::set<std::string> marks = {".", "?", "!", "\u3002", "\uFF1F", "\uFF01"};
    return marks;
}

int encoderFrameCount(int samples) {
    return static_cast<int>(std::ceil(static_cast<double>(samples) / samplesPerEncoderFrame));
}

int minimumSampleCount(int rate) { return static_cast<int>(static_cast<double>(rate) * 0.3); }

std::int64_t leadingSilenceSamples(const std::map<std::string, std::string>& metadata) {
    const auto entry = metadata.find(std::string(leadingSilenceMetadataKey));
    if (entry == metadata.end()) return 0;
    double seconds = 0;
    const auto [end, error] = std::from_chars(entry->second.data(), entry->second.data() + entry->second.size(), seconds);
    // Parsing must use up the whole entry, so "0.5s" gives 0. The range test is negated so that a
    // NaN, which fails both comparisons, is refused too.
    if (error != std::errc() || end != entry->second.data() + entry->second.size() || !(seconds >= 0 && seconds <= 1))
        return 0;
    return std::llround(seconds * sampleRate);
}

std::set<std::int64_t> punctuationTokenIds(const TokenVocabulary& vocabulary) {
    std::set<std::int64_t> ids;
    for (const auto& [id, piece] : vocabulary) {
        std::string_view rest = piece;
        if (rest.starts_with(wordBoundaryMarker)) rest.remove_prefix(wordBoundaryMarker.size());
        else if (rest.starts_with(' ')) rest.remove_prefix(1);
        if (punctuationMarks().contains(std::string(rest))) ids.insert(id);
    }
    return ids;
}

}  // namespace velomir::ASRConstants
