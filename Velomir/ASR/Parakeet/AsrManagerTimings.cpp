// Token timings on the encoder's 0.08 s frame grid and the overall confidence of a decode,
// shared by every road that turns decoded tokens into a result.
#include "Velomir/ASR/Parakeet/AsrManager.hpp"

#include "Velomir/ASR/ASRConstants.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <cstdlib>

namespace velomir {
namespace {

// TDT_EMISSION_DELAY_FRAMES as a decimal integer; 1 when absent, empty or not a number.
std::int64_t emissionDelayFrames() {
    // The pointer belongs to the environment, so it is parsed at once and not kept. Reading it on
    // each call lets a changed value apply to the next timings made.
    const char* value = std::getenv("TDT_EMISSION_DELAY_FRAMES");
    if (!value) return 1;
    return parseTokenId(value).value_or(1);
}

// One token's values bound together, so that sorting by frame cannot separate an id from its
// confidence or duration.
struct TokenRecord {
    int tokenId;
    std::int64_t frame;
    float confidence;
    std::int64_t duration;
};

}  // namespace

// The emptiness test comes first, so a blank text gets the least confidence even when its tokens
// scored high. A list whose length differs from tokenCount gives 0.5; past that check tokenCount
// is at least 1, so the division is never by zero.
float AsrManager::calculateConfidence(int tokenCount, bool isEmpty,
                                      const std::vector<float>& tokenConfidences) const {
    if (isEmpty) return ASRConstants::minConfidence;
    if (tokenConfidences.empty() || int(tokenConfidences.size()) != tokenCount) {
        logger_.warning("Expected token confidences but got none - this should not happen");
        return 0.5f;
    }
    float sum = 0;
    for (float confidence : tokenConfidences) sum += confidence;
    const float mean = std::min(sum / float(tokenCount), ASRConstants::maxConfidence);
    return mean < ASRConstants::minConfidence ? ASRConstants::minConfidence : mean;
}

std::vector<TokenTiming> AsrManager::createTokenTimings(const std::vector<int>& tokenIds,
                                                        const std::vector<int>& frames,
                                                        const std::vector<float>& confidences,
                                                        const std::vector<int>& durations) const {
    // Frames and confidences must match the ids one to one. Durations may be absent or of another
    // length: three tokens with one duration give one timing.
    if (tokenIds.empty() || frames.size() != tokenIds.size() || confidences.size() != tokenIds.size())
        return {};
    const std::vector<int> noDurations(durations.empty() ? tokenIds.size() : 0, 0);
    const bool durationsGiven = !durations.empty();
    const auto& effectiveDurations = durationsGiven ? durations : noDurations;

    std::vector<TokenRecord> records;
    const size_t count = std::min(tokenIds.size(), effectiveDurations.size());
    for (size_t i = 0; i < count; ++i)
        records.push_back({tokenIds[i], frames[i], confidences[i], effectiveDurations[i]});
    // Ends may be read from the next record, so the order must be settled first. A stable sort
    // keeps tokens of one frame in the order given.
    std::stable_sort(records.begin(), records.end(),
                     [](const TokenRecord& a, const TokenRecord& b) { return a.frame < b.frame; });

    const std::int64_t delay = emissionDelayFrames();
    constexpr double frameSeconds = ASRConstants::secondsPerEncoderFrame;
    // With a delay of 1, frame 10 starts at 9 * 0.08 = 0.72 s and frame 0 is held at 0. A negative
    // delay moves starts later.
    auto startOf = [&](std::int64_t frame) { return double(std::max<std::int64_t>(0, frame - delay)) * frameSeconds; };

    // Guards the vocabulary lookups below. transcribeWindow calls this method with mutex_ already
    // held, so the mutex must allow the same thread to lock it again.
    std::lock_guard lock(mutex_);
    std::vector<TokenTiming> timings;
    timings.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const TokenRecord& record = records[i];
        const double start = startOf(record.frame);
        double end;
        // A given duration of at least 1 decides the end: frame 4 lasting two frames runs from
        // 0.24 to 0.40 s. Otherwise the token ends where the next one starts, but no sooner than
        // one frame after its own start, so tokens sharing a frame overlap.
        if (durationsGiven && record.duration >= 1)
            end = start + std::max(double(record.duration) * frameSeconds, frameSeconds);
        else if (i + 1 < records.size())
            end = std::max(startOf(records[i + 1].frame), start + frameSeconds);
        else
            end = start + frameSeconds;
        end = std::max(end, start + 0.001);
        auto piece = vocabulary_.find(record.tokenId);
        std::string text = piece != vocabulary_.end() ? piece->second : "token_" + std::to_string(record.tokenId);
        text = unicode::replacingOccurrences(text, ASRConstants::wordBoundaryMarker, " ");
        timings.push_back({std::move(text), record.tokenId, start, end, record.confidence});
    }
    return timings;
}

}  // namespace velomir
