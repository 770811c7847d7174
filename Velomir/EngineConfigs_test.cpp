// Every engine configuration of the four kinds, as the factories make engines from them: as
// usually made it validates and describes itself in one line; with one field put out of its
// range it is refused, and its line shows the change.
#include "Velomir/Engines/OfflineRecognizers.hpp"
#include "Velomir/Engines/SpeakerDiarizers.hpp"
#include "Velomir/Engines/SpeechSynthesizers.hpp"
#include "Velomir/Engines/StreamingRecognizers.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualStreamingConfig.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronStreamingConfig.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

// A namespace of its own: the folder's other tests share a unity batch with these.
namespace velomir::engineconfigs {
namespace {

struct Row {
    const char* engine;
    std::function<std::string()> describe;
    std::function<void()> validate;
    std::function<std::string()> describeBroken;
    std::function<void()> validateBroken;
};

// `config` as usually made, and a copy that `breakIt` puts out of range.
template <typename Config, typename Break>
Row row(const char* engine, const Config& config, Break breakIt) {
    Config broken = config;
    breakIt(broken);
    return {engine, [config] { return config.describe(); }, [config] { config.validate(); },
            [broken] { return broken.describe(); }, [broken] { broken.validate(); }};
}

TEST(EngineConfigs, EveryEnginesConfigValidatesDescribesAndRefusesAFieldOutOfRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SpeechSynthesizerConfig speech;
    LuxTtsSpeechConfig luxTts{"voice.wav", "This is my voice."};
    StyleTTS2SpeechConfig styleTts2;
    styleTts2.referenceRecording = "reference.wav";
    const OfflineRecognizerConfig offline;
    const StreamingRecognizerConfig streaming;
    const SpeakerDiarizerConfig diarizers;
    const std::vector<Row> rows = {
        row("pocket", speech.pocket, [](auto& c) { c.maxTokensPerChunk = 0; }),
        row("luxtts", luxTts, [](auto& c) { c.maxRedraws = -1; }),
        row("supertonic", speech.supertonic, [](auto& c) { c.steps = -1; }),
        row("chatterbox", speech.chatterbox, [](auto& c) { c.topP = 2; }),
        row("chatterbox-nano", speech.chatterboxNano, [](auto& c) { c.topK = -1; }),
        row("kokoro", speech.kokoro, [](auto& c) { c.variant = KokoroAneVariant(9); }),
        row("styletts2", styleTts2, [](auto& c) { c.alpha = 2; }),
        row("neutts", speech.neuTts, [](auto& c) { c.topK = 0; }),
        row("ostrel", speech.ostrel, [](auto& c) { c.variant = OstrelVariant(4); }),
        row("lorimel", speech.lorimel, [](auto& c) { c.variant = LorimelVariant(3); }),
        row("parakeet", offline.parakeet, [](auto& c) { c.sampleRate = 0; }),
        row("parakeet-unified (offline and streaming)", offline.unified, [](auto& c) { c.chunkFrames = 0; }),
        row("nemotron", NemotronStreamingConfig{}, [](auto& c) { c.chunkMelFrames = 0; }),
        row("nemotron multilingual", NemotronMultilingualStreamingConfig{}, [](auto& c) { c.vocabSize = 0; }),
        row("sliding-window", streaming.slidingWindow, [](auto& c) { c.leftContextSeconds = -1; }),
        row("offline diarizer", diarizers.offline, [](auto& c) { c.embedding.batchSize = 0; }),
        row("streaming diarizer", diarizers.streaming, [&](auto& c) { c.clusteringThreshold = nan; }),
        row("sortformer", diarizers.sortformer, [](auto& c) { c.chunkLen = 0; }),
        row("sortformer-offline", diarizers.sortformerOffline, [](auto& c) { c.sampleRate = 0; }),
        row("lseend (its timeline)", diarizers.timeline, [&](auto& c) { c.onsetThreshold = nan; }),
        row("nemotron3", diarizers.nemotron3, [](auto& c) { c.upsampleFactor = 0; }),
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.engine);
        EXPECT_NO_THROW(r.validate());
        const auto line = r.describe();
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_ANY_THROW(r.validateBroken());
        EXPECT_NE(r.describeBroken(), line);
    }
}

}  // namespace
}  // namespace velomir::engineconfigs
