/*
 * Runs the finishing steps from the command line and prints what they gave and how long they took.
 * Each mode points the language model at the server in the shared settings and passes its text
 * through one Cleaner; the edit and finish modes also print the cleaner's trace among the results.
 * Arguments are read by position from index 2, so the caller must have checked how many there are.
 */
#include "Sources/Quendra/Shell/CleanupTestModes.hpp"

#include "Platform/FoundationModels/LocalServerModel.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Dictation/FinishText.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Finishing/FirstWithin.hpp"
#include "Sources/Quendra/Finishing/LocalModelSettings.hpp"
#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"
#include "Sources/Quendra/Finishing/ServerWarmUp.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"
#include "Velomir/Audio/AudioConverter.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

namespace quendra {
namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The settings' model server, and which model it serves (or why none).
void printLanguageModel() {
    // The choice must be made before the model is asked. The result of availability() is dropped;
    // the call comes ahead of description(), whose text names the model or says that no server
    // answers.
    useLocalModel(LocalModelChoice::of(Settings::shared()));
    auto& model = foundationmodels::systemLanguageModel();
    model.availability();
    printLine("language model: " + model.description());
}

// How long a speaker takes to say `text`: 150 words a minute, at most 30 s.
double speechSeconds(const std::string& text) {
    // Words are counted at their first character, so double spaces add none. "Let's meet on
    // Tuesday, no wait, Thursday at the cafe." has 10 words and gives 10 / 2.5 = 4.0 s. From 75
    // words on the cap holds, and an empty text gives 0.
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
        // The prewarm comes before the pause so that it has that time to take effect; both lie
        // outside the two measured spans.
        cleaner.prewarm(app);
        pause();
        const auto started = Clock::now();
        const std::string raw = transcribe();
        const auto transcribed = Clock::now();
        CleanResult cleaned = cleaner.clean(raw, level, app, false);
        // Only this level has the rule-based fallback, and a text that already has a line break is
        // left alone. The cleanup time is read further down, so it includes this step.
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
    // The file is converted before the model is loaded, so one that cannot be read stops the mode
    // without that wait. Loading is done ahead of the levels and so is in no asr time.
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

namespace {

// An edit of selected text as the spoken instruction asks, printed with its trace.
void editOnce(Cleaner& cleaner, const std::string& instruction, const std::string& selection) {
    const auto started = Clock::now();
    const EditResult edited = cleaner.edit(selection, instruction);
    printLine("rewrite=" + fixedColumn(millisecondsBetween(started, Clock::now()), 0) + "ms\n" +
              edited.text.value_or("(failed)"));
    if (edited.note) printLine("why: " + *edited.note);
}

// One dictation finished as at a recording's end, printed with its trace: the cleaner prewarmed
// at the recording's start, the words' time of speech, then the finishing.
void finishOnce(Cleaner& cleaner, const std::string& text, const std::string& app) {
    const Settings& settings = Settings::shared();
    DictationText::FinishInput input;
    input.text = text;
    input.app = app;
    // The name matches in any case, the bundle identifier only exactly. The loop runs to its end,
    // so of several matching profiles the last is used.
    for (const auto& profile : settings.appProfiles.get())
        if (unicode::lowercased(profile.name) == unicode::lowercased(input.app) || profile.bundleID == input.app)
            input.profile = profile;
    // A profile that sets no level leaves it to the general setting.
    input.level = input.profile && input.profile->cleanup ? *input.profile->cleanup : settings.cleanup.get();
    input.readPhrase = settings.readPhrase;
    input.readAloud = settings.readPhraseActive();
    input.dictionary = settings.dictionary;
    input.snippets = settings.snippets;
    input.trace = printLine;
    printLine("app: " + input.app + ", level " + std::string(title(input.level)) +
              (input.profile ? " (its app profile)" : ""));
    // Without a model there is nothing to warm, so the wait is skipped too and the finishing
    // starts at once.
    if (foundationmodels::systemLanguageModel().availability() == foundationmodels::Availability::available) {
        const double speech = speechSeconds(input.text);
        cleaner.prewarm(input.app);
        printLine("prewarm, then " + fixedColumn(speech, 1) + " s of speech");
        std::this_thread::sleep_for(std::chrono::duration<double>(speech));
    }
    // Started after the wait, so the printed time holds only the finishing and none of the speech.
    const auto started = Clock::now();
    const DictationText::Result finished = DictationText::finishText(input, cleaner);
    printLine("finishing=" + fixedColumn(millisecondsBetween(started, Clock::now()), 0) + "ms");
    printLine("how: " + finished.how);
    printLine("pasted: " + finished.text);
}

// Rows of "clean<TAB>APP<TAB>TEXT" or "edit<TAB>INSTRUCTION<TAB>TEXT" from standard input, one
// after another in this one process as the running application takes them: one cleaner, the
// model server warmed at the start, what a request given up on leaves carried to the next row.
int runFinishRows() {
    printLanguageModel();
    ServerWarmUp warmUp(foundationmodels::localServerModel());
    warmUp.setWanted(Settings::shared().cleanup.get() != CleanupLevel::literal);
    Cleaner cleaner;
    cleaner.setTrace(printLine);
    std::string line;
    // The number goes up only at a row's end mark, so blank lines and lines starting with # are
    // not counted: the first real row after two of them is row 1.
    for (size_t number = 1; std::getline(std::cin, line);) {
        if (line.empty() || line[0] == '#') continue;
        // Empty fields are dropped, so "clean", two tabs and a text make two fields and are
        // refused. Only the first three fields are read.
        const auto fields = unicode::splitOmittingEmpty(line, '\t');
        if (fields.size() < 3 || (fields[0] != "clean" && fields[0] != "edit") || fields[2].empty()) {
            printLine("row " + std::to_string(number) + ": not clean<TAB>APP<TAB>TEXT or edit<TAB>INSTRUCTION<TAB>TEXT");
            // Rows before this one have already been run and printed; those after it are not read.
            return 2;
        }
        printLine("row " + std::to_string(number));
        if (fields[0] == "edit") {
            printLine(std::string("is instruction: ") + (Cleaner::isEditInstruction(fields[1]) ? "true" : "false"));
            editOnce(cleaner, fields[1], fields[2]);
        }
        else
            finishOnce(cleaner, fields[2], fields[1]);
        // A model call given up on traces its line as it unwinds from the cancel: in its own row.
        firstwithin::waitForStartedWork(2.0);
        printLine("end of row " + std::to_string(number++));
    }
    return 0;
}

}  // namespace

int runCommandTestMode(const std::vector<std::string>& arguments) {
    // The verdict is only printed. The edit is tried either way, so a text that is no instruction
    // can be tested too.
    printLine(std::string("is instruction: ") + (Cleaner::isEditInstruction(arguments[2]) ? "true" : "false"));
    printLanguageModel();
    Cleaner cleaner;
    cleaner.setTrace(printLine);
    editOnce(cleaner, arguments[2], arguments[3]);
    return 0;
}

int runFinishTestMode(const std::vector<std::string>& arguments) {
    // Row mode sets up its own model and cleaner, so it branches off before either is made here.
    if (arguments[2] == "-") return runFinishRows();
    printLanguageModel();
    Cleaner cleaner;
    cleaner.setTrace(printLine);
    finishOnce(cleaner, arguments[2], arguments.size() > 3 ? arguments[3] : "Notes");
    return 0;
}

}  // namespace quendra
