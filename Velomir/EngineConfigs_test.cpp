// Every engine configuration of the four kinds, as the factories make engines from them: as
// usually made it validates and describes itself in one line; with one field put out of its
// range it is refused with its engine's own error, and its line shows the change.
#include "Velomir/Engines/OfflineRecognizers.hpp"
#include "Velomir/Engines/SpeakerDiarizers.hpp"
#include "Velomir/Engines/SpeechSynthesizers.hpp"
#include "Velomir/Engines/StreamingRecognizers.hpp"

#include "Velomir/ASR/Offline/Cohere/CohereAsrError.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualStreamingConfig.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronStreamingConfig.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Error.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerError.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizationError.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Errors/DiarizerError.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2Error.hpp"
#include "Velomir/TTS/Lorimel/LorimelError.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsError.hpp"
#include "Velomir/TTS/Ostrel/OstrelError.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

// A namespace of its own: the folder's other tests share a unity batch with these.
namespace velomir::engineconfigs {
namespace {

// The configs in the test are of unrelated types, so each is hidden behind closures with plain
// signatures, and one vector and one loop can serve them all.
struct Row {
    const char* engine;
    std::function<std::string()> describe;
    std::function<void()> validate;
    // Runs describe on a config that validate refuses, so describe has to cope with values out of
    // range and can't rely on validate having passed.
    std::function<std::string()> describeBroken;
    // Holds the gtest assertion itself and not just the call, because the expected error type is
    // known only where the row is built.
    std::function<void()> expectBrokenRefused;
};

// `config` as usually made, and a copy that `breakIt` puts out of range, which validate refuses
// with an Error.
template <typename Error, typename Config, typename Break>
Row row(const char* engine, const Config& config, Break breakIt) {
    // `config` is const and is still needed as the good case, so the change is made to a copy.
    // `breakIt` runs here, once, before the row exists, so a lambda that captures a local of the
    // test by reference is not kept.
    Config broken = config;
    breakIt(broken);
    // The closures capture the configs by value. Some callers pass a temporary, such as
    // `NemotronStreamingConfig{}`, which is gone by the time the loop calls them; a captured
    // reference would dangle. EXPECT_THROW accepts `Error` or a type derived from it and fails on
    // other exceptions, as well as on none.
    return {engine, [config] { return config.describe(); }, [config] { config.validate(); },
            [broken] { return broken.describe(); }, [broken] { EXPECT_THROW(broken.validate(), Error); }};
}

// To add an engine, add a row with its error type, a config that validates, and a change to one
// field that validate refuses and describe prints. The engine string only labels failures, so it
// need not be a name that a factory knows.
TEST(EngineConfigs, EveryEnginesConfigValidatesDescribesAndRefusesAFieldOutOfRange) {
    // NaN compares false with every number, so a check written as `x < low || x > high` would let
    // it through. The rows that use it demand a check that catches NaN too.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SpeechSynthesizerConfig speech;
    // LuxTTS, StyleTTS2 and Cohere get configs filled in here, where most rows take the factory
    // config's defaults. The test creates none of the files named, so these rows expect validate
    // to accept the names without reading the files.
    LuxTtsSpeechConfig luxTts{"voice.wav", "This is my voice."};
    StyleTTS2SpeechConfig styleTts2;
    styleTts2.referenceRecording = "reference.wav";
    const OfflineRecognizerConfig offline;
    const CohereRecognizerConfig cohere{.encoder = "encoder", .decoder = "decoder", .vocabulary = "vocabulary"};
    const StreamingRecognizerConfig streaming;
    const SpeakerDiarizerConfig diarizers;
    // Each lambda changes one field, so a refusal can be put down to that field. Enum fields are
    // broken by a cast, as in `KokoroAneVariant(9)`, which compiles although validate must refuse
    // it. The canary row writes to `prompt.back()`, so the default prompt must not be empty.
    const std::vector<Row> rows = {
        row<PocketTTSError>("pocket", speech.pocket, [](auto& c) { c.maxTokensPerChunk = 0; }),
        row<LuxTtsError>("luxtts", luxTts, [](auto& c) { c.maxRedraws = -1; }),
        row<Supertonic3Error>("supertonic", speech.supertonic, [](auto& c) { c.steps = -1; }),
        row<ChatterboxError>("chatterbox", speech.chatterbox, [](auto& c) { c.topP = 2; }),
        row<ChatterboxError>("chatterbox-nano", speech.chatterboxNano, [](auto& c) { c.topK = -1; }),
        row<KokoroAneError>("kokoro", speech.kokoro, [](auto& c) { c.variant = KokoroAneVariant(9); }),
        row<StyleTTS2Error>("styletts2", styleTts2, [](auto& c) { c.alpha = 2; }),
        row<NeuTtsError>("neutts", speech.neuTts, [](auto& c) { c.topK = 0; }),
        row<OstrelError>("ostrel", speech.ostrel, [](auto& c) { c.variant = OstrelVariant(4); }),
        row<LorimelError>("lorimel", speech.lorimel, [](auto& c) { c.variant = LorimelVariant(3); }),
        row<ASRError>("parakeet", offline.parakeet, [](auto& c) { c.sampleRate = 0; }),
        row<ASRError>("canary", offline.canary, [](auto& c) { c.prompt.back() = 16384; }),
        row<CohereAsrError>("cohere", cohere, [](auto& c) { c.decoding.maxNewTokens = -11; }),
        row<ASRError>("paraformer", offline.paraformer, [](auto& c) { c.precision = ParaformerPrecision(2); }),
        row<ASRError>("sensevoice", offline.senseVoice, [](auto& c) { c.language = 16; }),
        row<ASRError>("parakeet-unified (offline and streaming)", offline.unified, [](auto& c) { c.chunkFrames = 0; }),
        row<ASRError>("nemotron", NemotronStreamingConfig{}, [](auto& c) { c.chunkMelFrames = 0; }),
        row<ASRError>("nemotron-multilingual", streaming.nemotronMultilingual, [](auto& c) { c.chunkMs = 0; }),
        row<ASRError>("nemotron multilingual (its model's metadata)", NemotronMultilingualStreamingConfig{}, [](auto& c) { c.vocabSize = 0; }),
        row<ASRError>("parakeet-eou", streaming.endOfUtterance, [](auto& c) { c.eouDebounceMs = -1; }),
        row<SlidingWindowAsrError>("sliding-window", streaming.slidingWindow, [](auto& c) { c.leftContextSeconds = -1; }),
        row<OfflineDiarizationError>("offline diarizer", diarizers.offline, [](auto& c) { c.embedding.batchSize = 0; }),
        row<DiarizerError>("streaming diarizer", diarizers.streaming, [&](auto& c) { c.clusteringThreshold = nan; }),
        row<SortformerError>("sortformer", diarizers.sortformer, [](auto& c) { c.chunkLen = 0; }),
        row<std::invalid_argument>("sortformer-offline", diarizers.sortformerOffline, [](auto& c) { c.sampleRate = 0; }),
        row<std::invalid_argument>("lseend (its timeline)", diarizers.timeline, [&](auto& c) { c.onsetThreshold = nan; }),
        row<Nemotron3Error>("nemotron3", diarizers.nemotron3, [](auto& c) { c.upsampleFactor = 0; }),
    };
    for (const auto& r : rows) {
        // The assertions below share the same source lines for all rows, and the EXPECT_THROW sits
        // inside `row`. Without this trace a failure would not tell which engine it belongs to.
        SCOPED_TRACE(r.engine);
        // EXPECT rather than ASSERT, so that one engine's failure still lets the remaining checks
        // and rows run.
        EXPECT_NO_THROW(r.validate());
        const auto line = r.describe();
        EXPECT_FALSE(line.empty());
        // `find` gives npos only when there is no newline at all, so a line break at the end of
        // the description fails as well.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        r.expectBrokenRefused();
        // Compares the two descriptions as a whole. If describe left out the changed field, both
        // lines would be the same and the row would fail, so a row's field has to be one that
        // describe prints.
        EXPECT_NE(r.describeBroken(), line);
    }
}

}  // namespace
}  // namespace velomir::engineconfigs
