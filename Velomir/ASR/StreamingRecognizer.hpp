#pragma once
// The one face of the streaming recognizers, beside their own calls: a stream started on the
// loaded models, audio fed as it arrives (buffers in any format; the engine converts them to
// 16 kHz mono), the transcript so far handed to a callback as the engine decodes, the final text
// when the stream is finished. Each engine's adapter (<Engine>StreamingRecognizer, beside it)
// maps these onto the engine's own calls and takes what only that engine has when it is made;
// the engine's errors pass through.
#include <functional>
#include <string>

namespace avfoundation {
class AVAudioPCMBuffer;
}

namespace velomir {

class StreamingRecognizer {
public:
    // Hears the whole transcript so far (not only what is new), from any thread.
    using PartialTranscriptCallback = std::function<void(const std::string& transcript)>;

    virtual ~StreamingRecognizer() = default;
    // A new stream: what an earlier one left is dropped; `onPartial` (may be empty) hears this
    // stream until finish returns.
    virtual void start(PartialTranscriptCallback onPartial) = 0;
    virtual void feed(const avfoundation::AVAudioPCMBuffer& buffer) = 0;
    // Decodes what is left and returns the stream's text.
    virtual std::string finish() = 0;
};

}  // namespace velomir
