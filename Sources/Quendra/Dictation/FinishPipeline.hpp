#pragma once
// One finished recording from its FinishRequest to its delivery: recognition (again without the
// wake listener's audio when the text does not open with the wake phrase), a spoken cancel at
// the end, the end and send phrase (live against final), "delete that" / "undo that", the read
// phrase, spoken commands, a stray wake word, the website profile and the finishing step; then,
// on the main loop, the timing line, the delivery (read aloud, a plain Return, a failure or
// nothing-heard notice, or the paste with its follow-ups: the bar, the dictation notice,
// Paste Last Dictation, the history) and the outcome record, and the optional comparison with a
// second speech model. Every path leaves the dictation idle (or to the owner of its ending).
//
// The work off the main loop runs on the pipeline's own queue and reads only the request; it
// comes to the main loop for the command handler, the endings the session owns and the
// delivery. A finish that has not come back within its deadline (FinishDeadline.cpp), or that a
// stop ends, is ended for the dictation, which goes back to idle; whatever text it brings later
// is kept in History, not typed. The operations are spread over FinishRecognition.cpp, FinishDecision.cpp,
// FinishCommands.cpp, FinishDelivery.cpp and FinishDeadline.cpp.
#include "Sources/Quendra/Dictation/CancelKeeper.hpp"
#include "Sources/Quendra/Dictation/CommandResult.hpp"
#include "Sources/Quendra/Dictation/DictationText.hpp"
#include "Sources/Quendra/Dictation/FinishRequest.hpp"
#include "Sources/Quendra/Dictation/FinishText.hpp"
#include "Sources/Quendra/History/HistoryItem.hpp"
#include "Sources/Quendra/Hotkey/LiveCommand.hpp"
#include "Sources/Quendra/Insertion/BrowserAddressReader.hpp"
#include "Sources/Quendra/Speed/SpeedStore.hpp"
#include "Sources/Quendra/Transcription/HeardScores.hpp"
#include "Sources/Quendra/Transcription/ModelCompare.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace appkit {
class Pasteboard;
}
namespace foundation {
class Executor;
class NotificationCenter;
}  // namespace foundation

namespace quendra {

class DictationSession;

class FinishPipeline {
public:
    using Date = std::chrono::system_clock::time_point;

    struct Recognition {
        std::string text;
        std::optional<HeardScores> scores;
    };
    using CommandHandler =
        std::function<void(std::string candidate, std::set<VoiceCommand> enabledCommands,
                           std::map<VoiceCommand, std::string> commandPhrases, std::function<void(CommandResult)> done)>;

    struct Services {
        appkit::Pasteboard& pasteboard;
        const foundation::NotificationCenter& notifications;
        // Blocking recognition of 16 kHz samples (loading the model first); throws when it fails.
        std::function<Recognition(const std::vector<float>&)> transcribe;
        std::function<std::string()> modelLabel;  // the model in use now: "ultra" or "v3"
        std::function<uint64_t()> memoryBytes;  // the process's resident memory
        std::function<void(HistoryItem)> appendHistory;  // on the main loop
        CommandHandler handleCommand;                    // answers on the main loop
        // The services of the neighbouring pieces (the application delegate gives the phrase
        // statistics, LiveCommand::spot, the correction learner and the address reader); an
        // empty one is skipped: no statistics, no intent, no address, no learning, no speed, no
        // reading, no comparison.
        // An end phrase that worked (kind "end", the phrase, the text said before it).
        std::function<void(const std::string& kind, const std::string& phrase, const std::string& before)> recordPhraseHit;
        std::function<void(const std::vector<std::string>& phrases, const std::string& heard)> recordPhraseMisses;
        // A voice command said after the wake phrase (LiveCommand::spot's signature).
        std::function<std::optional<LiveCommand::Intent>(std::string_view text, bool startedByWake,
                                                         std::string_view wakePhrase,
                                                         const std::set<VoiceCommand>& enabledCommands,
                                                         const std::map<VoiceCommand, std::string>& commandPhrases)>
            spotIntent;
        // The host of the page in the browser process, within about `seconds` (blocking).
        std::function<BrowserURL::Outcome(int32_t pid, double seconds)> readAddress;
        std::function<void(const std::string& text, const std::string& app, std::optional<int32_t> pid)> startWatching;
        // Records a dictation that counts for speed (SpeedStore::record's signature).
        std::function<void(const std::string& text, const SpeedStore::Timing& timing,
                           std::optional<double> speakingSeconds)>
            recordSpeed;
        std::function<void(const std::optional<std::string>& selection)> readSelection;
        std::function<void()> readOffNotice;
        // Recognizes the samples with the comparison model and logs both (blocking).
        std::function<void(const std::vector<float>& samples, const ModelCompare::Result& typed, const std::string& app)>
            compare;
        // Marks the history item of a dictation that no app read as not pasted, with the reason
        // when one is known (on the main loop).
        std::function<void(const foundation::UUID& id, const std::string& reason)> markNotPasted = {};
        // Puts an item in the place of the history item with its id (on the main loop).
        std::function<void(HistoryItem)> replaceHistory = {};
    };

    // The session gives its state, bar, desktop and the endings it owns; it outlives the pipeline.
    FinishPipeline(DictationSession& session, Services services);
    ~FinishPipeline();
    FinishPipeline(const FinishPipeline&) = delete;
    FinishPipeline& operator=(const FinishPipeline&) = delete;

    // Starts the finish of one recording; returns at once.
    void finishDictation(FinishRequest request);
    // Paste Last Dictation (and the kept text's Paste anyway), on the main loop.
    void pasteLastDictation(const std::string& text);
    // A stop asked for while a finish runs ends it at once: the bar says it was not typed, History
    // keeps the dictation and the text that comes later joins that item. True when it ended one.
    bool endOnStop();
    // Puts the text on the clipboard as plain text.
    void copyText(const std::string& text);
    // A kept cancelled recording's transcript (empty when recognition failed) and its text
    // finished for the app it was meant for; both answer on the main loop (FinishKept.cpp).
    void transcribeKept(std::vector<float> samples, CancelKeeper::Target target, CancelKeeper::Answer done);
    void finishKept(std::string text, CancelKeeper::Target target, CancelKeeper::Answer done);
    void appendHistory(HistoryItem item);

    // One dictation's working values; public for the stage files only.
    struct Run;

private:
    using RunPtr = std::shared_ptr<Run>;
    // Off the main loop (FinishRecognition.cpp, FinishDecision.cpp).
    void recognize(const RunPtr& run);
    bool recognizeOnce(const RunPtr& run, const std::vector<float>& samples);
    void decide(const RunPtr& run);
    void finish(const RunPtr& run);
    // Commands (FinishCommands.cpp): the candidates tried one by one with the handler.
    void checkCommand(const RunPtr& run, const std::string& commandText);
    void tryCandidate(const RunPtr& run);
    void commandHandled(const RunPtr& run, const CommandDone& done);
    // On the main loop (FinishDelivery.cpp).
    void fail(const RunPtr& run, const std::string& description);
    void deliver(const RunPtr& run);
    std::string deliverText(const RunPtr& run, bool pressReturn);
    // An edit that gave nothing, in History with why (History on).
    void keepUnappliedEdit(const Run& r);
    // The history's figures of a finished dictation: audio in tenths of a second, recognition and
    // finishing in milliseconds, and how the text came about.
    static HistoryItem::Timing historyTiming(const Run& r);
    void logTimingLine(const Run& run);
    void backToIdle();
    void compareModels(const RunPtr& run);
    // The deadline (FinishDeadline.cpp): armed when the finish starts; at its time a run still
    // under way is given up; a given-up run that comes back is kept in History.
    void watchDeadline(const RunPtr& run);
    void giveUp(const RunPtr& run, double seconds, bool byStop = false);
    void keepLateArrival(const RunPtr& run);
    // Runs `work` on the main loop while the pipeline exists.
    void onMain(std::function<void(FinishPipeline&)> work);
    // The same for a step of `run` that the dictation waits for: a run given up meanwhile is
    // kept in History instead.
    void onMainForRun(const RunPtr& run, std::function<void(FinishPipeline&)> work);
    void offMain(std::function<void(FinishPipeline&)> work);
    Date now() const;
    static double secondsBetween(Date from, Date to);

    DictationSession& session_;
    Services s_;
    std::shared_ptr<foundation::Executor> queue_;
    std::shared_ptr<foundation::Executor> compareQueue_;  // so a comparison holds back no next dictation
    std::shared_ptr<FinishPipeline*> self_;  // queued work holds this weakly
    std::weak_ptr<Run> latest_;              // the finish started last
};

// The bar's notice about a paste that no app read: why, when the paster knows (`whyNot`), and
// where the text is (the clipboard, or History where the clipboard is this process's own).
std::string unreadPasteNotice(const std::string& app, const std::string& whyNot, bool onClipboard);

// How long the finish of a recording of `audioSeconds` may take before the dictation stops
// waiting for it.
double finishDeadlineSeconds(double audioSeconds);

// The finish step's cleanup level: the profile's own when it sets one, else the setting.
CleanupLevel levelInForce(const std::optional<AppProfile>& profile, CleanupLevel setting);

}  // namespace quendra
