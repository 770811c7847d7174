#pragma once
// Recognition of audio longer than one model window: overlapping chunks decoded on a pool of
// recognizers that share one model set, merged across their seams into one result. Built per
// recognition call; holds no state between calls.
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/ASR/Chunked/ChunkToken.hpp"
#include "Velomir/ASR/AsrModelVersion.hpp"
#include "Velomir/ASR/Language.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velomir {

class AudioSampleSource;
class ChunkRecognizer;

struct ChunkProcessor {
    using ProgressHandler = std::function<void(double fraction)>;
    // Ids at which a seam cut may fall (word starts and punctuation); absent without vocabulary.
    using WordBoundaryTokenIds = std::optional<std::unordered_set<int>>;
    // Ids whose pieces differ only in letter case, each to the canonical id of its group.
    using CaseFoldMap = std::optional<std::unordered_map<int, int>>;

    static constexpr int64_t samplesPerFrame = 1280;
    static constexpr int windowSamples = 240000;
    // How far either side of its place on the stride's grid a quiet chunk start is looked for.
    static constexpr int64_t quietStartSearchFrames = 50;
    // The longest piece of a recording's last chunk (tailPieceSamples): 87 frames, 6.96 s.
    static constexpr int64_t recordingTailPieceSamples = 87 * samplesPerFrame;

    struct ChunkStartDecision {
        int64_t start = 0;
        bool useWarmupPrefix = false;
        bool operator==(const ChunkStartDecision&) const = default;
    };

    struct ChunkGeometry {
        int64_t chunkSamples = 0;
        int64_t strideSamples = 0;
        int64_t melContextSamples = 0;  // left context actually fed before chunks
        int64_t warmupPrefixSamples = 0;
        bool operator==(const ChunkGeometry&) const = default;
    };

    struct TaskResult {
        int index = 0;
        std::vector<ChunkToken> tokens;
        int workerIndex = 0;
    };

    // What a worker needs to decode one chunk whose samples the scheduler has read.
    struct ChunkTask {
        int decoderLayers = 2;
        std::vector<float> samples;
        int64_t leadingContextSamples = 0;
        int64_t globalStartSample = 0;
        bool isLastChunk = false;
        int windowSamples = ChunkProcessor::windowSamples;
        std::optional<Language> language;
        std::optional<int> emitFromFrame;
        // A piece of a chunk (tailPieceSamples) is not tried again when it decodes empty.
        bool isPiece = false;
        int index = 0;
        int workerIndex = 0;
    };

    // The caller (worker 0) and the peers made for this run, in pool order.
    struct WorkerPool {
        std::vector<ChunkRecognizer*> workers;
        std::vector<std::unique_ptr<ChunkRecognizer>> peers;
    };

    // One chunk of the plan of the chunked road: where it reads and how its frames are numbered.
    struct PlannedChunk {
        int64_t readStart = 0, readEnd = 0;
        int64_t leadingContextSamples = 0;
        int64_t globalStartSample = 0;
        int64_t nominalEnd = 0, clippedEnd = 0;
        bool isLastChunk = false;
        std::optional<int> emitFromFrame;
        // The start of the chunk of the plan's grid this one is (a piece of, tailPieceSamples),
        // and how much audio fixes that start: with less, more audio may still move it.
        int64_t chunkStart = 0;
        int64_t startSettledBy = 0;
        bool isPiece = false;
    };

    // A chunk decoded ahead of the recognition call (while its audio was still being recorded):
    // the task as it was decoded and its tokens. The call takes the tokens of a chunk of its own
    // plan whose task is the same, samples included, instead of decoding it again.
    struct DecodedChunk {
        ChunkTask task;
        std::vector<ChunkToken> tokens;
    };
    using DecodedChunks = std::vector<DecodedChunk>;

    struct IndexedToken {
        int index = 0;
        ChunkToken token;
        double start = 0;
        double end = 0;
    };

    struct Word {
        std::vector<ChunkToken> tokens;
        std::string core;
        int startTimestamp = 0;
        bool endsSentence = false;
    };

    std::shared_ptr<const AudioSampleSource> sampleSource;
    int64_t totalSamples = 0;
    // Chunks decoded ahead, when any; must outlive process.
    const DecodedChunks* decodedAhead = nullptr;
    AppLogger logger{"ChunkProcessor"};
    double overlapSeconds = 2.0;
    int melContextSamples = 1280;
    int noMelWarmupPrefixFrames = 0;
    // The chunk that reaches the end of the sound, for the models whose trailing silence is
    // trimmed: read from its own start to the end of the audio, rather than reaching back over
    // audio already covered to fill a whole window and ending at the sound's end. After the end of
    // a recording whose earlier chunks were decoded while it went on, only what is new is then
    // encoded, and the encoder of that chunk does without the left context the whole window gave.
    bool lastChunkAtOwnLength = false;
    // With lastChunkAtOwnLength, a last chunk longer than this (0: none) whose start no more audio
    // can move is decoded in pieces of at most this length, each starting near the stride's
    // overlap before the last one's end, at a quiet frame where there is one (quietPieceStart), as
    // the chunks start: a piece that starts inside a sentence may read the rest of it as blanks.
    // The pieces run from the chunk's start to the end of the recording and are merged as chunks
    // are; the first chunk is cut so too while it is the last, so a recording inside its first
    // window longer than a piece is decoded in pieces. A recording's pieces that end before the
    // stop are decoded while it goes on (RecordingChunks), so after the stop at most one piece is
    // left where the whole chunk, up to a window, was. A piece that
    // decodes empty is taken as empty, as a chunk is, and is not tried again under other lengths
    // (where every piece of a recording inside its first window gave no token, process decodes the
    // window whole as a chunk).
    int64_t tailPieceSamples = 0;

    // Recognizes all `totalSamples` samples of the source with `recognizer` as worker 0 and the
    // source of configuration, models and text building. The processing time of the result is
    // measured from `startTime`. A chunk's failure cancels the others and is thrown; so is the
    // cancellation of the calling thread's current token. Blocks until done.
    ASRResult process(ChunkRecognizer& recognizer, std::chrono::system_clock::time_point startTime,
                      const ProgressHandler& progressHandler,
                      std::optional<Language> language) const;

    // Whether process decodes the chunks of plannedChunks (and so can take chunks decoded ahead);
    // not on the road that probes several plans.
    bool plansChunks(const ChunkRecognizer& recognizer) const;
    // The chunks process decodes, in order, for the recognizer's models (ChunkPlan.cpp).
    std::vector<PlannedChunk> plannedChunks(const ChunkRecognizer& recognizer) const;
    // The task of planned chunk `index`, its samples read.
    ChunkTask taskOf(const PlannedChunk& planned, int index, int decoderLayers, std::optional<Language> language) const;
    // Whether two tasks decode the same: the same samples, numbering, context and flags.
    static bool sameWork(const ChunkTask& a, const ChunkTask& b);

    // Geometry and chunk starts (ChunkGeometry.cpp, ChunkStarts.cpp).
    ChunkGeometry chunkGeometry(bool usesMelContext, std::optional<AsrModelVersion> version) const;
    int64_t strideSamples(int64_t chunkSamples) const;
    std::vector<ChunkStartDecision> regularChunkStarts(int64_t strideSamples) const;
    std::vector<ChunkStartDecision> quietChunkStarts(int64_t chunkSamples, int64_t strideSamples,
                                                     bool allowWarmup) const;
    bool speechFollows(int64_t position) const;
    // Where the piece after the one from `pieceStart` starts (tailPieceSamples): `overlapSamples`
    // before that one's end, or at the quietest frame up to that much earlier or until the
    // chunks' least overlap before its end, as a chunk's start is chosen (of equally quiet frames
    // the one nearest that place). Only the audio before that piece's end decides it, so a
    // recording fixes it once it has that piece.
    int64_t quietPieceStart(int64_t pieceStart, int64_t pieceSamples, int64_t overlapSamples) const;
    float meanSquare(int64_t around, int64_t radius) const;
    // The end of the last frame (aligned to the end of the audio) that is not near silence.
    int64_t lastSoundEnd() const;

    WorkerPool makeWorkerPool(ChunkRecognizer& from, int size) const;

    // One chunk on one worker (ChunkWorker.cpp).
    static TaskResult transcribeChunkTask(const ChunkTask& task, ChunkRecognizer& manager);
    std::vector<ChunkToken> decodeChunkAt(int64_t start, int64_t requestedPrefix,
                                          int64_t chunkSpan, int64_t effectiveEnd,
                                          ChunkRecognizer& manager, int decoderLayers,
                                          int windowSamples,
                                          std::optional<Language> language) const;

    // Seam merging (ChunkMerge.cpp, SeamWords.cpp): pure functions of token lists.
    static WordBoundaryTokenIds wordBoundaryTokenIds(const TokenVocabulary& vocabulary);
    static CaseFoldMap caseFoldTokenMap(const TokenVocabulary& vocabulary);
    static bool hasWordCharacter(const std::string& piece);
    std::vector<ChunkToken> mergeChunkTokens(const std::vector<ChunkToken>& left,
                                             const std::vector<ChunkToken>& right,
                                             const WordBoundaryTokenIds& wordBoundaryTokenIds,
                                             const CaseFoldMap& caseFoldMap) const;
    // The lists folded left to right with mergeChunkTokens.
    std::vector<ChunkToken> mergeChunkLists(std::vector<std::vector<ChunkToken>> lists,
                                            const WordBoundaryTokenIds& wordBoundaryTokenIds,
                                            const CaseFoldMap& caseFoldMap) const;
    static std::vector<ChunkToken> enforceMonotonicTimestamps(std::vector<ChunkToken> tokens);
    std::vector<ChunkToken> dropRepeatedSeamWords(const std::vector<ChunkToken>& tokens,
                                                  const TokenVocabulary& vocabulary) const;

    // Seam-gap repair (SeamGapRepair.cpp): speech between two tokens that no list holds is
    // decoded again as a window; with `fromTheStart`, speech before the first token too.
    float speechLevelThreshold() const;
    double speechSeconds(int64_t from, int64_t to, float threshold) const;
    std::vector<ChunkToken> seamRepair(std::vector<ChunkToken> tokens, ChunkRecognizer& manager,
                                       int decoderLayers, int windowSamples,
                                       const WordBoundaryTokenIds& wordBoundaryTokenIds,
                                       const TokenVocabulary& vocabulary,
                                       std::optional<Language> language, double minGapSeconds,
                                       float speechLevel, bool fromTheStart = false) const;

    // The sequential run that probes three plans of chunk starts (DualDecodeArbitration.cpp).
    ASRResult transcribeWithArbitration(const WorkerPool& pool, ChunkRecognizer& recognizer,
                                        int decoderLayers, int windowSamples,
                                        std::chrono::system_clock::time_point startTime,
                                        const ProgressHandler& progressHandler,
                                        std::optional<Language> language) const;

    // The result of a finished token list (ChunkAssembly.cpp).
    ASRResult assembleResult(const ChunkRecognizer& recognizer, const std::vector<ChunkToken>& tokens,
                             std::chrono::system_clock::time_point startTime) const;

    // Samples [from, from + count) of the source; beyond its end they are zero.
    std::vector<float> readSamples(int64_t from, int64_t count) const;
};

}  // namespace velomir
