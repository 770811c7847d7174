// stream: a recording pushed through a streaming recognizer block by block, as live audio
// arrives, printing the running transcript and the final text. --eou runs the end-of-utterance
// recognizer (StreamingEouAsrManager) at a chunk size.
#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Velomir/ASR/Streaming/StreamingEouAsrManager.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <cmath>
#include <iostream>

namespace velomirdev {
namespace {

// A tenth of a second per push at 16 kHz, the pace of a microphone's buffers.
constexpr std::uint32_t kPushFrames = 1600;

std::string chunkSizeNames() {
    std::string names;
    for (const auto size : velomir::allCases<velomir::StreamingChunkSize>())
        names += (names.empty() ? "" : ", ") + std::string(velomir::rawValue(size));
    return names;
}

// Hands the file to `push` in buffers of its own format, kPushFrames frames each.
template <typename Push>
void pushFile(const std::filesystem::path& file, Push&& push) {
    avfoundation::AVAudioFile reader(file);
    auto buffer = avfoundation::AVAudioPCMBuffer::make(reader.processingFormat(), kPushFrames);
    for (;;) {
        reader.read(*buffer, kPushFrames);
        if (buffer->frameLength() == 0) return;
        push(*buffer);
    }
}

void runEndOfUtterance(commandline::CommandArguments& arguments, const std::string& sizeName) {
    const auto debounceText = arguments.value("--debounce");
    const bool timestamps = arguments.flag("--timestamps");
    const auto dumpFile = arguments.value("--dump-features");
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    const auto size = velomir::fromRawValue<velomir::StreamingChunkSize>(sizeName);
    if (!size) throw commandline::UsageError("unknown chunk size '" + sizeName + "' (one of " + chunkSizeNames() + ")");
    const double debounce = debounceText ? commandline::numberOption(*debounceText, "--debounce", 0, 600000) : 1280;
    if (debounce != std::floor(debounce)) throw commandline::UsageError("--debounce takes whole milliseconds, not '" + *debounceText + "'");
    inputFile(file);

    velomir::StreamingEouAsrManager manager(coreml::MLModelConfiguration{}, *size, int(debounce), dumpFile.has_value());
    manager.setPartialCallback([](const std::string& text) { std::cout << "partial " << text << "\n"; });
    manager.setEouCallback([](const std::string& text) { std::cout << "end of utterance " << text << "\n"; });
    manager.loadModels();
    pushFile(file, [&](const avfoundation::AVAudioPCMBuffer& buffer) { manager.process(buffer); });
    // The token lists go with finish, so they are read before it: its last, padded chunk (the end
    // of the recording) adds its tokens to the text only.
    const auto times = manager.tokenTimestampsMs();
    const auto pieces = manager.rawTokenStrings();
    const auto ends = manager.eouTimestampsMs();
    const auto text = manager.finish();
    if (timestamps)
        for (std::size_t i = 0; i < times.size() && i < pieces.size(); ++i)
            std::cout << "token " << times[i] << " " << quotedPiece(pieces[i]) << "\n";
    for (const auto end : ends) std::cout << "end " << end << "\n";
    std::cout << "final " << text << "\n" << manager.displayName() << "\n";
    if (dumpFile) manager.dumpFeatures(*dumpFile);
}

void runStream(commandline::CommandArguments& arguments) {
    const auto eou = arguments.value("--eou");
    if (!eou) throw commandline::UsageError("stream needs --eou SIZE (one of " + chunkSizeNames() + ")");
    runEndOfUtterance(arguments, *eou);
}

}  // namespace

CommandGroup streamGroup() {
    return {"stream",
            "pushes a file through a streaming recognizer as live audio",
            {{"stream --eou SIZE FILE [--debounce MS] [--timestamps] [--dump-features OUT.json]",
              "the end-of-utterance recognizer at chunk SIZE (" + chunkSizeNames() + "), fed 100 ms at a time:\n"
              "      \"partial TEXT\" after each chunk with tokens, \"end of utterance TEXT\" when an end is\n"
              "      confirmed (after MS of token-free audio, 1280 unless given), then \"token MS \"PIECE\"\" per\n"
              "      token with --timestamps (decoded before the last, padded chunk), \"end MS\" per confirmed end,\n"
              "      \"final TEXT\" and the model's name; --dump-features writes the mel features the encoder saw"}},
            runStream};
}

}  // namespace velomirdev
