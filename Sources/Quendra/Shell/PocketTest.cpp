#include "Sources/Quendra/Shell/PocketTest.hpp"

#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/ReadAloud/PocketVoice.hpp"
#include "Sources/Quendra/ReadAloud/ReadLanguage.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "Velomir/TTS/Pocket/PocketTtsManager.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSession.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSynthesizerLog.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace quendra::PocketTest {

namespace {

using foundation::fixedDecimal;
using foundation::writeAll;
using Clock = std::chrono::steady_clock;

constexpr double kSampleRate = 24000;
constexpr const char* kVoice = "azelma";
constexpr float kTemperature = 0.7f;

const char* const kOneSentence = "Read Aloud now speaks with the natural voice.";
const char* const kLongMessage =
    "The build finished a few minutes ago and every test passed, so the new version is ready for your trial. "
    "Reading aloud has moved from the old system voice to the natural voice, which now runs entirely on this "
    "computer, so nothing you ask it to read ever leaves your machine. The first read after a restart takes a "
    "moment longer while the voice loads, and after that it starts at once. If the natural voice cannot be loaded "
    "for any reason, Quendra falls back to the desktop's own voice and says so in the log. You can stop a read at "
    "any time by pressing the dictation hotkey or the Escape key, and the next read starts with a fresh voice. "
    "Tell us how it sounds and whether anything is read in a way you did not expect.";

void print(const std::string& line) { writeAll(STDOUT_FILENO, "pocket-test: " + line + "\n"); }

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int wordCount(const std::string& text) {
    int count = 0;
    for (std::size_t start = 0; start < text.size();) {
        const auto blank = std::min(text.find(' ', start), text.size());
        if (blank > start) ++count;
        start = blank + 1;
    }
    return count;
}

void printMemory(const std::string& label) {
    const auto& process = foundation::SystemProcessInfo::shared();
    writeAll(STDOUT_FILENO, memoryLine(label, process.residentBytes(), process.peakResidentBytes()) + "\n");
}

void saveSamples(const std::vector<float>& samples, const std::string& folder, const std::string& name, int run) {
    avfoundation::WAVFileWriter writer(std::filesystem::path(folder) / savedFileName(name, run), kSampleRate, 1,
                                       avfoundation::WAVFileWriter::SampleFormat::float32);
    writer.write(samples);
    writer.close();
}

void runText(const NamedText& named, velomir::PocketTtsManager& manager, long long runs) {
    const auto sentences = ReadAloud::sentences(named.text);
    const char* saveFolder = std::getenv("QUENDRA_POCKET_SAVE");
    for (int run = 1; run <= runs; ++run) {
        const auto start = Clock::now();
        const double cpuStart = foundation::SystemProcessInfo::shared().cpuSeconds();
        auto session = manager.makeSession(std::string(kVoice), std::nullopt, kTemperature);
        for (const auto& sentence : sentences) session->send(sentence);
        session->finishInput();
        std::vector<float> samples;
        double firstAudio = -1;
        while (auto frame = session->frames().next()) {
            if (firstAudio < 0) firstAudio = secondsSince(start);
            samples.insert(samples.end(), frame->samples.begin(), frame->samples.end());
        }
        if (saveFolder && *saveFolder) saveSamples(samples, saveFolder, named.name, run);
        const double wall = secondsSince(start);
        const double cpu = foundation::SystemProcessInfo::shared().cpuSeconds() - cpuStart;
        const double audio = static_cast<double>(samples.size()) / kSampleRate;
        print(named.name + " run " + std::to_string(run) + ": first audio " + fixedDecimal(firstAudio, 3) + "s, made " +
              fixedDecimal(audio, 2) + "s of audio in " + fixedDecimal(wall, 2) + "s, RTF " +
              fixedDecimal(wall / std::max(audio, 0.001), 3) + ", CPU " +
              fixedDecimal(cpu * 100 / std::max(wall, 0.001), 0) + "%");
    }
}

int runMode(const Options& options) {
    const auto& pack = PocketVoice::english();
    print("folder " + PocketVoice::folder(pack, PocketVoice::packsFolder()).string());
    const bool wasInstalled = PocketVoice::isInstalled(pack);
    auto start = Clock::now();
    PocketVoice::download(pack);
    print(std::string("download ") + (wasInstalled ? "(already there)" : "done in") + " " +
          fixedDecimal(secondsSince(start), 1) + "s, " + std::to_string(PocketVoice::locatePack(pack)) +
          " bytes on disk");
    if (options.downloadOnly) return 0;
    if (options.memory) printMemory("before loading");
    start = Clock::now();
    const auto manager = PocketVoice::shared().manager(pack);
    print("load " + fixedDecimal(secondsSince(start), 2) + "s");
    if (options.memory) printMemory("loaded, idle");
    for (const auto& named : textsToRun(options)) {
        runText(named, *manager, options.runs);
        if (options.memory) printMemory("after making " + named.name);
    }
    if (options.memory) {
        PocketVoice::shared().unload(pack.language, "pocket-test");
        std::this_thread::sleep_for(std::chrono::seconds(3));
        printMemory("unloaded");
        std::this_thread::sleep_for(std::chrono::seconds(12));
        printMemory("unloaded 15s");
    }
    return 0;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    if (const auto index = indexOfOption(arguments, "--runs"))
        if (const auto count = intAfterOption(*index, arguments)) options.runs = *count;
    const std::string runsText = std::to_string(options.runs);
    for (std::size_t index = 2; index < arguments.size(); ++index) {
        const auto& word = arguments[index];
        if (word == "--loud")
            options.loud = true;
        else if (word == "--speak")
            options.speak = true;
        else if (word == "--memory")
            options.memory = true;
        else if (word == "--idle-test")
            options.idleTest = true;
        else if (word == "--download-only")
            options.downloadOnly = true;
        else if (word == "--pieces")
            options.pieces = true;
        if (word == "--download-only" || word == "--speak" || word == "--loud" || word == "--memory" ||
            word == "--idle-test" || word == "--runs" || word == runsText)
            continue;
        options.words.push_back(word);
    }
    return options;
}

std::vector<NamedText> textsToRun(const Options& options) {
    if (!options.words.empty()) {
        std::string text;
        for (const auto& word : options.words) text += (text.empty() ? "" : " ") + word;
        return {{"text", text}};
    }
    return {{"1 sentence", kOneSentence}, {std::to_string(wordCount(kLongMessage)) + " words", kLongMessage}};
}

std::string savedFileName(const std::string& name, int run) {
    std::string stem = name;
    std::replace(stem.begin(), stem.end(), ' ', '-');
    return stem + "-" + std::to_string(run) + ".wav";
}

std::string memoryLine(const std::string& label, std::uint64_t residentBytes, std::uint64_t peakBytes) {
    const auto megabytes = [](std::uint64_t bytes) { return fixedDecimal(static_cast<double>(bytes) / 1048576.0, 0); };
    return "pocket-test: memory " + label + ": phys_footprint " + megabytes(residentBytes) + " MB, peak " +
           megabytes(peakBytes) + " MB";
}

int run(const std::vector<std::string>& arguments) {
    const auto options = parseOptions(arguments);
    for (const auto* waiting : {"--pieces", "--speak", "--idle-test"})
        if (hasOption(arguments, waiting)) {
            writeAll(STDERR_FILENO, std::string("pocket-test: ") + waiting +
                                        " needs the read-aloud speaker, which this build does not have yet\n");
            return 2;
        }
    if (options.runs < 1) {
        writeAll(STDERR_FILENO,
                 "Usage: quendra --pocket-test [--runs N (1 or more)] [--memory] [--download-only] "
                 "[--loud] [text...]\n");
        return 2;
    }
    ::setenv("QUENDRA_POCKET_VOICE", "1", 1);
    if (!options.loud) ::setenv("QUENDRA_SILENT", "1", 1);
    ::setenv("QUENDRA_KEEP_VOICE_READY",
             std::getenv("QUENDRA_KEEP_VOICE_READY") ? std::getenv("QUENDRA_KEEP_VOICE_READY") : "1", 1);
    appLogToStandardOutput = true;
    velomir::PocketTtsSynthesizer::setLogsSpokenText(Settings::shared().logDictatedText.get());
    try {
        return runMode(options);
    } catch (const std::exception& error) {
        writeAll(STDERR_FILENO, std::string("pocket-test: ") + error.what() + "\n");
        return 1;
    }
}

}  // namespace quendra::PocketTest
