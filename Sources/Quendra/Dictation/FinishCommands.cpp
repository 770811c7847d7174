// Spoken commands at the end of a dictation: the command text and, when a live check ended the
// recording on a command, the live text are handed to the command handler in turn; a handled
// command ends the dictation with its log line and outcome record, a switch to another
// application types the text there, anything else is dictated. On the main loop.
#include "Sources/Quendra/Dictation/FinishRun.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Dictation/CommandCandidates.hpp"
#include "Sources/Quendra/Dictation/DictationSession.hpp"
#include "Sources/Quendra/Dictation/OutcomeRecord.hpp"
#include "Sources/Quendra/Dictation/TimingLine.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {
namespace {

std::string milliseconds(double seconds) { return std::to_string(wholeMilliseconds(seconds).value_or(0)); }

}  // namespace

void FinishPipeline::checkCommand(const RunPtr& run, const std::string& commandText) {
    auto& r = *run;
    const auto& q = r.request;
    r.candidates = {commandText};
    if (auto live = liveCommandAlternative(q.how, q.liveText, commandText, q.wakePhrase))
        r.candidates.push_back(*live);
    r.index = 0;
    tryCandidate(run);
}

void FinishPipeline::tryCandidate(const RunPtr& run) {
    auto& r = *run;
    if (!s_.handleCommand) {
        offMain([run](FinishPipeline& self) { self.finish(run); });
        return;
    }
    r.commandStart = now();
    auto answered = [weak = std::weak_ptr(self_), run](CommandResult result) {
        auto self = weak.lock();
        if (!self || !*self) return;
        auto& pipeline = **self;
        auto& r = *run;
        if (r.givenUp) {
            pipeline.keepLateArrival(run);
            return;
        }
        if (auto* handled = std::get_if<CommandResult::Handled>(&result.value)) {
            pipeline.commandHandled(run, handled->done);
            return;
        }
        if (auto* dictate = std::get_if<CommandResult::Dictate>(&result.value)) {
            r.profile = pipeline.session_.core().services().settings.appProfile(dictate->into.bundleIdentifier);
            if (dictate->into.localizedName && !dictate->into.localizedName->empty())
                r.request.appName = *dictate->into.localizedName;
            r.switchedApp = r.request.appName;
            r.request.selection.reset();  // the text is typed, not applied to a selection
            r.decidedText = dictate->text;
        } else if (r.index + 1 < r.candidates.size()) {
            std::string line =
                "decide once: a live check ended this as a command, the final text isn't one: running the live text";
            if (r.request.logDictatedText)
                line += "\n  final: " + r.candidates[r.index] + "\n  live: " + r.candidates[r.index + 1];
            appLog(line);
            ++r.index;
            pipeline.tryCandidate(run);
            return;
        }
        pipeline.offMain([run](FinishPipeline& self) { self.finish(run); });
    };
    s_.handleCommand(r.candidates[r.index], r.request.enabledCommands, r.request.commandPhrases, std::move(answered));
}

void FinishPipeline::commandHandled(const RunPtr& run, const CommandDone& done) {
    const auto& r = *run;
    const auto& q = r.request;
    const auto& candidate = r.candidates[r.index];
    std::string line = "voice command: " + done.log + " (audio=" + foundation::fixedDecimal(r.audioSeconds(), 1) +
                       "s asr=" + milliseconds(r.asrSeconds) + "ms" + (q.givenText ? " live-text" : "") +
                       " cmd=" + milliseconds(std::chrono::duration<double>(now() - r.commandStart).count()) + "ms)";
    if (q.logDictatedText) line += "\n  raw: " + candidate;
    appLog(line);

    // The outcome record of a handled command.
    if (session_.core().state.value == DictationState::Case::processing) backToIdle();
    OutcomeRecord{candidate,   r.outcome,   (done.ok ? "command:" : "command-failed:") + done.kind,
                  done.detail, q.startedByWake, q.handsFree}
        .post(s_.notifications);
}

}  // namespace quendra
