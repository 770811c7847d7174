#pragma once
// Settings of the Nemotron 3 diarizer: eight speaker slots, 512-wide pre-encoded frames, 8 mel
// frames (10 ms each) per 80 ms encoder frame, and the chunk, FIFO and speaker-cache lengths of
// its latency presets. Lengths are in encoder frames unless they say mel frames.
#include <optional>
#include <string>
#include <string_view>

namespace velomir {

struct Nemotron3Config {
    int numSpeakers = 8;
    int preEncoderDims = 512;
    int subsamplingFactor = 8;
    int melFeatures = 128;
    int sampleRate = 16000;
    int upsampleFactor = 8;
    int chunkLen = 9;
    int chunkLeftContext = 0;
    int chunkRightContext = 4;
    int fifoLen = 264;
    int spkcacheLen = 264;
    int spkcacheUpdatePeriod = 222;
    float silenceThreshold = 0.2f;
    float predScoreThreshold = 0.25f;
    float scoresBoostLatest = 0.05f;
    float strongBoostRate = 0.75f;
    float weakBoostRate = 1.5f;
    float minPosScoresRate = 0.5f;
    int spkcacheSilFramesPerSpk = 1;
    int maxIndex = 99999;
    bool debugMode = false;
    std::string modelFileName = "Nemotron3Diarizer_low.mlmodelc";
    bool splitGraph = false;

    Nemotron3Config() = default;
    Nemotron3Config(int chunkLen, int chunkLeftContext, int chunkRightContext, int fifoLen, int spkcacheLen,
                    int spkcacheUpdatePeriod, std::string modelFileName, bool splitGraph = false);

    // A preset ("offline", "low", "verylow", "ultra", "fast", "efficient", "fast24", "fast32",
    // "fast128"), a split-graph variant ("fast32-split", "c128-split", ...), or either followed
    // by "-int8" (the quantized model files). Matched exactly; nothing for an unknown name.
    static std::optional<Nemotron3Config> fromVariant(std::string_view variant);

    static Nemotron3Config offline();
    static Nemotron3Config low();
    static Nemotron3Config verylow();
    static Nemotron3Config ultra();
    static Nemotron3Config fast();
    static Nemotron3Config efficient();
    static Nemotron3Config fast24();
    static Nemotron3Config fast32();
    static Nemotron3Config fast128();

    int chunkFrames() const noexcept { return chunkLeftContext + chunkLen + chunkRightContext; }
    int chunkMelFrames() const noexcept { return chunkFrames() * subsamplingFactor; }
    int totalFrames() const noexcept { return spkcacheLen + fifoLen + chunkFrames(); }
    // The model's folder inside the repository.
    std::string graphFolder() const { return splitGraph ? "split" : "monolithic/v2"; }
    float frameDurationSeconds() const noexcept { return 0.01f; }
    double chunkDurationSeconds() const noexcept { return chunkLen * subsamplingFactor * 0.01; }
    double latencySeconds() const noexcept { return (chunkLen + chunkRightContext) * subsamplingFactor * 0.01; }

    // Nemotron3Error::invalidState naming the first field out of range and its value: the
    // streaming diarizers' shared rules, an upsampling factor below 1, no model file name.
    void validate() const;
    // Every field as "name=value", comma-separated, the model file and graph first.
    std::string describe() const;

    bool operator==(const Nemotron3Config&) const = default;
};

}  // namespace velomir
