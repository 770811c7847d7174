/*
 * Drives the natural voice from the command line and prints what it costs in time, processor use
 * and memory. run parses the arguments, sets environment variables and log switches, and calls
 * runMode, whose exceptions it turns into an exit status. runMode installs and loads the pack,
 * then either hands over to runPieces or times each text with runText. Timed runs pull audio
 * straight from engine sessions, while readAloud sends text through the shared Speaker.
 * NaturalVoice::shared() keeps the loaded voice across these steps, so the order of loading,
 * reading and unloading shapes the figures.
 */
#include "Sources/Quendra/Shell/PocketTest.hpp"

#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/ReadAloud/PocketPieces.hpp"
#include "Sources/Quendra/ReadAloud/NaturalVoice.hpp"
#include "Sources/Quendra/ReadAloud/ReadLanguage.hpp"
#include "Sources/Quendra/ReadAloud/ReadingSpeaker.hpp"
#include "Sources/Quendra/ReadAloud/ReplyClips.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstantsLoader.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSynthesizerLog.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"
#include "Platform/Foundation/Clock.hpp"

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

// Turns sample counts into seconds (48000 samples are 2 s) and is the rate given to the WAV
// writer. The audio is a single channel, so samples need no further division.
constexpr double kSampleRate = 24000;

const char* const kOneSentence = "Read Aloud now speaks with the natural voice.";
const char* const kLongMessage =
    "The build finished a few minutes ago and every test passed, so the new version is ready for your trial. "
    "Reading aloud has moved from the old system voice to the natural voice, which now runs entirely on this "
    "computer, so nothing you ask it to read ever leaves your machine. The first read after a restart takes a "
    "moment longer while the voice loads, and after that it starts at once. If the natural voice cannot be loaded "
    "for any reason, Quendra falls back to the desktop's own voice and says so in the log. You can stop a read at "
    "any time by pressing the dictation hotkey or the Escape key, and the next read starts with a fresh voice. "
    "Tell us how it sounds and whether anything is read in a way you did not expect.";

// A chat reply on one line: a header (desk and assistant, message number, time and zone, a
// reply arrow to an earlier message and a handle), then a question about two builds.
const char* const kOwnersFirstSentence =
    "Build desk \u00b7 Quendra assistant #5123 09:41 CET \u21aa #5120 @mira: could you tell me whether build "
    "202610281151 or build 202610281152 is the one that passed the signing check this morning, and which of them "
    "we should hand to the testers, Anna?";
// One run-on sentence of build numbers, message numbers and times.
const char* const kLongSentence =
    "Message #5120 at 09:41 CET said build 202610281151 passed, message #5121 at 09:42 CET said build 202610281152 "
    "failed, message #5122 at 09:43 CET said build 202610281151 was signed again, message #5123 at 09:44 CET asked "
    "whether build 202610281152 could be rebuilt, message #5124 at 09:45 CET said build 202610281151 would ship, "
    "message #5125 at 09:46 CET said build 202610281152 would wait, message #5126 at 09:47 CET asked about build "
    "202610281151 once more, message #5127 at 09:48 CET asked about build 202610281152 again, and message #5128 at "
    "09:49 CEST said that build 202610281152 would be looked at later this evening.";

void print(const std::string& line) { writeAll(STDOUT_FILENO, "pocket-test: " + line + "\n"); }


// Counts stretches between blanks. Two blanks in a row give an empty stretch, which is skipped, so
// "a  b" counts 2. std::min turns "not found" into the text's size, which counts the last word and
// ends the loop. Tabs and line breaks do not separate words here.
int wordCount(const std::string& text) {
    int count = 0;
    for (std::size_t start = 0; start < text.size();) {
        const auto blank = std::min(text.find(' ', start), text.size());
        if (blank > start) ++count;
        start = blank + 1;
    }
    return count;
}

// memoryLine already carries the "pocket-test: " prefix, so the line bypasses print, which would
// add it twice.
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

// The text is cut into sentences once, outside the timing. Each run opens a new session on the
// same loaded engine and sends all sentences before the first frame is taken, so "first audio"
// covers opening the session and sending as well as making the first frame.
void runText(const NamedText& named, velomir::SpeechSynthesizer& engine, long long runs) {
    const auto sentences = ReadAloud::sentences(named.text);
    // Names the folder for the WAV files. Unset or empty means nothing is saved.
    const char* saveFolder = std::getenv("QUENDRA_POCKET_SAVE");
    for (int run = 1; run <= runs; ++run) {
        const auto start = Clock::now();
        const double cpuStart = foundation::SystemProcessInfo::shared().cpuSeconds();
        auto session = engine.startSession({});
        for (const auto& sentence : sentences) session->send(sentence);
        session->finishInput();
        std::vector<float> samples;
        // -1 stands for "no frame yet". A session that yields no frames leaves it there, and the
        // line then reports -1.000s.
        double firstAudio = -1;
        // next gives an empty value once the session is done, which ends the loop.
        while (auto frame = session->next()) {
            if (firstAudio < 0) firstAudio = foundation::secondsSince(start);
            samples.insert(samples.end(), frame->samples.begin(), frame->samples.end());
        }
        if (saveFolder && *saveFolder) saveSamples(samples, saveFolder, named.name, run);
        const double wall = foundation::secondsSince(start);
        const double cpu = foundation::SystemProcessInfo::shared().cpuSeconds() - cpuStart;
        const double audio = static_cast<double>(samples.size()) / kSampleRate;
        // RTF is making time over audio length: 1.2 s of work for 4.8 s of audio is 0.250, and
        // below 1 is faster than playback. CPU is processor time over elapsed time, so 2.4 s spent
        // within 1.2 s reads 200%, as with two busy cores. The 0.001 floors avoid a division by
        // zero when there is no audio or no measurable time.
        print(named.name + " run " + std::to_string(run) + ": first audio " + fixedDecimal(firstAudio, 3) + "s, made " +
              fixedDecimal(audio, 2) + "s of audio in " + fixedDecimal(wall, 2) + "s, RTF " +
              fixedDecimal(wall / std::max(audio, 0.001), 3) + ", CPU " +
              fixedDecimal(cpu * 100 / std::max(wall, 0.001), 0) + "%");
    }
}

foundation::MainLoop& mainLoop() { return foundation::RunLoop::main(); }

void readAloud(const std::string& text, bool cue) { readThroughSpeaker(Speaker::shared(), mainLoop(), text, cue); }

// The largest layer offset of the voice's cache snapshot, its sequence length without layers,
// its prompt length and one without a snapshot.
std::int64_t conditioningPositions(const velomir::PocketTtsVoiceData& voice) {
    if (!voice.cacheSnapshot) return voice.promptLength + 1;
    if (voice.cacheSnapshot->layers.empty()) return voice.cacheSnapshot->cacheSeqLen;
    std::int64_t largest = 0;
    // The layer that reaches furthest decides: offsets 120 and 126 give 126.
    for (const auto& layer : voice.cacheSnapshot->layers) largest = std::max(largest, layer.offset);
    return largest;
}

// Sends the whole text in a single call, where runText sends it sentence by sentence, to see
// whether the engine copes with it uncut. A std::exception becomes a FAILED line instead of ending
// the mode, so runPieces carries on with its next check.
void sayWhole(const std::string& name, const std::string& text, velomir::SpeechSynthesizer& engine) {
    const std::string size = std::to_string(unicode::characterCount(text)) + " chars, " +
                             std::to_string(PocketRead::weight(text)) + " units";
    // Declared outside the try so that the handler can still report how much audio came before the
    // failure: 60000 samples read as 2.5s.
    std::size_t samples = 0;
    try {
        auto session = engine.startSession({});
        session->send(text);
        session->finishInput();
        while (auto frame = session->next()) samples += frame->samples.size();
    } catch (const std::exception& error) {
        print("whole " + name + " (" + size + "): FAILED after " + fixedDecimal(double(samples) / kSampleRate, 1) +
              "s of audio: " + error.what());
        return;
    }
    print("whole " + name + " (" + size + "): ok, " + fixedDecimal(double(samples) / kSampleRate, 1) + "s of audio");
}

void runPieces(const NaturalVoice::Pack& pack, velomir::SpeechSynthesizer& engine) {
    // runMode can fall back to a pack that is not Pocket's, so the Pocket voice loader is used for
    // a "pocket" pack alone. The voice is loaded here just to report its conditioning length; the
    // engine is already loaded.
    if (pack.engine == "pocket") {
        const auto folder = NaturalVoice::folder(pack, NaturalVoice::packsFolder());
        const auto voice = velomir::PocketTtsConstantsLoader::loadVoice(pack.voice, folder);
        print("voice " + pack.voice + " conditioning takes " + std::to_string(conditioningPositions(voice)) +
              " of 512 cache positions");
    }
    sayWhole("owner's first sentence", kOwnersFirstSentence, engine);
    sayWhole("600-char sentence", kLongSentence, engine);
    // Has to come before the lookup below, which would report a clip not made yet as "missing".
    NaturalVoice::shared().makeClips(pack);
    const auto clip = PocketRead::existingClip(pack, "Reading.");
    print("reading clip " + PocketRead::clipURL(pack, "Reading.").string() + ": " +
          (clip ? fixedDecimal(double(clip->size()) / kSampleRate, 2) + "s" : std::string("missing")));
    for (const auto& [name, text] : std::vector<NamedText>{{"owner's first sentence", kOwnersFirstSentence},
                                                           {"1300-char text", PocketRead::sampleText()}}) {
        // These pieces are only counted and weighed for the report. readAloud below is given the
        // uncut text.
        const auto pieces = PocketRead::pieces(text, PocketRead::readingWeight);
        int largest = 0;
        for (const auto& piece : pieces) largest = std::max(largest, PocketRead::weight(piece));
        print(name + ": " + std::to_string(unicode::characterCount(text)) + " chars in " + std::to_string(pieces.size()) +
              " pieces, largest " + std::to_string(largest) + " units");
        const auto start = Clock::now();
        readAloud(text, true);
        print(name + " read through Speaker in " + fixedDecimal(foundation::secondsSince(start), 1) +
              "s (any failure is logged above as \"Pocket failed\")");
    }
}

// The text starts as "[", so a size above 1 means a key is already in and a comma is due. No keys
// give [], two give ["a", "b"].
std::string loadedKeysText() {
    std::string text = "[";
    for (const auto& key : NaturalVoice::shared().loadedKeys()) text += (text.size() > 1 ? ", \"" : "\"") + key + "\"";
    return text + "]";
}

// Watches whether the voice is still loaded some time after a read. The manager call is made for
// its loading, since runMode may have unloaded the voice for its memory lines.
void idleCheck(const NaturalVoice::Pack& pack) {
    NaturalVoice::shared().manager(pack);
    readAloud(kOneSentence, false);
    print(std::string("idle: read done, keep ready ") + (NaturalVoice::keepReadyOverride() ? "true" : "false") +
          ", loaded " + loadedKeysText());
    // Running the main loop instead of sleeping lets work queued on it go ahead during the wait.
    // The second wait adds 15 s to these 50, hence the 65 in the last line.
    mainLoop().runFor(50);
    print("idle: after 50s loaded " + loadedKeysText());
    mainLoop().runFor(15);
    print("idle: after 65s loaded " + loadedKeysText());
}

int runMode(const Options& options) {
    // The English pack that reads: Pocket's when it is installed (or a mirror has it), else Kokoro's.
    const auto pack = NaturalVoice::readingPack("en", Settings::shared()).value_or(NaturalVoice::english());
    print("folder " + NaturalVoice::folder(pack, NaturalVoice::packsFolder()).string());
    // Asked before the download, because afterwards the pack is there either way and the line
    // could not tell "already there" from "done in".
    const bool wasInstalled = NaturalVoice::isInstalled(pack);
    auto start = Clock::now();
    NaturalVoice::download(pack);
    print(std::string("download ") + (wasInstalled ? "(already there)" : "done in") + " " +
          fixedDecimal(foundation::secondsSince(start), 1) + "s, " + std::to_string(NaturalVoice::locatePack(pack)) +
          " bytes on disk");
    // Ends before the voice is loaded, so --download-only wins over --pieces, --speak, --memory
    // and --idle-test.
    if (options.downloadOnly) return 0;
    if (options.memory) printMemory("before loading");
    start = Clock::now();
    const auto manager = NaturalVoice::shared().manager(pack);
    print("load " + fixedDecimal(foundation::secondsSince(start), 2) + "s");
    if (options.memory) printMemory("loaded, idle");
    // --pieces replaces the timed runs: the run count, a custom text, --speak and --idle-test have
    // no effect with it.
    if (options.pieces) {
        runPieces(pack, *manager);
        return 0;
    }
    for (const auto& named : textsToRun(options)) {
        runText(named, *manager, options.runs);
        if (options.speak) {
            // A clock of its own, so the time read through the Speaker leaves out the runs before
            // it.
            const auto spoken = Clock::now();
            readAloud(named.text, false);
            print(named.name + " read through Speaker in " + fixedDecimal(foundation::secondsSince(spoken), 2) + "s");
        }
        if (options.memory) printMemory("after making " + named.name);
    }
    // Memory is read 3 s after the unload and again 12 s later, 15 s in all, so a slow release
    // shows as a difference between the two lines.
    if (options.memory) {
        NaturalVoice::shared().unload(pack.language, "pocket-test");
        std::this_thread::sleep_for(std::chrono::seconds(3));
        printMemory("unloaded");
        std::this_thread::sleep_for(std::chrono::seconds(12));
        printMemory("unloaded 15s");
    }
    if (!options.idleTest) return 0;
    idleCheck(pack);
    if (options.memory) printMemory("after idle unload");
    return 0;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    // The default of 3 stays when "--runs" is absent, is the last word or is followed by something
    // that is not a number.
    if (const auto index = indexOfOption(arguments, "--runs"))
        if (const auto count = intAfterOption(*index, arguments)) options.runs = *count;
    // Words are compared with the count's plain form wherever they stand. "--runs 05 hi" reads 5
    // but keeps "05" in the text, since "05" is not "5"; with the default count, "3 hi" leaves
    // just "hi".
    const std::string runsText = std::to_string(options.runs);
    // Starts at 2 to pass over the program's name and the mode option itself.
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

// Custom words are joined by single blanks into one text, so "hello" "there" is timed as "hello
// there". The long built-in text takes its name from a count of its words, so the label follows
// any edit of the text.
std::vector<NamedText> textsToRun(const Options& options) {
    if (!options.words.empty()) {
        std::string text;
        for (const auto& word : options.words) text += (text.empty() ? "" : " ") + word;
        return {{"text", text}};
    }
    return {{"1 sentence", kOneSentence}, {std::to_string(wordCount(kLongMessage)) + " words", kLongMessage}};
}

// Blanks are the only characters replaced, which is enough for the names textsToRun gives.
std::string savedFileName(const std::string& name, int run) {
    std::string stem = name;
    std::replace(stem.begin(), stem.end(), ' ', '-');
    return stem + "-" + std::to_string(run) + ".wav";
}

// A megabyte is 1024 × 1024 = 1048576 bytes here, so 3145728 bytes print as 3 MB.
std::string memoryLine(const std::string& label, std::uint64_t residentBytes, std::uint64_t peakBytes) {
    const auto megabytes = [](std::uint64_t bytes) { return fixedDecimal(static_cast<double>(bytes) / 1048576.0, 0); };
    return "pocket-test: memory " + label + ": phys_footprint " + megabytes(residentBytes) + " MB, peak " +
           megabytes(peakBytes) + " MB";
}

// Returns 2 for a bad count, 1 when runMode throws a std::exception and otherwise runMode's own
// status. The count is checked first, so a usage error changes no environment variable or log
// switch.
int run(const std::vector<std::string>& arguments) {
    const auto options = parseOptions(arguments);
    if (options.runs < 1) {
        writeAll(STDERR_FILENO,
                 "Usage: quendra --pocket-test [--runs N (1 or more)] [--memory] [--download-only] "
                 "[--loud] [--speak] [--pieces] [--idle-test] [text...]\n");
        return 2;
    }
    ::setenv("QUENDRA_POCKET_VOICE", "1", 1);
    // With --loud the variable keeps whatever value the caller's environment gave it. These
    // variables are set before runMode starts the voice code, because setenv must not run while
    // other threads read the environment. For QUENDRA_KEEP_VOICE_READY a value from the caller
    // wins over the "1".
    if (!options.loud) ::setenv("QUENDRA_SILENT", "1", 1);
    ::setenv("QUENDRA_KEEP_VOICE_READY",
             std::getenv("QUENDRA_KEEP_VOICE_READY") ? std::getenv("QUENDRA_KEEP_VOICE_READY") : "1", 1);
    // Puts the log's lines on standard output among the measurements, where the tests of the whole
    // mode look for both.
    appLogToStandardOutput = true;
    // Whether spoken text is logged follows the user's setting for dictated text.
    velomir::PocketTtsSynthesizer::setLogsSpokenText(Settings::shared().logDictatedText.get());
    try {
        return runMode(options);
    } catch (const std::exception& error) {
        writeAll(STDERR_FILENO, std::string("pocket-test: ") + error.what() + "\n");
        return 1;
    }
}

}  // namespace quendra::PocketTest
