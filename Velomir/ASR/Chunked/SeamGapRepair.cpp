/*
 * Finds stretches between a transcript's tokens where the audio is loud enough to be speech yet
 * nothing was recognized, decodes them afresh and adds the words that come back. One method
 * derives a loudness level from the recording, another measures a gap against such a level, and
 * seamRepair does the search, the decoding and the trimming. Tokens must come in ascending
 * timestamp order, as a gap is the distance between neighbours. The tokens passed in are kept; a
 * repair can only add to them.
 */
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/ASR/Chunked/ChunkRecognizer.hpp"
#include "Velomir/ASR/Chunked/ChunkSignal.hpp"
#include "Velomir/ASR/Chunked/ChunkVocabulary.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace velomir {

using chunked::frameSamples;

namespace {

// Counts gaps over all passes, not decodes: a gap may cost two windows, so 32 gaps mean at most 64
// decodes.
constexpr int maximumAttempts = 32;
constexpr int maximumPasses = 3;
constexpr double minimumSpeechSeconds = 0.5;
constexpr int anchorRepeatFrames = 6;
constexpr float silentAudioLevel = 0.008f;

using Tokens = std::vector<ChunkToken>;

// A token that reads as a word (not only punctuation or symbols) anchors a gap; so does one
// whose piece is unknown or empty, since nothing can be said about it.
bool readsAsWord(const TokenVocabulary& vocabulary, const ChunkToken& token) {
    if (vocabulary.empty()) return true;
    const std::string* piece = chunked::pieceOf(vocabulary, token.token);
    return !piece || piece->empty() || ChunkProcessor::hasWordCharacter(*piece);
}

// Whether a recovered token says again what the anchor beside the gap already says.
bool repeats(const TokenVocabulary& vocabulary, const ChunkToken& candidate,
             const ChunkToken& anchor) {
    bool same = candidate.token == anchor.token;
    if (!same && !vocabulary.empty()) {
        const std::string* a = chunked::pieceOf(vocabulary, candidate.token);
        const std::string* b = chunked::pieceOf(vocabulary, anchor.token);
        // Ids alone would miss "the" against "The", which are separate tokens; a piece that is
        // unknown does not match by text.
        same = a && b && unicode::lowercased(*a) == unicode::lowercased(*b);
    }
    return same && std::abs(candidate.timestamp - anchor.timestamp) <= anchorRepeatFrames;
}

// The sum of squares in single precision, as the speech level is defined.
float frameEnergy(const std::vector<float>& frame) {
    float energy = 0;
    for (float sample : frame) energy += sample * sample;
    return energy;
}

std::string secondsText(int frame) {
    return foundation::fixedDecimal(frame * 0.08, 2) + "s";
}

}  // namespace

// Measures the root mean square of the whole frames that are not pure silence; a partial frame at
// the end is left out.
float ChunkProcessor::speechLevelThreshold() const {
    std::vector<float> levels;
    for (int64_t k = 0; frameSamples * (k + 1) <= totalSamples; ++k) {
        const float energy = frameEnergy(readSamples(frameSamples * k, frameSamples));
        if (energy > 0) levels.push_back(std::sqrt(energy / float(frameSamples)));
    }
    if (levels.empty()) return silentAudioLevel;
    std::sort(levels.begin(), levels.end());
    const size_t n = levels.size();
    // Levels 0.001, 0.002, 0.004 and 0.02 give index 3, so 0.3 * 0.02 = 0.006; the bounds below
    // hold the result between 0.0005 and 0.008.
    const float upperQuartile = levels[std::min(n - 1, size_t(std::floor(0.75 * double(n))))];
    return std::min(std::max(0.3f * upperQuartile, 0.0005f), silentAudioLevel);
}

// Loud frames count wherever they lie in the range, adjacent or not; a remainder shorter than a
// frame is ignored.
double ChunkProcessor::speechSeconds(int64_t from, int64_t to, float threshold) const {
    int frames = 0;
    for (int64_t start = from; start + frameSamples <= to; start += frameSamples) {
        const float energy = frameEnergy(readSamples(start, frameSamples));
        if (std::sqrt(energy / float(frameSamples)) > threshold) ++frames;
    }
    return frames * 0.08;
}

std::vector<ChunkToken> ChunkProcessor::seamRepair(
    std::vector<ChunkToken> tokens, ChunkRecognizer& manager, int decoderLayers,
    int windowSamples, const WordBoundaryTokenIds& boundaries, const TokenVocabulary& vocabulary,
    std::optional<Language> language, double minGapSeconds, float speechLevel, bool fromTheStart) const {
    const int minGapFrames = std::max(int(minGapSeconds / 0.08), 2);
    // Whole frames that fit once 160 samples are held back: 240000 gives 187 frames, or 239360
    // samples.
    const int64_t windowLength =
        std::max<int64_t>((windowSamples - 160) / frameSamples * frameSamples, frameSamples);
    const auto inBoundaries = [&](const ChunkToken& token) {
        return boundaries->contains(token.token);
    };

    // The tokens a fresh decode of the window from `start` places strictly inside the gap.
    const auto decodeWindow = [&](int64_t start, int64_t end, int gapStart, int gapEnd) {
        TdtDecoderState state = TdtDecoderState::make(decoderLayers);
        ChunkDecodeRequest request;
        request.samples = readSamples(start, end - start);
        if (int64_t(request.samples.size()) < windowSamples)
            request.samples.resize(size_t(windowSamples), 0.0f);
        request.unpaddedLength = int(end - start);
        request.actualAudioFrames = ASRConstants::encoderFrameCount(int(end - start));
        request.isLastChunk = start + windowLength >= totalSamples;
        request.globalFrameOffset = int(start / frameSamples);
        request.language = language;
        const ChunkDecodeResult decoded = manager.decodeChunk(request, state);
        const TdtHypothesis& h = decoded.hypothesis;
        Tokens candidates;
        const size_t count = h.ySequence.size();
        if (count == 0 || decoded.encoderFrameCount == 0 || h.timestamps.size() != count ||
            h.tokenConfidences.size() != count)
            return candidates;  // nothing usable; not worth failing the whole recognition
        const bool hasDurations = h.tokenDurations.size() == count;
        for (size_t k = 0; k < count; ++k) {
            const int frame = h.timestamps[k];
            // Timestamps are already global. For a gap from 21 to 60 the frames 22 to 58 pass;
            // with gapStart -1, frame 0 passes too.
            if (frame > gapStart && frame < gapEnd - 1)
                candidates.push_back({h.ySequence[k], frame, h.tokenConfidences[k],
                                      hasDurations ? h.tokenDurations[k] : 0});
        }
        return candidates;
    };

    // Later passes look at what remains of the gaps; one that still begins at the same frame is
    // not decoded again.
    std::set<int> attemptedGapStarts;
    int attempts = 0;
    for (int pass = 0; pass < maximumPasses; ++pass) {
        // Collected apart and merged after the loop, since inserting at once would shift the
        // positions that k, left and right refer to.
        Tokens recovered;
        // The gap before token k: after token k - 1, or with fromTheStart, for the first, from
        // the start of the audio (frame -1 standing for the frame before it).
        for (size_t k = fromTheStart ? 0 : 1; k < tokens.size(); ++k) {
            if (attempts >= maximumAttempts) break;
            const bool leading = k == 0;
            const int gapStart = leading ? -1 : tokens[k - 1].timestamp + std::max(tokens[k - 1].duration, 1);
            const int gapEnd = tokens[k].timestamp;
            if (gapEnd - gapStart < minGapFrames || attemptedGapStarts.contains(gapStart)) continue;
            const int64_t from = int64_t(std::max(gapStart, 0)) * frameSamples;
            const int64_t to = std::min(totalSamples, int64_t(gapEnd) * frameSamples);
            // Gaps with too little speech are skipped before they are counted, so pauses do not
            // use up the attempts.
            if (from >= to || speechSeconds(from, to, speechLevel) < minimumSpeechSeconds) continue;

            attemptedGapStarts.insert(gapStart);
            ++attempts;
            // Punctuation beside the gap is passed over to reach the word a decode might repeat;
            // if there is none, the outermost token serves.
            std::optional<size_t> left;
            if (!leading) {
                left = k - 1;
                while (*left > 0 && !readsAsWord(vocabulary, tokens[*left])) --*left;
            }
            size_t right = k;
            while (right + 1 < tokens.size() && !readsAsWord(vocabulary, tokens[right])) ++right;

            // The window starting at the gap comes first; the one centred on it is decoded only
            // when the first leaves nothing after trimming.
            for (const int64_t candidate : {from, (from + to) / 2 - windowLength / 2}) {
                // The upper bound is applied first, so audio shorter than a window ends up at 0.
                // Rounding down to a frame keeps globalFrameOffset exact: 241280 becomes 240640,
                // frame 188.
                int64_t start = std::max<int64_t>(0, std::min(candidate, totalSamples - windowLength));
                start = start / frameSamples * frameSamples;
                const int64_t end = std::min(totalSamples, start + windowLength);
                if (start >= end) continue;
                Tokens found = decodeWindow(start, end, gapStart, gapEnd);
                auto first = found.begin(), last = found.end();
                if (boundaries)
                    while (first != last && !inBoundaries(*first)) ++first;
                while (left && first != last && repeats(vocabulary, *first, tokens[*left])) ++first;
                while (first != last && repeats(vocabulary, *(last - 1), tokens[right])) --last;
                // Dropping a repeat can leave the rest of its word in front, so the run must again
                // begin at a word boundary, and with a word rather than punctuation.
                if (boundaries)
                    while (first != last && !(inBoundaries(*first) && readsAsWord(vocabulary, *first)))
                        ++first;
                if (first == last) continue;
                logger.info("Seam-gap repair: recovered " + std::to_string(last - first) +
                            " tokens in " + secondsText(std::max(gapStart, 0)) + "\u2013" + secondsText(gapEnd) +
                            " gap");
                recovered.insert(recovered.end(), first, last);
                break;
            }
        }
        if (recovered.empty()) break;
        tokens.insert(tokens.end(), recovered.begin(), recovered.end());
        // Recovered tokens can share a frame; a stable sort keeps those in the order they were
        // decoded.
        std::stable_sort(tokens.begin(), tokens.end(), [](const ChunkToken& a, const ChunkToken& b) {
            return a.timestamp < b.timestamp;
        });
    }
    return tokens;
}

}  // namespace velomir
