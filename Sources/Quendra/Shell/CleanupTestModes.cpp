#include "Sources/Quendra/Shell/CleanupTestModes.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Dictation/FinishText.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Finishing/LocalModelSettings.hpp"
#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"
#include "Velomir/Audio/AudioConverter.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quendra {
namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The settings' model server, and which model it serves (or why none).
void printLanguageModel() {
    useLocalModel(LocalModelChoice::of(Settings::shared()));
    auto& model = foundationmodels::systemLanguageModel();
    model.availability();
    printLine("language model: " + model.description());
}

// How long a speaker takes to say `text`: 150 words a minute, at most 30 s.
double speechSeconds(const std::string& text) {
    constexpr double wordsPerSecond = 2.5, longest = 30;
    size_t words = 0;
    bool inWord = false;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        if (!blank && !inWord) ++words;
        inWord = !blank;
    }
    return std::min(longest, static_cast<double>(words) / wordsPerSecond);
}

}  // namespace

void runCleanupLevels(const std::function<std::string()>& transcribe, Cleaner& cleaner, const std::string& app,
                      const std::function<void()>& pause, const std::function<void(const std::string&)>& print) {
    using enum CleanupLevel;
    for (const CleanupLevel level : {literal, light, paragraphs, smart}) {
        cleaner.prewarm(app);
        pause();
        const auto started = Clock::now();
        const std::string raw = transcribe();
        const auto transcribed = Clock::now();
        CleanResult cleaned = cleaner.clean(raw, level, app, false);
        if (level == paragraphs && !isTerminal(app) && cleaned.text.find('\n') == std::string::npos)
            cleaned.text = addParagraphs(cleaned.text);
        std::string line = "[";
        line.append(title(level)).append("] asr=").append(fixedColumn(millisecondsBetween(started, transcribed), 0));
        line.append("ms cleanup=").append(fixedColumn(millisecondsBetween(transcribed, Clock::now()), 0));
        line.append("ms ai=").append(cleaned.ok ? "yes" : "no");
        print(line);
        print("  raw: " + raw + "\n  out: " + cleaned.text);
    }
}

int runTestMode(const std::vector<std::string>& arguments) {
    const std::vector<float> samples = velomir::AudioConverter().resampleAudioFile(arguments[2]);
    const std::string app = arguments.size() > 3 ? arguments[3] : "Notes";
    Transcriber transcriber(chosenSpeechModel());
    Cleaner cleaner;
    transcriber.load();
    printLanguageModel();
    runCleanupLevels([&] { return transcriber.transcribe(samples); }, cleaner, app,
                     [] { std::this_thread::sleep_for(std::chrono::seconds(3)); }, printLine);
    return 0;
}

int runCommandTestMode(const std::vector<std::string>& arguments) {
    const std::string& instruction = arguments[2];
    printLine(std::string("is instruction: ") + (Cleaner::isEditInstruction(instruction) ? "true" : "false"));
    printLanguageModel();
    const auto started = Clock::now();
    Cleaner cleaner;
    cleaner.setTrace(printLine);
    const EditResult edited = cleaner.edit(arguments[3], instruction);
    printLine("rewrite=" + fixedColumn(millisecondsBetween(started, Clock::now()), 0) + "ms\n" +
              edited.text.value_or("(failed)"));
    if (edited.note) printLine("why: " + *edited.note);
    return 0;
}

int runFinishTestMode(const std::vector<std::string>& arguments) {
    const Settings& settings = Settings::shared();
    DictationText::FinishInput input;
    input.text = arguments[2];
    input.app = arguments.size() > 3 ? arguments[3] : "Notes";
    for (const auto& profile : settings.appProfiles.get())
        if (unicode::lowercased(profile.name) == unicode::lowercased(input.app) || profile.bundleID == input.app)
            input.profile = profile;
    input.level = input.profile && input.profile->cleanup ? *input.profile->cleanup : settings.cleanup.get();
    input.readPhrase = settings.readPhrase;
    input.readAloud = settings.readPhraseActive();
    input.dictionary = settings.dictionary;
    input.snippets = settings.snippets;
    input.trace = printLine;
    printLanguageModel();
    printLine("app: " + input.app + ", level " + std::string(title(input.level)) +
              (input.profile ? " (its app profile)" : ""));
    Cleaner cleaner;
    cleaner.setTrace(printLine);
    if (foundationmodels::systemLanguageModel().availability() == foundationmodels::Availability::available) {
        // As in a recording: the cleaner is prewarmed at its start and the words take their time.
        const double speech = speechSeconds(input.text);
        cleaner.prewarm(input.app);
        printLine("prewarm, then " + fixedColumn(speech, 1) + " s of speech");
        std::this_thread::sleep_for(std::chrono::duration<double>(speech));
    }
    const auto started = Clock::now();
    const DictationText::Result finished = DictationText::finishText(input, cleaner);
    printLine("finishing=" + fixedColumn(millisecondsBetween(started, Clock::now()), 0) + "ms");
    printLine("how: " + finished.how);
    printLine("pasted: " + finished.text);
    return 0;
}

}  // namespace quendra
