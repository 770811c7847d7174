// The speaker's natural-voice run: the text's pieces said through the piece reader, each batch
// one session of the pack's voice on the voice queue, every frame scheduled on the player as it
// comes back to the main loop.
#include "Sources/Quendra/ReadAloud/ReadingSpeaker.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Unicode/UTF16Offsets.hpp"
#include "Sources/Quendra/ReadAloud/EngineOutput.hpp"
#include "Sources/Quendra/ReadAloud/PocketPieces.hpp"
#include "Sources/Quendra/ReadAloud/VoicePlayer.hpp"
#include "Sources/Quendra/ReadAloud/NaturalVoice.hpp"
#include "Sources/Quendra/ReadAloud/ReplyClips.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"

#include <algorithm>
#include <sstream>

namespace quendra {
namespace {

using foundation::fixedDecimal;
using PocketRead::Outcome;

// Leading white space is skipped; a blank text gives an empty word, which locate() tests for
// before searching.
std::string firstWord(const std::string& text) {
    std::istringstream words(text);
    std::string word;
    words >> word;
    return word;
}

}  // namespace

// The run's state across its batches.
struct Speaker::NaturalRead {
    std::string text;
    NaturalVoice::Pack pack;
    std::size_t pieces = 0;
    double start = 0;
    int skipped = 0;
    // Counts the batches asked for. More than one means that the collected samples may not come
    // from a single pass.
    int sayCalls = 0;
    bool keepsClip = false;
    // Filled only while keepsClip is set, in the order the frames arrive.
    std::vector<float> collected;
    bool firstAudioLogged = false;
};

// One request to the voice, shared between the main loop and the job on the voice queue. A frame's
// piece number is an index into texts, so it starts at 0 again with each batch.
struct Speaker::Batch {
    long long run = 0;
    std::shared_ptr<NaturalRead> read;
    std::vector<std::string> texts;
    int lastSeen = -1;  // the piece whose frames came last
};

// Sets up the run's state and starts the player first, then hands the pieces to PocketRead::read()
// with the steps it needs: say a batch, restart the engine, note a skip, log. The audio comes in
// through sayPieces() and frameArrived(), and the player's completion ends the run.
void Speaker::readWithNaturalVoice(const std::string& text, const NaturalVoice::Pack& pack,
                                   std::optional<std::vector<float>> announcement, bool keepClip) {
    // The callbacks below carry this number and compare it through current(), so those arriving
    // late from an earlier run change nothing.
    const long long run = ++runs_;
    pocketRun_ = run;
    pocketPack_ = pack;
    // A new flag for each run rather than a reset one: jobs of an earlier run hold their own
    // pointer and must go on seeing their own stop.
    runStopped_ = std::make_shared<std::atomic<bool>>(false);
    // More than a log line: warmReport() also cancels the pack's idle unload, so the call has to
    // stay even if the line goes.
    log("read aloud: " + services_.voice.warmReport(pack.language));
    auto read = std::make_shared<NaturalRead>();
    read->text = text;
    read->pack = pack;
    const auto pieces = PocketRead::pieces(text, PocketRead::readingWeight);
    read->pieces = pieces.size();
    read->start = services_.clock.monotonicSeconds();
    player_->speed = multiplier(speed());
    // A clip is kept only for a text that forms one piece, qualifies as a clip and has none yet.
    read->keepsClip = keepClip && pieces.size() == 1 && PocketRead::isClipText(pieces.front()) &&
                      !PocketRead::existingClip(pack, pieces.front());

    const std::string engine = NaturalVoice::engineName(pack);
    const auto completion = [this, alive = std::weak_ptr<int>(alive_), run, start = read->start, engine] {
        // The weak pointer tells whether the speaker still exists; it is tested first because
        // current() uses the speaker itself.
        if (!alive.lock() || !current(run)) return;
        pocketRun_.reset();
        finishedWith(pocketPack_);
        log("read aloud voice: " + engine + " finished in " + fixedDecimal(services_.clock.monotonicSeconds() - start, 1) +
            "s");
        if (onEnd) onEnd();
    };
    // The player gets two attempts. After the second failure all the pieces are reported as
    // skipped and the run ends without asking the voice for anything.
    for (int attempt = 1;; ++attempt) {
        try {
            player_->begin(completion);
            break;
        } catch (const std::exception& error) {
            if (attempt == 1) {
                log("read aloud voice: " + engine + " player didn't start (" + error.what() + "); trying once more");
                continue;
            }
            log("read aloud voice: " + engine + " player failed (" + error.what() + "); nothing read");
            pocketRun_.reset();
            finishedWith(pocketPack_);
            if (onNote) onNote(Note::skipped(static_cast<int>(pieces.size())));
            // Posted rather than called, so onEnd runs after this function has returned to its
            // caller.
            services_.mainLoop.post([this, alive = std::weak_ptr<int>(alive_)] {
                if (alive.lock() && onEnd) onEnd();
            });
            return;
        }
    }
    // Scheduled before the pieces are requested, so it is placed ahead of their audio.
    if (announcement) player_->schedule(std::move(*announcement), {}, true);

    PocketRead::ReadSteps steps;
    steps.say = [this, alive = std::weak_ptr<int>(alive_), read, run](const std::vector<PocketRead::Piece>& batch,
                                                                      std::function<void(Outcome)> answer) {
        if (!alive.lock()) return answer(Outcome::stopped());
        ++read->sayCalls;
        auto state = std::make_shared<Batch>();
        state->run = run;
        state->read = read;
        for (const auto& piece : batch) state->texts.push_back(piece.text);
        sayPieces(state, std::move(answer));
    };
    steps.restart = [this, alive = std::weak_ptr<int>(alive_), language = pack.language](std::function<void()> done) {
        // The unload runs on the voice queue, where the batches use the engine, and done goes back
        // to the main loop. The job captures the voice and the loop instead of the speaker, which
        // may be gone by then. The next batch gets its engine through manager(), which loads it
        // again.
        services_.voiceQueue->post([&voice = services_.voice, &loop = services_.mainLoop, language, alive,
                                    done = std::move(done)] {
            voice.unload(language, "starting it afresh after a failed piece");
            loop.post([alive, done] {
                if (alive.lock()) done();
            });
        });
    };
    steps.skipped = [this, alive = std::weak_ptr<int>(alive_), read, run](const std::string&) {
        if (!alive.lock()) return;
        ++read->skipped;
        // The note carries the running total, not one per call: after a third skipped piece it
        // says 3.
        if (current(run) && onNote) onNote(Note::skipped(read->skipped));
    };
    steps.log = [this, alive = std::weak_ptr<int>(alive_)](const std::string& message) {
        if (alive.lock()) log("read aloud voice: " + message);
    };
    PocketRead::read(pieces, std::move(steps), [this, alive = std::weak_ptr<int>(alive_), read, run](PocketRead::ReadResult result) {
        if (!alive.lock() || result.stopped || !current(run)) return;
        if (!result.skipped.empty()) {
            std::string line = "read aloud voice: skipped " + std::to_string(result.skipped.size()) + " of " +
                               std::to_string(read->pieces) + " pieces the natural voice couldn't say";
            if (services_.settings.logDictatedText.get()) {
                line += ":";
                for (const auto& skipped : result.skipped) line += "\n  skipped: " + skipped;
            }
            log(line);
        }
        // With a second say call or a restart, the collected samples could hold part of a failed
        // attempt as well, so such a read leaves no clip.
        if (read->keepsClip && read->sayCalls == 1 && result.restarts == 0 && result.skipped.empty())
            PocketRead::keepReplyClip(read->collected, read->pack, read->text);
        // Set before finishIfDone(), so that call already knows that no more audio will be
        // scheduled.
        player_->allScheduled = true;
        if (player_->speed > 1) output_->setRate(player_->speed);
        player_->finishIfDone();
    });
}

// Speaks one batch in one session on the voice queue, while the frames and the final outcome are
// posted to the main loop. The frames are posted first, so with the loop running its work in order
// they are handled before the outcome.
void Speaker::sayPieces(std::shared_ptr<Batch> batch, std::function<void(Outcome)> answer) {
    auto alive = std::weak_ptr<int>(alive_);
    // On the main loop: the voice's answer, or stopped once the run is no longer current.
    auto reply = [this, alive, batch, answer = std::move(answer)](Outcome outcome) {
        if (!alive.lock()) return;
        // A run that is no longer current answers stopped whatever the voice reported, so its
        // result is not taken for a failure or a finish.
        if (!current(batch->run)) outcome = Outcome::stopped();
        // The voice queue reports failures with index 0; the piece that failed is known here, from
        // the frames that arrived. With lastSeen at 2 the index becomes 2, and with -1, no frame
        // yet, it becomes 0.
        if (outcome.kind == Outcome::Kind::failed) outcome.index = std::max(batch->lastSeen, 0);
        answer(std::move(outcome));
    };
    services_.voiceQueue->post([this, alive, batch, reply, stopped = runStopped_, &voice = services_.voice,
                                &loop = services_.mainLoop] {
        const auto post = [&loop, &reply](Outcome outcome) {
            // The inner job copies reply, because it runs after the voice queue's job, and the
            // reply held there, may be gone.
            loop.post([reply, outcome = std::move(outcome)] { reply(outcome); });
        };
        if (*stopped) return post(Outcome::stopped());
        // The engine outlives its session (declared first, destroyed last).
        std::shared_ptr<velomir::SpeechSynthesizer> engine;
        std::unique_ptr<velomir::SynthesisSession> session;
        try {
            // May block for a whole load, hence the stop checks on both sides of it. Errors up to
            // the session's start are answered as notStarted, later ones as failed.
            engine = voice.manager(batch->read->pack);
            if (*stopped) return post(Outcome::stopped());
            session = engine->startSession({});
        } catch (const std::exception& error) {
            return post(Outcome::notStarted(error.what()));
        }
        if (*stopped) {
            session->cancel();
            return post(Outcome::stopped());
        }
        for (const auto& text : batch->texts) session->send(text);
        // Without this the session would wait for more text and the loop below would not end.
        session->finishInput();
        try {
            while (auto frame = session->next()) {
                if (*stopped) {
                    session->cancel();
                    return post(Outcome::stopped());
                }
                // Samples are not converted between rates, so a frame at another rate fails the
                // batch instead of playing at the wrong pitch.
                if (frame->sampleRate != VoicePlayer::sampleRate) {
                    session->cancel();
                    return post(Outcome::failed(0, "the voice speaks at " + fixedDecimal(frame->sampleRate, 0) +
                                                       " Hz, the player plays " +
                                                       fixedDecimal(VoicePlayer::sampleRate, 0) + " Hz"));
                }
                // The lambda is mutable so that the samples can be moved on to frameArrived()
                // rather than copied.
                loop.post([this, alive, batch, samples = std::move(frame->samples), piece = frame->piece]() mutable {
                    if (alive.lock()) frameArrived(batch, std::move(samples), piece);
                });
            }
        } catch (const std::exception& error) {
            return post(Outcome::failed(0, error.what()));
        }
        post(Outcome::finished());
    });
}

// Runs on the main loop for each frame. The first frame of a piece also finds the piece in the
// text: with frames numbered 0, 0, 1 that happens on the first and the third.
void Speaker::frameArrived(const std::shared_ptr<Batch>& batch, std::vector<float> samples, int index) {
    if (!current(batch->run)) return;
    NaturalRead& read = *batch->read;
    if (!read.firstAudioLogged) {
        read.firstAudioLogged = true;
        log("read aloud voice: " + NaturalVoice::engineName(read.pack) + " first audio after " +
            fixedDecimal(services_.clock.monotonicSeconds() - read.start, 2) + "s (" + std::to_string(read.pieces) +
            " pieces)");
    }
    const bool newIndex = index != batch->lastSeen;
    const bool begins = newIndex && index >= 0 && index < static_cast<int>(batch->texts.size());
    std::function<void()> played;
    if (begins)
        if (const auto at = locate(batch->texts[static_cast<std::size_t>(index)])) {
            // The search position moves as soon as the audio arrives, but readAt_ waits for the
            // player's callback, since audio is scheduled ahead of being heard. A piece that is
            // not found leaves both as they were and is still played.
            pieceCursor_ = *at;
            played = [this, alive = std::weak_ptr<int>(alive_), run = batch->run, at = *at] {
                if (alive.lock() && current(run)) readAt_ = at;
            };
        }
    // Has to come before schedule(), which takes the samples over by move.
    if (read.keepsClip) read.collected.insert(read.collected.end(), samples.begin(), samples.end());
    player_->schedule(std::move(samples), std::move(played), newIndex);
    if (begins) batch->lastSeen = index;
}

// Finds a piece in the text from pieceCursor_ onwards, searching in UTF-8 bytes but taking and
// returning UTF-16 offsets. In "é one" the piece "one" is found at byte 3, and the answer is 2.
std::optional<long long> Speaker::locate(const std::string& piece) const {
    if (!text_) return std::nullopt;
    const std::string& text = *text_;
    const auto length = static_cast<long long>(unicode::utf16Length(text));
    // The clamp keeps the position within the text, as the conversion is given an unsigned offset.
    const auto from = unicode::byteOffsetOfUTF16(text, static_cast<std::size_t>(std::clamp(pieceCursor_, 0LL, length)));
    auto found = text.find(piece, from);
    if (found == std::string::npos)
        if (const auto word = firstWord(piece); !word.empty()) found = text.find(word, from);
    if (found == std::string::npos) return std::nullopt;
    return static_cast<long long>(unicode::utf16Length(std::string_view(text).substr(0, found)));
}

}  // namespace quendra
