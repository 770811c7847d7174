#pragma once
// The one face of the offline recognizers, beside their own calls: a whole recording of 16 kHz
// mono samples in, its text out. OfflineRecognizerAdapter puts any recognizer whose own call is
// `std::string transcribe(samples)` behind it (Canary, Paraformer, SenseVoice, the offline Unified
// recognizer); the transducer and Cohere recognizers have adapters of their own beside them;
// the engine's errors pass through.
#include <string>
#include <vector>

namespace velomir {

class OfflineRecognizer {
public:
    virtual ~OfflineRecognizer() = default;
    virtual std::string transcribe(const std::vector<float>& samples) = 0;
};

template <typename Recognizer>
class OfflineRecognizerAdapter final : public OfflineRecognizer {
public:
    explicit OfflineRecognizerAdapter(Recognizer& recognizer) : recognizer_(recognizer) {}
    std::string transcribe(const std::vector<float>& samples) override { return recognizer_.transcribe(samples); }

private:
    Recognizer& recognizer_;
};

}  // namespace velomir
