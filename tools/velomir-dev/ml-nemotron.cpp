// ml-nemotron: the multilingual Nemotron streaming recognizer over a model folder: what loading
// found and chose, then the language (and its forced prefix) set on the loaded recognizer; and a
// recording streamed through it, with the text, language, token timings and counters.
#include "Velomir/ASR/Streaming/Nemotron/SharedNemotronMultilingualModels.hpp"
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <mutex>
#include <thread>

namespace velomirdev {
namespace {

// Drives the multilingual Nemotron recognizer in four ways: loading a folder and showing the
// result, streaming a recording, decoding several recordings at once from one shared model set,
// and fetching a variant. The first positional argument picks the handler, which takes its own
// options and finishes the argument list. Setup follows one order: forced prefix, models,
// language, then vocabulary terms. Streaming feeds samples in blocks and then finishes; in the
// shared case each recording has its own recognizer and thread, while the model set is common to
// all.
void printModels(const velomir::StreamingNemotronMultilingualAsrManager& manager) {
    const auto loaded = manager.loadedModels();
    // The names double as lookup keys for modelConfiguration below, and the order of the table is
    // the order of the printed lines.
    const std::pair<const char*, bool> models[] = {
        {"encoder", loaded.encoder},
        {"decoder", loaded.decoder},
        {"joint", loaded.joint},
        {"decoder_joint_argmax", loaded.decoderJointArgmax},
        {"decoder_joint_noencproj", loaded.decoderJointNoEncProj},
        {"decoder_joint", loaded.decoderJoint},
        {"joint_noencproj_batched", loaded.jointNoEncProjBatched},
    };
    for (const auto& [stem, present] : models) {
        if (!present) continue;
        const auto configuration = manager.modelConfiguration(stem);
        std::cout << "model " << stem;
        // A loaded model may have no configuration to show; its line then holds the name alone.
        if (configuration)
            std::cout << " " << coreml::computeUnitsName(configuration->computeUnits)
                      << (configuration->allowLowPrecisionAccumulationOnGPU ? " low-precision-gpu" : "");
        std::cout << "\n";
    }
    std::cout << "stateful-encoder " << (loaded.statefulEncoder ? "yes" : "no") << "\n";
    std::cout << "batch " << loaded.jointNoEncProjBatchedK << "\n";
}

// The bias's fresh-start candidates, "bias none" without one.
void printBias(velomir::StreamingNemotronMultilingualAsrManager& manager) {
    const auto candidates = manager.vocabularyCandidates();
    // No candidate list differs from an empty one: an empty list still prints whether the bias
    // applies, with no candidate lines after it.
    if (!candidates) {
        std::cout << "bias none\n";
        return;
    }
    std::cout << "bias " << (manager.canApplyVocabularyBias() ? "applies" : "cannot apply") << "\n";
    for (const auto& candidate : *candidates)
        std::cout << "candidate " << candidate.tokenId << " " << velomir::numberDescription(candidate.boost) << "\n";
}

// Loads a folder and prints what the manager ended up with; no audio is read.
void runLoad(commandline::CommandArguments& arguments) {
    const auto language = arguments.value("--lang");
    const bool forcedPrefix = arguments.flag("--forced-prefix");
    const auto termsFile = arguments.value("--terms");
    const std::filesystem::path folder = arguments.positional("DIR");
    arguments.finish();
    // Read ahead of the models, so a bad terms file fails before the slow loading.
    const auto terms = termsFile ? velomir::CustomVocabularyContext::load(inputFile(*termsFile)).terms
                                 : std::vector<velomir::CustomVocabularyTerm>{};

    velomir::StreamingNemotronMultilingualAsrManager manager;
    // Must precede loadModels to be in force while the models load; the language is set on the
    // loaded recognizer afterwards.
    if (forcedPrefix) manager.setUseForcedPrefix(true);
    manager.loadModels(folder);
    manager.setLanguage(language);
    if (termsFile) manager.setVocabularyTerms(terms);
    printModels(manager);
    printBias(manager);
    std::cout << "chunk-ms " << manager.config().chunkMs << "\n";
    std::cout << "prompt " << manager.promptId() << "\n";
    std::cout << "last-token " << manager.streamState().lastToken << "\n";
    // Printed last because the language may be absent, which gets a line of its own.
    if (const auto detected = manager.detectedLanguage())
        std::cout << "language " << quotedPiece(*detected) << "\n";
    else
        std::cout << "no language\n";
}

// A clock that moves 1 ms at every reading, so each stage counter counts its stages.
class TickingClock final : public foundation::Clock {
public:
    // Wall time stands still at the epoch; only the monotonic reading below moves.
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::time_point{}; }
    // The count is raised before it is returned, so the first reading is 0.001 s. A stage timed by
    // two successive readings lasts 1 ms, or 1000000 ns, and three such stages add up to 3000000
    // in a nanosecond counter.
    double monotonicSeconds() const override {
        // The method is const and may be called from several threads, so the count is mutable and
        // guarded by the lock.
        std::lock_guard lock(mutex_);
        return double(++ticks_) / 1000;
    }

private:
    mutable std::mutex mutex_;
    mutable std::int64_t ticks_ = 0;
};

// One step of the --feed option: which of the manager's two input calls to use, and how many
// samples to take from the recording for it.
struct FeedStep {
    bool append = false;  // appendAudio instead of processAudio
    std::size_t samples = 0;
};

// "process:N" and "append:N" steps, comma-separated.
std::vector<FeedStep> feedSteps(const std::string& text) {
    // "process:1600,append:800" gives two steps: 1600 samples through processAudio, then 800
    // through appendAudio.
    std::vector<FeedStep> steps;
    // The condition includes the position just past the end, so an empty item after a trailing
    // comma is seen and refused, as is an entirely empty text.
    for (std::size_t start = 0; start <= text.size();) {
        // With no comma left, find returns npos and the minimum turns it into the text's end. The
        // next start is then one past the size, which ends the loop.
        const auto comma = std::min(text.find(',', start), text.size());
        const auto item = text.substr(start, comma - start);
        start = comma + 1;
        const auto colon = item.find(':');
        const auto kind = item.substr(0, colon);
        std::size_t samples = 0;
        // An item without a colon gets an empty count here, which the check below refuses.
        const auto count = colon == std::string::npos ? std::string() : item.substr(colon + 1);
        const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), samples);
        // The end pointer must reach the end of the count, which refuses "process:16x"; the error
        // code covers overflow and a minus sign. A count of 0 is accepted and makes a step with no
        // samples.
        if ((kind != "process" && kind != "append") || count.empty() || error != std::errc() ||
            end != count.data() + count.size())
            throw commandline::UsageError("--feed takes process:N and append:N steps, not '" + item + "'");
        steps.push_back({kind == "append", samples});
    }
    return steps;
}

// Wraps samples as a 16 kHz mono buffer, the form appendAudio takes. The samples are copied in, so
// the buffer does not depend on the span afterwards.
std::unique_ptr<avfoundation::AVAudioPCMBuffer> monoBuffer(std::span<const float> samples) {
    // The capacity is at least one frame, so a step of 0 samples still asks for a real buffer; its
    // frame length is then set to 0.
    auto buffer = avfoundation::AVAudioPCMBuffer::make(*avfoundation::AVAudioFormat::standard(16000, 1),
                                                       std::max<std::size_t>(1, samples.size()));
    if (!buffer) throw std::runtime_error("no memory for " + std::to_string(samples.size()) + " samples");
    // Capacity is the room there is, frame length the part that counts as audio. They differ only
    // for the empty step, with 1 and 0.
    buffer->setFrameLength(std::uint32_t(samples.size()));
    if (!samples.empty()) buffer->storeChannelFromFloat(0, 0, std::uint32_t(samples.size()), samples.data());
    return buffer;
}

// Prints the counters and decoder state. It is called after a finished stream and also after a
// failed one, so it must cope with state that was never filled, such as an absent cache length.
void printState(velomir::StreamingNemotronMultilingualAsrManager& manager) {
    const auto state = manager.streamState();
    std::cout << "chunks " << manager.chunkCount() << " processed " << manager.processedChunks() << " skipped "
              << manager.vadSkipCount() << " pending " << manager.pendingSampleCount() << "\n";
    std::cout << "nanos prep " << manager.prepNanos() << " enc " << manager.encNanos() << " dec " << manager.decNanos()
              << "\n";
    std::cout << "windows " << manager.specWindowsTotal() << " all-blank " << manager.specWindowsAllBlank() << " hit "
              << manager.specWindowsHitNonBlank() << "\n";
    std::cout << "rescue blank-spans " << manager.detectedBlankSpanCount() << " recovered " << manager.blankRescueCount()
              << "\n";
    // The cache length is the first element of an array and is cast to an integer so it prints
    // without decimals.
    std::cout << "state last-token " << state.lastToken << " cache-len "
              << (state.cacheLen ? std::to_string(std::int64_t(state.cacheLen->value(0))) : "none") << "\n";
}

// Streams one recording through a manager, either in even blocks or by the given steps, then
// finishes and prints the text, timings and counters.
void runStream(commandline::CommandArguments& arguments) {
    const auto language = arguments.value("--lang");
    const bool forcedPrefix = arguments.flag("--forced-prefix");
    const bool punctuation = arguments.flag("--punct");
    const bool tickingClock = arguments.flag("--tick-clock");
    const bool cleanupFirst = arguments.flag("--cleanup");
    const auto termsFile = arguments.value("--terms");
    const auto feedText = arguments.value("--feed");
    const std::filesystem::path folder = arguments.positional("DIR");
    const std::filesystem::path audio = arguments.positional("AUDIO");
    arguments.finish();
    // Steps are parsed first, then the audio and the terms are read, and the models come last, so
    // cheap mistakes show up before the slow loading.
    const auto steps = feedText ? feedSteps(*feedText) : std::vector<FeedStep>{};
    const auto samples = velomir::AudioConverter().resampleAudioFile(inputFile(audio));
    const auto terms = termsFile ? velomir::CustomVocabularyContext::load(inputFile(*termsFile)).terms
                                 : std::vector<velomir::CustomVocabularyTerm>{};

    // The clock is handed to the manager by reference and must outlive it; static storage sees to
    // that.
    static const TickingClock ticking;
    // The cast gives both branches of the choice the type const foundation::Clock&, which the
    // conditional needs to yield one reference without copying.
    velomir::StreamingNemotronMultilingualAsrManager manager(
        std::nullopt, coreml::statefulModelsSupported(),
        tickingClock ? static_cast<const foundation::Clock&>(ticking) : foundation::SystemClock::shared());
    // Set before any audio goes in, so the first partial text is printed too. Partial lines can
    // fall between the lines of the feed steps.
    manager.setPartialCallback([](const std::string& text) { std::cout << "partial " << text << "\n"; });
    if (forcedPrefix) manager.setUseForcedPrefix(true);
    manager.loadModels(folder);
    manager.setLanguage(language);
    if (termsFile) manager.setVocabularyTerms(terms);
    manager.setAppendTerminalPunctuation(punctuation);
    // Comes after all the setup and before the first sample, so the stream below runs against a
    // manager whose models have been released.
    if (cleanupFirst) manager.cleanup();

    // Covers feeding, finishing and printing, so a failure in any of them still shows the counters
    // reached by then.
    try {
        std::span<const float> rest(samples);
        // Without steps the whole recording is fed: 3500 samples go in as blocks of 1600, 1600 and
        // 300. An empty recording makes no call and goes straight to the finish.
        if (steps.empty()) {
            constexpr std::size_t kBlock = 1600;  // 100 ms, a microphone's pace
            while (!rest.empty()) {
                const auto block = rest.first(std::min(kBlock, rest.size()));
                manager.processAudio(block);
                rest = rest.subspan(block.size());
            }
        }
        // Runs only when steps were given. Samples left over after the last step are not fed.
        for (const auto& step : steps) {
            // Checked before the span is cut, since asking a span for more elements than it has is
            // undefined behavior. The message gives what is left, not the recording's full length:
            // after 1600 of 2000 samples it says 400.
            if (step.samples > rest.size())
                throw commandline::UsageError("the recording holds " + std::to_string(rest.size()) +
                                              " more samples, not " + std::to_string(step.samples));
            const auto block = rest.first(step.samples);
            rest = rest.subspan(step.samples);
            if (step.append) {
                // The temporary buffer lives until this call returns. There is no text to print
                // for this step, only the counters after it.
                manager.appendAudio(*monoBuffer(block));
                std::cout << "append " << step.samples;
            } else {
                // The returned text is printed quoted, apart from the partial lines the callback
                // writes during the same call.
                const auto returned = manager.processAudio(block);
                std::cout << "process " << step.samples << " " << quotedPiece(returned);
            }
            std::cout << " processed " << manager.processedChunks() << " pending " << manager.pendingSampleCount()
                      << "\n";
        }
        // Ends the stream and hands back text and timings together; the summary below describes
        // this finish and so has to be read after it.
        const auto [text, timings] = manager.finishWithTokenTimings();
        std::cout << "final " << quotedPiece(text) << "\n";
        const auto summary = manager.lastFinishSummary();
        if (summary.detectedLanguage)
            std::cout << "language " << quotedPiece(*summary.detectedLanguage) << "\n";
        else
            std::cout << "no language\n";
        std::cout << "summary tokens " << summary.tokenCount << " chunks " << summary.processedChunks << "\n";
        for (const auto& timing : timings)
            std::cout << "token " << foundation::fixedDecimal(timing.startTime, 2) << " "
                      << foundation::fixedDecimal(timing.endTime, 2) << " " << quotedPiece(timing.token) << "\n";
        // Asks the manager again, so the number shows how many timings it still keeps once the
        // finish has handed them out.
        std::cout << "timings-after-finish " << manager.tokenTimings().size() << "\n";
    } catch (...) {
        // Has to happen here: once the exception leaves this function the manager is destroyed and
        // its counters with it. The bare throw then passes on the same exception.
        printState(manager);
        throw;
    }
    printState(manager);
}

// The set's models, then one recognizer built from it per recording, all decoding at once, each
// on its own thread; their texts in the recordings' order.
void printSharedSet(const velomir::SharedNemotronMultilingualModels& shared,
                    const std::vector<std::filesystem::path>& audio, const std::optional<std::string>& language) {
    const std::pair<const char*, bool> models[] = {
        {"encoder", bool(shared.encoder)},
        {"decoder", bool(shared.decoder)},
        {"joint", bool(shared.joint)},
        {"decoder_joint_argmax", bool(shared.decoderJointArgmax)},
        {"decoder_joint_noencproj", bool(shared.decoderJointNoEncProj)},
        {"decoder_joint", bool(shared.decoderJoint)},
        {"joint_noencproj_batched", bool(shared.jointNoEncProjBatched)},
    };
    for (const auto& [stem, present] : models)
        if (present) std::cout << "model " << stem << "\n";
    std::cout << "stateful-encoder " << (shared.encoderIsStateful ? "yes" : "no") << "\n";
    std::cout << "chunk-ms " << shared.config.chunkMs << "\n";
    // Each recording is read before a recognizer or thread exists, so an unreadable file ends the
    // command with nothing to clean up.
    std::vector<std::vector<float>> recordings;
    for (const auto& file : audio) recordings.push_back(velomir::AudioConverter().resampleAudioFile(inputFile(file)));

    // Held through pointers, so a recognizer keeps its address when the vector grows and the
    // threads can use it by index.
    std::vector<std::unique_ptr<velomir::StreamingNemotronMultilingualAsrManager>> managers;
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        // A new recognizer per recording keeps the streaming state apart; what they have in common
        // comes from the shared set loaded on the next line.
        auto& manager = *managers.emplace_back(std::make_unique<velomir::StreamingNemotronMultilingualAsrManager>());
        manager.loadModels(shared);
        manager.setLanguage(language);
        // The comparisons below tell whether the recognizer holds the set's own encoder and
        // tokenizer or different ones.
        const auto held = manager.heldObjects();
        std::cout << "stream " << i << " batch " << manager.loadedModels().jointNoEncProjBatchedK << " prompt "
                  << manager.promptId() << " shared-encoder " << (held.encoder == shared.encoder ? "yes" : "no")
                  << " shared-tokenizer " << (held.tokenizer == shared.tokenizer ? "yes" : "no") << "\n";
    }
    // Texts and failures get their full size before the threads start. Each thread writes only the
    // element of its own index, so no lock is needed and no vector moves underneath it.
    std::vector<std::string> texts(recordings.size());
    std::vector<std::exception_ptr> failures(recordings.size());
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing its own; the rest is
    // captured by reference and must stay alive until the joins below.
    for (std::size_t i = 0; i < recordings.size(); ++i)
        threads.emplace_back([&, i] {
            // An exception that escapes a thread's function ends the whole program, so it is
            // caught here and kept for the main thread.
            try {
                std::span<const float> rest(recordings[i]);
                constexpr std::size_t kBlock = 1600;  // 100 ms, a microphone's pace
                while (!rest.empty()) {
                    const auto block = rest.first(std::min(kBlock, rest.size()));
                    // Each thread works on its own recognizer, so its blocks go in strictly in
                    // order even though the recordings overlap in time.
                    managers[i]->processAudio(block);
                    rest = rest.subspan(block.size());
                }
                texts[i] = managers[i]->finish();
            } catch (...) {
                failures[i] = std::current_exception();
            }
        });
    // All the threads are joined before results are read or an exception is thrown. Destroying a
    // thread that is still joinable would end the program.
    for (auto& thread : threads) thread.join();
    // Rethrows the first failure in recording order, not the first in time: if 2 fails before 1,
    // the failure of 1 is the one reported. No final text is printed then.
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
    for (std::size_t i = 0; i < texts.size(); ++i) std::cout << "stream " << i << " final " << quotedPiece(texts[i]) << "\n";
}

// Takes positional arguments until none is left, so the required ones must be taken before it and
// finish called after. No recordings give an empty list.
std::vector<std::filesystem::path> remainingPositionals(commandline::CommandArguments& arguments) {
    std::vector<std::filesystem::path> files;
    while (const auto file = arguments.optionalPositional()) files.emplace_back(*file);
    return files;
}

// DIR is taken first and everything after it counts as a recording. With no recordings, only the
// description of the set is printed.
void runPreload(commandline::CommandArguments& arguments) {
    const auto language = arguments.value("--lang");
    const std::filesystem::path folder = arguments.positional("DIR");
    const auto audio = remainingPositionals(arguments);
    arguments.finish();
    // The preloaded set is a temporary that lives until printSharedSet returns, by which time its
    // threads are joined.
    printSharedSet(velomir::SharedNemotronMultilingualModels::preload(folder), audio, language);
}

// Names the variant for a language, then either just fetches its folder or preloads it and decodes
// the given recordings.
void runVariant(commandline::CommandArguments& arguments) {
    const auto language = arguments.value("--lang").value_or("");
    const auto chunkText = arguments.value("--chunk");
    const auto root = arguments.value("--root");
    const bool preload = arguments.flag("--preload");
    const bool offline = arguments.flag("--offline");
    const auto audio = remainingPositionals(arguments);
    arguments.finish();
    int chunkMs = 0;
    // A missing --chunk becomes an empty text, so one check below handles both a missing and a
    // malformed value.
    const std::string chunk = chunkText.value_or("");
    const auto [end, error] = std::from_chars(chunk.data(), chunk.data() + chunk.size(), chunkMs);
    // The whole text must be a number of at least 1: "160" passes, while "160ms" stops short of
    // the end and "0" and "-5" are too small.
    if (chunk.empty() || error != std::errc() || end != chunk.data() + chunk.size() || chunkMs < 1)
        throw commandline::UsageError("--chunk takes a chunk length in milliseconds, not '" + chunk + "'");
    // Without --preload there is no model set to decode with, so recordings are refused instead of
    // ignored.
    if (!audio.empty() && !preload) throw commandline::UsageError("recordings are decoded only with --preload");
    // Has to be switched on before the download calls below, as they are what it restrains.
    if (offline) velomir::ModelHub::setOfflineMode(true);
    const std::optional<std::filesystem::path> models = root ? std::optional<std::filesystem::path>(*root) : std::nullopt;
    std::cout << "variant " << velomir::SharedNemotronMultilingualModels::variantName(language) << "\n";
    // The plain form stops after printing the folder; no model is loaded for it.
    if (!preload) {
        std::cout << "folder " << velomir::SharedNemotronMultilingualModels::downloadVariant(language, chunkMs, models).string()
                  << "\n";
        return;
    }
    // The language only chooses the variant here. The recognizers are given none, unlike in
    // runPreload, which passes its --lang on to them.
    printSharedSet(velomir::SharedNemotronMultilingualModels::downloadAndPreload(language, chunkMs, models), audio,
                   std::nullopt);
}

// Takes the command word and leaves the other arguments for the handler, which checks them itself.
// An unknown word is a usage error, and the list of names appears in two messages here that must
// follow any added command.
void runNemotronMultilingual(commandline::CommandArguments& arguments) {
    const auto command = arguments.positional("COMMAND (load, stream, preload, variant)");
    if (command == "load") return runLoad(arguments);
    if (command == "stream") return runStream(arguments);
    if (command == "preload") return runPreload(arguments);
    if (command == "variant") return runVariant(arguments);
    throw commandline::UsageError("unknown ml-nemotron command '" + command + "' (load, stream, preload, variant)");
}

}  // namespace

// One group with four usage entries, all served by runNemotronMultilingual. The printed forms
// quoted in the help text mirror the output statements above and have to change with them.
CommandGroup nemotronMultilingualGroup() {
    return {"ml-nemotron",
            "the multilingual Nemotron streaming recognizer over a model folder",
            {{"ml-nemotron load DIR [--lang CODE] [--forced-prefix] [--terms TERMS]",
              "loads DIR (the forced prefix switched on first), sets the language CODE (none: automatic) and the\n"
              "      custom vocabulary TERMS (.json or text), and prints \"model STEM UNITS\" per loaded model,\n"
              "      \"stateful-encoder yes|no\", \"batch K\", \"bias none\" or \"bias applies|cannot apply\" with\n"
              "      \"candidate ID BONUS\" per first token of a term, \"chunk-ms N\", \"prompt N\", \"last-token N\"\n"
              "      and \"language \"CODE\"\" (or \"no language\")"},
             {"ml-nemotron stream DIR AUDIO [--lang CODE] [--forced-prefix] [--punct] [--terms TERMS]\n"
              "      [--feed STEPS] [--tick-clock] [--cleanup]",
              "loads DIR as load does, then streams AUDIO (100 ms per processAudio call, or the STEPS:\n"
              "      process:N and append:N, comma-separated, each printing \"process N \"RESULT\" | append N\n"
              "      processed C pending S\") and finishes (--punct: with terminal punctuation); prints\n"
              "      \"partial TEXT\" per chunk that emitted, \"final \"TEXT\"\", the language, \"summary tokens N\n"
              "      chunks N\", \"token START END \"PIECE\"\" per timing, \"timings-after-finish N\", the counters\n"
              "      (\"chunks C processed P skipped S pending N\", \"nanos prep P enc E dec D\", \"windows W\n"
              "      all-blank A hit H\", \"rescue blank-spans S recovered R\") and \"state last-token N\n"
              "      cache-len N\", the last five also when it fails. --tick-clock: a clock that\n"
              "      moves 1 ms per reading, so the counters count stages; --cleanup: releases the models first"},
             {"ml-nemotron preload DIR [AUDIO...] [--lang CODE]",
              "preloads DIR as one shared model set and prints \"model STEM\" per model it holds,\n"
              "      \"stateful-encoder yes|no\" and \"chunk-ms N\"; then builds one recognizer from the set per AUDIO\n"
              "      (language CODE set after), prints \"stream I batch K prompt N shared-encoder yes|no\n"
              "      shared-tokenizer yes|no\", decodes all of them at once, each on its own thread, and prints\n"
              "      \"stream I final \"TEXT\"\""},
             {"ml-nemotron variant --lang CODE --chunk MS [--root R] [--offline] [--preload [AUDIO...]]",
              "prints \"variant latin|multilingual\" for CODE, then fetches that variant's MS folder of the\n"
              "      multilingual repository into R (none: the models folder) or takes it from the cache, and\n"
              "      prints \"folder PATH\"; --offline forbids the hub; --preload: preloads it instead and prints what\n"
              "      preload does"}},
            runNemotronMultilingual};
}

}  // namespace velomirdev
