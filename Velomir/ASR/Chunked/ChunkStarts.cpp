#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Velomir/ASR/Chunked/ChunkSignal.hpp"
#include "Velomir/Foundation/Audio/AudioValidation.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace velomir {

using chunked::floorToFrame;
using chunked::frameSamples;
using AudioValidation::rms;

namespace {

// Chunks must share at least 6 frames with the next one so the merge has words to align on.
constexpr int64_t minimumOverlapSamples = 7680;
constexpr int64_t wideSearchFrames = ChunkProcessor::quietStartSearchFrames;
constexpr int64_t narrowSearchFrames = 6;
constexpr float wideAcceptRatio = 0.05f;
constexpr float narrowAcceptRatio = 0.35f;
constexpr float warmupLoudnessRatio = 0.8f;
constexpr int64_t speechScanWindow = 320;
constexpr int64_t speechScanLength = 3200;
constexpr float speechScanRMS = 0.003f;
constexpr float trailingSilenceRMS = 0.0005f;

struct QuietPoint {
    int64_t position = 0;
    float energy = 0;
    float median = 0;
};

// The quietest frame position in [m - radius, m + radius] after `prev`, not past `latest` nor the
// audio's last frame; of equal energies the first wins, or with `nearest` the one nearest frame m.
// Each frame's energy is read a frame either side of it.
std::optional<QuietPoint> quietest(const ChunkProcessor& processor, int64_t m, int64_t radius, int64_t prev,
                                   int64_t latest, bool nearest = false) {
    const int64_t lastFrame = (processor.totalSamples - 1) / frameSamples;
    std::vector<float> energies;
    QuietPoint best{0, std::numeric_limits<float>::infinity(), 0};
    for (int64_t frame = std::max<int64_t>(1, m - radius); frame <= std::min(m + radius, lastFrame); ++frame) {
        const int64_t position = frame * frameSamples;
        if (position <= prev || position > latest) continue;
        const float energy = processor.meanSquare(position, frameSamples);
        energies.push_back(energy);
        if (energy < best.energy ||
            (nearest && energy == best.energy && std::abs(frame - m) < std::abs(best.position / frameSamples - m)))
            best = {position, energy, 0};
    }
    if (energies.empty()) return std::nullopt;
    std::sort(energies.begin(), energies.end());
    best.median = energies[energies.size() / 2];
    return best;
}

bool accepted(const QuietPoint& point, float ratio) {
    return point.median > 0 ? point.energy <= ratio * point.median : !(point.energy > 0);
}

}  // namespace

float ChunkProcessor::meanSquare(int64_t around, int64_t radius) const {
    const int64_t from = std::max<int64_t>(around - radius, 0);
    const int64_t to = std::min(around + radius, totalSamples);
    if (from >= to) return 0;
    return float(chunked::sumOfSquares(readSamples(from, to - from)) / double(to - from));
}

bool ChunkProcessor::speechFollows(int64_t position) const {
    int64_t examined = 0;
    for (int64_t at = position; at < totalSamples; at += speechScanWindow) {
        const int64_t length = std::min(speechScanWindow, totalSamples - at);
        if (rms(readSamples(at, length)) >= speechScanRMS) return true;
        examined += length;
        if (examined >= speechScanLength) return false;
    }
    return true;  // the audio ended before the scan length: nothing says speech is not there
}

int64_t ChunkProcessor::lastSoundEnd() const {
    for (int64_t end = totalSamples; end > 0; end -= frameSamples) {
        const int64_t start = std::max<int64_t>(end - frameSamples, 0);
        if (rms(readSamples(start, end - start)) >= trailingSilenceRMS) return end;
    }
    return totalSamples;
}

std::vector<ChunkProcessor::ChunkStartDecision> ChunkProcessor::quietChunkStarts(
    int64_t chunkSamples, int64_t stride, bool allowWarmup) const {
    const int64_t total = totalSamples;
    std::vector<ChunkStartDecision> starts{{0, false}};
    if (stride >= total) return starts;
    const auto energyAt = [&](int64_t position) { return meanSquare(position, frameSamples); };

    int64_t prev = 0;
    for (int64_t nominal = stride; nominal < total; nominal += stride) {
        const int64_t latest = prev + chunkSamples - minimumOverlapSamples;
        const int64_t m = nominal / frameSamples;
        const int64_t fallback = std::min(latest, std::max(prev + frameSamples, m * frameSamples));
        int64_t start = fallback;
        bool warmup = false;
        const auto wide = quietest(*this, m, wideSearchFrames, prev, latest);
        if (wide && accepted(*wide, wideAcceptRatio)) {
            start = wide->position;
            if (allowWarmup) {
                warmup = speechFollows(wide->position);
                const int64_t chunkEnd = wide->position + chunkSamples - minimumOverlapSamples;
                if (warmup && wide->median > 0 && wide->position < fallback && chunkEnd < total) {
                    // Speech right after a quiet point that is loud on both sides of the chunk
                    // is better cut at the nominal place than warmed up.
                    const float before = energyAt(fallback), after = energyAt(chunkEnd);
                    if (before > warmupLoudnessRatio * wide->median &&
                        after > warmupLoudnessRatio * wide->median) {
                        start = fallback;
                        warmup = false;
                    }
                }
            }
        } else {
            const auto narrow = quietest(*this, m, narrowSearchFrames, prev, latest);
            if (narrow && accepted(*narrow, narrowAcceptRatio)) start = narrow->position;
        }
        if (start <= prev) start = std::min(total, prev + stride);
        starts.push_back({start, warmup});
        prev = start;
    }
    return starts;
}

int64_t ChunkProcessor::quietPieceStart(int64_t pieceStart, int64_t pieceSamples, int64_t overlapSamples) const {
    const int64_t nominal = floorToFrame(pieceStart + pieceSamples - overlapSamples);
    const int64_t latest = std::max(nominal, floorToFrame(pieceStart + pieceSamples - minimumOverlapSamples));
    const int64_t earliest = std::max(pieceStart, nominal - floorToFrame(overlapSamples) - frameSamples);
    const int64_t m = nominal / frameSamples;
    const int64_t radius = std::max<int64_t>(1, (latest - earliest) / frameSamples);
    // As a chunk's start: the quietest frame of the search when it stands out from the rest, else
    // the quietest near the nominal place when it is quiet enough, else the nominal place; of a
    // pause's equally quiet frames the one nearest the nominal place, so the pieces stay long.
    if (const auto wide = quietest(*this, m, radius, earliest, latest, true); wide && accepted(*wide, wideAcceptRatio))
        return wide->position;
    if (const auto narrow = quietest(*this, m, narrowSearchFrames, earliest, latest, true);
        narrow && accepted(*narrow, narrowAcceptRatio))
        return narrow->position;
    return nominal;
}

}  // namespace velomir
