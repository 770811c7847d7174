// stream: a recording pushed through a streaming recognizer block by block, as live audio
// arrives, printing the running transcript and the final text; every form feeds its engine through
// the streaming recognizers' one face (StreamingRecognizer). The plain form runs the
// sliding-window recognizer (SlidingWindowAsrManager); --eou runs the end-of-utterance
// recognizer (StreamingEouAsrManager) at a chunk size, its text split by the punctuation commit
// layer with --commit; --nemotron the English Nemotron recognizer (StreamingNemotronAsrManager)
// at a chunk size; --unified the Parakeet Unified recognizers (StreamingUnifiedAsrManager at a
// latency, UnifiedAsrManager in 15 s windows).
#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Velomir/ASR/OfflineRecognizer.hpp"
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"
#include "Velomir/ASR/Streaming/PunctuationCommitLayer.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowStreamingRecognizer.hpp"
#include "Velomir/ASR/Streaming/StreamingAsrManagerRecognizer.hpp"
#include "Velomir/ASR/Streaming/StreamingEouAsrManager.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/StreamingModelVariant.hpp"
#include "Velomir/ASR/Streaming/Unified/StreamingUnifiedAsrManager.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedAsrManager.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"
#include "Velomir/Engines/OfflineRecognizers.hpp"
#include "Velomir/Engines/StreamingRecognizers.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "tools/velomir-dev/AudioFilePush.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <iostream>

namespace velomirdev {
namespace {

std::string chunkSizeNames() {
    std::string names;
    for (const auto size : velomir::allCases<velomir::StreamingChunkSize>())
        names += (names.empty() ? "" : ", ") + std::string(velomir::rawValue(size));
    return names;
}

// The running transcript through the punctuation commit layer, one line per update; its quiet
// spell is counted in audio time, moved on as the file is pushed.
class CommitPrinter {
public:
    static constexpr double quietSeconds = 1.0;

    CommitPrinter() {
        // Every commit, a quiet spell's too, moves the committed part of the transcript on: what
        // was handed over less the ghost that stays.
        layer_->setUpdateCallback([this](const velomir::CommitLayerUpdate& update) {
            if (update.lastCommitReason)
                consumed_ = std::max(consumed_, handedFrom_ + handed_ - std::min(handed_, update.ghostText.size()));
            std::cout << "commit " << quotedPiece(update.committedText) << " | " << quotedPiece(update.ghostText)
                      << (update.lastCommitReason ? " " + velomir::description(*update.lastCommitReason) : "") << "\n";
        });
    }
    CommitPrinter(const CommitPrinter&) = delete;
    CommitPrinter& operator=(const CommitPrinter&) = delete;

    void pushed(double seconds) { loop_.advance(seconds); }
    // The layer is handed what the transcript holds beyond the text it committed.
    void transcript(const std::string& text) { hand(text); }
    void endOfUtterance(const std::string& text) {
        if (!uncommitted(text).empty()) hand(text);
        consumed_ = std::max(consumed_, text.size());
        layer_->commitEndOfUtterance();
    }
    // The end of the file ends the utterance that is still open.
    void finished(const std::string& text) {
        if (!uncommitted(text).empty() || !layer_->ghostText().empty()) endOfUtterance(text);
    }

private:
    void hand(const std::string& text) {
        const auto rest = uncommitted(text);
        handedFrom_ = consumed_;
        handed_ = rest.size();
        layer_->update(rest);
    }
    // The text after the committed part, without the blanks at the junction (the layer puts
    // them in the committed text).
    std::string uncommitted(const std::string& text) {
        while (consumed_ < text.size() && (text[consumed_] == ' ' || text[consumed_] == '\t')) ++consumed_;
        return consumed_ < text.size() ? text.substr(consumed_) : std::string();
    }

    foundation::ManualClock clock_;
    foundation::ManualRunLoop loop_{clock_};
    std::shared_ptr<velomir::PunctuationCommitLayer> layer_ =
        velomir::PunctuationCommitLayer::make({".", "?", "!"}, true, quietSeconds, loop_, clock_);
    std::size_t consumed_ = 0;    // bytes of the transcript in the committed text
    std::size_t handedFrom_ = 0;  // where the text last handed to the layer began in the transcript
    std::size_t handed_ = 0;      // its bytes
};

void runEndOfUtterance(commandline::CommandArguments& arguments, const std::string& sizeName) {
    const auto debounceText = arguments.value("--debounce");
    const bool timestamps = arguments.flag("--timestamps");
    const bool commit = arguments.flag("--commit");
    const auto dumpFile = arguments.value("--dump-features");
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    const auto size = velomir::fromRawValue<velomir::StreamingChunkSize>(sizeName);
    if (!size) throw commandline::UsageError("unknown chunk size '" + sizeName + "' (one of " + chunkSizeNames() + ")");
    const double debounce = debounceText ? commandline::numberOption(*debounceText, "--debounce", 0, 600000) : 1280;
    if (debounce != std::floor(debounce)) throw commandline::UsageError("--debounce takes whole milliseconds, not '" + *debounceText + "'");
    inputFile(file);

    std::optional<CommitPrinter> commits;
    velomir::StreamingRecognizer::PartialTranscriptCallback onPartial;
    velomir::StreamingRecognizerConfig config;
    config.endOfUtterance = {.eouDebounceMs = int(debounce), .debugFeatures = dumpFile.has_value()};
    if (commit) {
        commits.emplace();
        onPartial = [&](const std::string& text) { commits->transcript(text); };
        config.onEndOfUtterance = [&](const std::string& text) { commits->endOfUtterance(text); };
    } else {
        onPartial = [](const std::string& text) { std::cout << "partial " << text << "\n"; };
        config.onEndOfUtterance = [](const std::string& text) { std::cout << "end of utterance " << text << "\n"; };
    }
    // The engine's own type: its token and end times are read beside the face.
    const auto engine = velomir::makeStreamingEngine<velomir::StreamingEouAsrManager>("parakeet-eou-" + sizeName, config);
    auto& manager = *engine;
    velomir::StreamingAsrManagerRecognizer recognizer(manager);
    recognizer.start(std::move(onPartial));
    pushFile(file, [&](const avfoundation::AVAudioPCMBuffer& buffer) {
        recognizer.feed(buffer);
        if (commits) commits->pushed(double(buffer.frameLength()) / buffer.format().sampleRate());
    });
    // The token lists go with finish, so they are read before it: its last, padded chunk (the end
    // of the recording) adds its tokens to the text only.
    const auto times = manager.tokenTimestampsMs();
    const auto pieces = manager.rawTokenStrings();
    const auto ends = manager.eouTimestampsMs();
    const auto text = recognizer.finish();
    if (commits) commits->finished(text);
    if (timestamps)
        for (std::size_t i = 0; i < times.size() && i < pieces.size(); ++i)
            std::cout << "token " << times[i] << " " << quotedPiece(pieces[i]) << "\n";
    for (const auto end : ends) std::cout << "end " << end << "\n";
    std::cout << "final " << text << "\n" << manager.displayName() << "\n";
    if (dumpFile) manager.dumpFeatures(*dumpFile);
}

std::string nemotronSizeNames() {
    std::string names;
    for (const auto size : velomir::kAllNemotronChunkSizes)
        names += (names.empty() ? "" : ", ") + std::to_string(velomir::rawValue(size)) + "ms";
    return names;
}

void runNemotron(commandline::CommandArguments& arguments, const std::string& sizeName) {
    const bool timestamps = arguments.flag("--timestamps");
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    std::optional<velomir::NemotronChunkSize> size;
    for (const auto candidate : velomir::kAllNemotronChunkSizes)
        if (sizeName == std::to_string(velomir::rawValue(candidate)) + "ms") size = candidate;
    if (!size) throw commandline::UsageError("unknown chunk size '" + sizeName + "' (one of " + nemotronSizeNames() + ")");
    inputFile(file);

    velomir::StreamingRecognizerConfig config;
    config.configuration = velomir::MLModelConfigurationUtils::defaultConfiguration(coreml::MLComputeUnits::cpuAndNeuralEngine);
    const auto engine = velomir::makeStreamingEngine<velomir::StreamingNemotronAsrManager>("nemotron-" + sizeName, config);
    auto& manager = *engine;
    velomir::StreamingAsrManagerRecognizer recognizer(manager);
    recognizer.start([](const std::string& text) { std::cout << "partial " << text << "\n"; });
    pushFile(file, [&](const avfoundation::AVAudioPCMBuffer& buffer) { recognizer.feed(buffer); });
    // The face's finish with the token times only this engine gives.
    const auto [text, timings] = manager.finishWithTokenTimings();
    if (timestamps)
        for (const auto& timing : timings)
            std::cout << "token " << foundation::fixedDecimal(timing.startTime, 2) << " "
                      << foundation::fixedDecimal(timing.endTime, 2) << " " << quotedPiece(timing.token) << "\n";
    std::cout << "final " << text << "\n" << manager.displayName() << "\n";
}

// The Parakeet Unified variants by name: the four latencies and the offline batch.
constexpr std::pair<const char*, std::pair<int, int>> kUnifiedVariants[] = {
    {"2080ms", {13, 13}}, {"1120ms", {7, 7}}, {"640ms", {7, 1}}, {"320ms", {2, 2}}, {"offline-15s", {13, 13}}};

std::string unifiedVariantNames() {
    std::string names;
    for (const auto& [name, frames] : kUnifiedVariants) names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

void printTimedTokens(const std::vector<velomir::TokenTiming>& timings) {
    for (const auto& timing : timings)
        std::cout << "token " << foundation::fixedDecimal(timing.startTime, 2) << " "
                  << foundation::fixedDecimal(timing.endTime, 2) << " " << quotedPiece(timing.token) << "\n";
}

void runUnified(commandline::CommandArguments& arguments, const std::string& variantName) {
    const bool timestamps = arguments.flag("--timestamps");
    const bool fp16 = arguments.flag("--fp16");
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    const auto variant = std::find_if(std::begin(kUnifiedVariants), std::end(kUnifiedVariants),
                                      [&](const auto& entry) { return variantName == entry.first; });
    if (variant == std::end(kUnifiedVariants))
        throw commandline::UsageError("unknown variant '" + variantName + "' (one of " + unifiedVariantNames() + ")");
    inputFile(file);
    const auto config = velomir::UnifiedConfig::standard(variant->second.first, variant->second.second);
    const auto precision = fp16 ? velomir::UnifiedEncoderPrecision::fp16 : velomir::UnifiedEncoderPrecision::int8;

    if (variantName == "offline-15s") {
        velomir::OfflineRecognizerConfig offline;
        offline.unified = config;
        offline.unifiedPrecision = precision;
        const auto engine = velomir::makeUnifiedOfflineEngine(offline);
        auto& manager = *engine;
        const auto samples = velomir::AudioConverter().resampleAudioFile(file);
        std::string text;
        if (timestamps) {  // the token times are this engine's own
            const auto result = manager.transcribeWithTimings(samples);
            printTimedTokens(result.tokenTimings);
            text = result.text;
        } else {
            velomir::OfflineRecognizerAdapter recognizer(manager);
            text = recognizer.transcribe(samples);
        }
        std::cout << "final " << text << "\n" << manager.displayName() << "\n";
        return;
    }
    velomir::StreamingRecognizerConfig streaming;
    streaming.unifiedPrecision = precision;
    const auto engine =
        velomir::makeStreamingEngine<velomir::StreamingUnifiedAsrManager>("parakeet-unified-" + variantName, streaming);
    auto& manager = *engine;
    velomir::StreamingAsrManagerRecognizer recognizer(manager);
    recognizer.start([](const std::string& text) { std::cout << "partial " << text << "\n"; });
    pushFile(file, [&](const avfoundation::AVAudioPCMBuffer& buffer) { recognizer.feed(buffer); });
    const auto text = recognizer.finish();
    if (timestamps) printTimedTokens(manager.takeTokenTimings());
    std::cout << "final " << text << "\n" << manager.displayName() << "\n";
}

// Any model of the catalogue through the streaming protocol alone; with --commit its running
// transcript goes through the punctuation commit layer, and an end-of-utterance engine's
// confirmed ends commit as well.
void runEngine(commandline::CommandArguments& arguments, const std::string& id) {
    const bool commit = arguments.flag("--commit");
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    const auto variant = velomir::fromRawValue<velomir::StreamingModelVariant>(id);
    if (!variant) throw std::invalid_argument("no streaming model '" + id + "' (velomir-dev variants lists them)");
    inputFile(file);
    std::optional<CommitPrinter> commits;
    velomir::StreamingRecognizerConfig config;
    velomir::StreamingRecognizer::PartialTranscriptCallback onPartial;
    if (commit) {
        commits.emplace();
        onPartial = [&](const std::string& text) { commits->transcript(text); };
        config.onEndOfUtterance = [&](const std::string& text) { commits->endOfUtterance(text); };
    } else {
        onPartial = [](const std::string& text) { std::cout << "partial " << text << "\n"; };
    }
    const auto recognizer = velomir::makeStreamingRecognizer(id, config);
    recognizer->start(std::move(onPartial));
    pushFile(file, [&](const avfoundation::AVAudioPCMBuffer& buffer) {
        recognizer->feed(buffer);
        if (commits) commits->pushed(double(buffer.frameLength()) / buffer.format().sampleRate());
    });
    const auto text = recognizer->finish();
    if (commits) commits->finished(text);
    std::cout << "final " << text << "\n" << velomir::displayName(*variant) << "\n";
}

std::string termList(const std::vector<std::string>& terms) {
    std::string list;
    for (const auto& term : terms) list += (list.empty() ? "" : ", ") + quotedPiece(term);
    return "[" + list + "]";
}

void printUpdate(const velomir::SlidingWindowTranscriptionUpdate& update) {
    std::cout << (update.isConfirmed ? "confirmed " : "volatile ") << foundation::fixedDecimal(update.confidence, 3)
              << " " << quotedPiece(update.text);
    if (update.ctcDetectedTerms) std::cout << " detected " << termList(*update.ctcDetectedTerms);
    if (update.ctcAppliedTerms) std::cout << " applied " << termList(*update.ctcAppliedTerms);
    std::cout << "\n";
}

void runSlidingWindow(commandline::CommandArguments& arguments) {
    const auto bufferText = arguments.value("--buffer-ms");
    const auto vocabularyFile = arguments.value("--vocabulary");
    auto config = velomir::SlidingWindowAsrConfig::defaultConfig();
    const std::pair<const char*, double*> seconds[] = {
        {"--left", &config.leftContextSeconds}, {"--chunk", &config.chunkSeconds}, {"--right", &config.rightContextSeconds}};
    for (const auto& [name, field] : seconds)
        if (const auto text = arguments.value(name)) *field = commandline::numberOption(*text, name, 0, 60);
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    const double bufferMs = bufferText ? commandline::numberOption(*bufferText, "--buffer-ms", 1, 10000) : 100;
    inputFile(file);
    if (vocabularyFile) inputFile(*vocabularyFile);

    velomir::StreamingRecognizerConfig engine;
    engine.slidingWindow = config;
    if (vocabularyFile) engine.slidingWindowVocabulary = *vocabularyFile;
    engine.onWindow = printUpdate;
    const auto recognizer = velomir::makeStreamingRecognizer("sliding-window", engine);
    recognizer->start({});
    pushFile(file, [&](const avfoundation::AVAudioPCMBuffer& buffer) { recognizer->feed(buffer); }, bufferMs);
    const auto text = recognizer->finish();
    std::cout << "final " << quotedPiece(text) << "\n";
}

void runStream(commandline::CommandArguments& arguments) {
    if (const auto eou = arguments.value("--eou")) return runEndOfUtterance(arguments, *eou);
    if (const auto nemotron = arguments.value("--nemotron")) return runNemotron(arguments, *nemotron);
    if (const auto unified = arguments.value("--unified")) return runUnified(arguments, *unified);
    if (const auto engine = arguments.value("--engine")) return runEngine(arguments, *engine);
    runSlidingWindow(arguments);
}

}  // namespace

CommandGroup streamGroup() {
    return {"stream",
            "pushes a file through a streaming recognizer as live audio",
            {{"stream FILE [--buffer-ms MS] [--left S] [--chunk S] [--right S] [--vocabulary FILE]",
              "the sliding-window recognizer (Parakeet v3) fed MS of audio at a time (100 unless given), windows\n"
              "      of S s of left context, chunk and right context (2.0, 11.0, 2.0 unless given): a line per window,\n"
              "      \"confirmed|volatile CONFIDENCE \"TEXT\"\" with \"detected [...]\" and \"applied [...]\" when\n"
              "      boosted toward the vocabulary of FILE (with the 110M CTC models), then \"final \"TEXT\"\""},
             {"stream --eou SIZE FILE [--debounce MS] [--timestamps] [--commit] [--dump-features OUT.json]",
              "the end-of-utterance recognizer at chunk SIZE (" + chunkSizeNames() + "), fed 100 ms at a time:\n"
              "      \"partial TEXT\" after each chunk with tokens, \"end of utterance TEXT\" when an end is\n"
              "      confirmed (after MS of token-free audio, 1280 unless given), then \"token MS \"PIECE\"\" per\n"
              "      token with --timestamps (decoded before the last, padded chunk), \"end MS\" per confirmed end,\n"
              "      \"final TEXT\" and the model's name; --dump-features writes the mel features the encoder saw;\n"
              "      --commit prints \"commit \"COMMITTED\" | \"GHOST\" [REASON]\" per update of the punctuation\n"
              "      commit layer (marks . ? !, 1 s of audio without new text commits) instead of the partial lines"},
             {"stream --nemotron SIZE FILE [--timestamps]",
              "the English Nemotron recognizer at chunk SIZE (" + nemotronSizeNames() + "), fed 100 ms at a time:\n"
              "      \"partial TEXT\" after each chunk with tokens, \"token START END \"PIECE\"\" per token (seconds)\n"
              "      with --timestamps, then \"final TEXT\" and the model's name"},
             {"stream --unified VARIANT FILE [--timestamps] [--fp16]",
              "a Parakeet Unified recognizer (" + unifiedVariantNames() + "; int8 encoder unless --fp16): at a\n"
              "      latency fed 100 ms at a time with \"partial TEXT\" after each window with tokens, or offline in\n"
              "      15 s windows; \"token START END \"PIECE\"\" per token (seconds) with --timestamps, then \"final\n"
              "      TEXT\" and the model's name"},
             {"stream --engine ID FILE [--commit]",
              "the streaming model ID of the catalogue (velomir-dev variants) through the streaming protocol,\n"
              "      fed 100 ms at a time: \"partial TEXT\" lines as it reports them, \"final TEXT\" and its name;\n"
              "      --commit prints the punctuation commit layer's \"commit\" lines instead of the partial lines,\n"
              "      as with --eou"}},
            runStream};
}

}  // namespace velomirdev
