/*
 * Plays sounds and speech in memory only: main-loop timers take the place of playing time, and
 * what was played or spoken is recorded. MemoryAudioOutput shares state with the players it makes,
 * a buffer log and Players with the time-pitch players, a WaveLog with the wave players. Only the
 * WaveLog has a lock. MemorySpeechSynthesizer stands apart and keeps one utterance going at a
 * time.
 */
#include "Platform/AVFoundation/Playback/MemoryPlayback.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

#include "Platform/AVFoundation/Playback/WaveBytes.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"

#include <mutex>
#include <optional>
#include <string>

namespace avfoundation {
namespace {
class MemoryTimePitchPlayer;
}  // namespace

// Shared ownership keeps this valid for a player that outlives the output. The pointers in live
// own nothing, so each player adds itself when made and removes itself when destroyed.
struct MemoryAudioOutput::Players {
    std::vector<MemoryTimePitchPlayer*> live;
    std::optional<std::string> startFailure;
    Pace pace = Pace::realTime;
    // The seconds a sound of `duration` takes at this pace.
    double playingSeconds(double duration) const { return pace == Pace::atOnce ? 0 : duration; }
};

namespace {

// Plays its queue one buffer at a time. At most one timer is armed, for the front entry, which
// stays in queue_ until the timer fires; schedule() and play() therefore look at timer_ before
// arming another.
class MemoryTimePitchPlayer final : public TimePitchPlayer {
public:
    MemoryTimePitchPlayer(foundation::MainLoop& loop, std::shared_ptr<std::vector<PlayedBuffer>> log,
                          std::shared_ptr<MemoryAudioOutput::Players> players)
        : loop_(loop), log_(std::move(log)), players_(std::move(players)) {
        players_->live.push_back(this);
    }
    ~MemoryTimePitchPlayer() override {
        // The timer's callback captures this, so it must not outlast the player.
        timer_.invalidate();
        std::erase(players_->live, this);
    }

    void schedule(AudioBuffer buffer, std::function<void()> completion) override {
        queue_.push_back({std::move(buffer), std::move(completion)});
        if (playing_ && !timer_.isValid()) playNext();
    }
    // Zero, negative and NaN rates become 1, because playNext() divides by the rate. A timer
    // already armed keeps its time, though the log shows the rate in force when the buffer ends.
    void setRate(float rate) override { rate_ = rate > 0 ? rate : 1; }
    void setPitch(float cents) override { pitch_ = cents; }
    void setVolume(float volume) override { volume_ = volume; }
    void play() override {
        playing_ = true;
        if (!timer_.isValid()) playNext();
    }
    void start() override {
        // Thrown before playing_ is set, so a refused start leaves the player's state as it was.
        if (players_->startFailure) throw OutputError(*players_->startFailure);
        play();
    }
    void pause() override {
        // The buffer in play starts again from its beginning on play(); enough for tests.
        playing_ = false;
        timer_.invalidate();
    }
    void stop() override {
        playing_ = false;
        timer_.invalidate();
        // Every queued entry, the one in play included, is logged as not played and still gets its
        // completion.
        auto dropped = std::move(queue_);
        queue_.clear();
        for (auto& entry : dropped) finish(entry, false);
    }
    bool isPlaying() const override { return playing_; }
    bool isRunning() const override { return playing_; }
    void setInterrupted(std::function<void()> interrupted) override { interrupted_ = std::move(interrupted); }

    // Without a handler the change has no effect and the timer runs on. With one, the entries are
    // logged as not played and their completions discarded. The handler is copied into the post,
    // so it stays set for the next change.
    void changeDevice() {
        if (!interrupted_) return;
        playing_ = false;
        timer_.invalidate();
        for (auto& entry : queue_) log_->push_back({entry.buffer.samples.size(), rate_, pitch_, false, volume_});
        queue_.clear();
        loop_.post(interrupted_);
    }

private:
    struct Entry {
        AudioBuffer buffer;
        std::function<void()> completion;
    };

    // Moves the completion out, so an entry may be finished only once. Completions go through the
    // loop instead of being called from here.
    void finish(Entry& entry, bool played) {
        log_->push_back({entry.buffer.samples.size(), rate_, pitch_, played, volume_});
        if (entry.completion) loop_.post(std::move(entry.completion));
    }

    void playNext() {
        if (queue_.empty()) return;
        // 32000 mono samples at 16000 Hz last 2 s, so at rate 2 the timer is set to 1 s. With
        // Pace::atOnce the delay is 0, but the buffer still ends through the loop.
        timer_ = loop_.postAfter(players_->playingSeconds(queue_.front().buffer.duration() / rate_), [this] {
            Entry entry = std::move(queue_.front());
            queue_.pop_front();
            // Cleared so that, once the queue has run dry, the next schedule() or play() finds no
            // valid timer and arms one.
            timer_ = {};
            finish(entry, true);
            if (playing_) playNext();
        });
    }

    foundation::MainLoop& loop_;
    std::shared_ptr<std::vector<PlayedBuffer>> log_;
    std::shared_ptr<MemoryAudioOutput::Players> players_;
    std::deque<Entry> queue_;
    foundation::TimerHandle timer_;
    std::function<void()> interrupted_;
    float rate_ = 1, pitch_ = 0, volume_ = 1;
    bool playing_ = false;
};

}  // namespace

// Wave players may be used from any thread while playedWaves() reads, hence the mutex.
struct MemoryAudioOutput::WaveLog {
    mutable std::mutex mutex;
    std::vector<PlayedWave> played;
};

namespace {

// Needs no timer: the position is worked out from the clock whenever it is asked for.
class MemoryWavePlayer final : public WavePlayer {
public:
    MemoryWavePlayer(AudioBuffer sound, const foundation::Clock& clock, bool starts,
                     std::shared_ptr<MemoryAudioOutput::WaveLog> log)
        : sound_(std::move(sound)), clock_(clock), starts_(starts), log_(std::move(log)) {}
    void prepareToPlay() override {}
    void play() override {
        {
            std::lock_guard guard(log_->mutex);
            log_->played.push_back({sound_.samples.size(), volume_});
        }
        // When starts_ is false the play is still logged, but currentTime() stays 0, as for an
        // output that never gets going.
        if (starts_) startedAt_ = clock_.monotonicSeconds();
    }
    void stop() override { startedAt_.reset(); }
    void setVolume(float volume) override { volume_ = volume; }
    double duration() const override { return sound_.duration(); }
    double currentTime() const override {
        if (!startedAt_) return 0;
        // Capped at the sound's length: 5 s after play(), a 2 s sound reports 2.
        return std::min(clock_.monotonicSeconds() - *startedAt_, duration());
    }

private:
    AudioBuffer sound_;
    const foundation::Clock& clock_;
    bool starts_;
    std::shared_ptr<MemoryAudioOutput::WaveLog> log_;
    float volume_ = 1;
    std::optional<double> startedAt_;
};

}  // namespace

MemoryAudioOutput::MemoryAudioOutput(foundation::MainLoop& loop)
    : MemoryAudioOutput(loop, foundation::SystemClock::shared()) {}

MemoryAudioOutput::MemoryAudioOutput(foundation::MainLoop& loop, const foundation::Clock& clock)
    : loop_(loop), clock_(clock), waveLog_(std::make_shared<WaveLog>()), players_(std::make_shared<Players>()) {}

MemoryAudioOutput::~MemoryAudioOutput() = default;

std::unique_ptr<WavePlayer> MemoryAudioOutput::makeWavePlayer(std::span<const uint8_t> wave) {
    // This setting refuses every sound before its bytes are looked at; bytes that don't decode
    // give null as well.
    if (wavePlayers_ == WavePlayers::none) return nullptr;
    auto sound = decodeWaveBytes(wave);
    if (!sound) return nullptr;
    return std::make_unique<MemoryWavePlayer>(std::move(*sound), clock_, wavePlayers_ == WavePlayers::starting, waveLog_);
}

std::vector<MemoryAudioOutput::PlayedWave> MemoryAudioOutput::playedWaves() const {
    // The copy is made while the lock is held, so the caller's list no longer changes with later
    // plays.
    std::lock_guard guard(waveLog_->mutex);
    return waveLog_->played;
}

struct MemoryAudioOutput::PlayingSound {
    foundation::TimerHandle timer;
    std::function<void(bool)> finished;
};

void MemoryAudioOutput::playSound(const AudioBuffer& sound, float volume, std::function<void(bool played)> finished) {
    sounds_.push_back({sound, volume});
    auto playing = std::make_shared<PlayingSound>();
    playing->finished = std::move(finished);
    // Held weakly, so a timer that fires after the list is gone does nothing. The raw pointer
    // serves only to find the entry by address and is never dereferenced.
    std::weak_ptr<std::vector<std::shared_ptr<PlayingSound>>> list = playing_;
    playing->timer = loop_.postAfter(players_->playingSeconds(sound.duration()), [list, raw = playing.get()] {
        auto sounds = list.lock();
        if (!sounds) return;
        auto found = std::find_if(sounds->begin(), sounds->end(), [raw](auto& entry) { return entry.get() == raw; });
        if (found == sounds->end()) return;
        // Taken out of the list before finished runs, so finished may itself call playSound() or
        // stopSounds(), and the sound can't be reported a second time.
        auto done = std::move(*found);
        sounds->erase(found);
        if (done->finished) done->finished(true);
    });
    playing_->push_back(std::move(playing));
}

void MemoryAudioOutput::stopSounds() {
    // The list is emptied first and each timer cancelled, so no sound reports both true and false.
    // The false goes through the loop, not from inside this call.
    auto stopped = std::move(*playing_);
    playing_->clear();
    for (auto& sound : stopped) {
        sound->timer.invalidate();
        if (sound->finished) loop_.post([finished = sound->finished] { finished(false); });
    }
}

std::unique_ptr<TimePitchPlayer> MemoryAudioOutput::makePlayer() {
    return std::make_unique<MemoryTimePitchPlayer>(loop_, playerLog_, players_);
}

// Players already made see the new pace too, but only for timers armed from now on.
void MemoryAudioOutput::setPace(Pace pace) { players_->pace = pace; }

// Only start() consults this; play() goes ahead regardless. An empty value lets start() succeed
// again.
void MemoryAudioOutput::setPlayerStartFailure(std::optional<std::string> why) { players_->startFailure = std::move(why); }

void MemoryAudioOutput::changeDevice() {
    // Walks a copy, so a change to live on the way doesn't invalidate the iterators.
    for (auto* player : std::vector(players_->live)) player->changeDevice();
}

// One utterance under way: a timer for each word still to be announced and one for the end. The
// end callback shares ownership and compares the pointer to tell whether its utterance is still
// the current one.
struct MemorySpeechSynthesizer::Speaking {
    foundation::TimerHandle timer;
    std::vector<foundation::TimerHandle> words;
    std::function<void(bool)> completion;
};

MemorySpeechSynthesizer::MemorySpeechSynthesizer(foundation::MainLoop& loop, std::vector<Voice> voices,
                                                 double secondsPerCharacter)
    : loop_(loop), voices_(std::move(voices)), secondsPerCharacter_(secondsPerCharacter) {}

// The end callback captures this and so must be cancelled. The completion is not called.
MemorySpeechSynthesizer::~MemorySpeechSynthesizer() {
    if (!speaking_) return;
    speaking_->timer.invalidate();
    for (auto& word : speaking_->words) word.invalidate();
}

void MemorySpeechSynthesizer::speak(const Utterance& utterance, std::function<void(bool finished)> completion,
                                    std::function<void(SpokenWord)> willSpeakWord) {
    stopSpeaking();  // one utterance at a time, as the callers use it
    spoken_.push_back(utterance);
    auto speaking = std::make_shared<Speaking>();
    speaking->completion = std::move(completion);
    const std::string& text = utterance.text;
    // Word positions and lengths are in bytes. "to be" at 0.1 s per character announces {0, 2} at
    // 0 s and {3, 2} at 0.3 s, and ends at 0.5 s. Without willSpeakWord no word timers are made.
    for (size_t at = 0; willSpeakWord && at < text.size();) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        const size_t end = std::min(text.find(' ', at), text.size());
        speaking->words.push_back(loop_.postAfter(double(at) * secondsPerCharacter_,
                                                  [willSpeakWord, word = SpokenWord{at, end - at}] { willSpeakWord(word); }));
        at = end;
    }
    speaking->timer = loop_.postAfter(utterance.text.size() * secondsPerCharacter_, [this, speaking] {
        // Reset before the completion runs; otherwise a speak() from inside it would, through
        // stopSpeaking(), report the finished utterance again as stopped.
        if (speaking_ == speaking) speaking_.reset();
        if (speaking->completion) speaking->completion(true);
    });
    speaking_ = speaking;
}

void MemorySpeechSynthesizer::stopSpeaking() {
    // Moved out first, so speaking_ is already empty when the timers are cancelled. With nothing
    // being spoken the call has no effect.
    auto speaking = std::move(speaking_);
    speaking_.reset();
    if (!speaking) return;
    speaking->timer.invalidate();
    for (auto& word : speaking->words) word.invalidate();
    if (speaking->completion) loop_.post([completion = speaking->completion] { completion(false); });
}

void MemorySpeechSynthesizer::write(const Utterance& utterance, std::function<void(const AudioBuffer&)> onBuffer,
                                    std::function<void()> done) {
    constexpr double rate = 22050;
    // 10 characters at 0.05 s each make 0.5 s, or 11025 samples of silence.
    size_t total = static_cast<size_t>(std::llround(utterance.text.size() * secondsPerCharacter_ * rate));
    const size_t chunk = static_cast<size_t>(rate / 10);
    // Captures no this, so it may run after the synthesizer is gone, and stopSpeaking() doesn't
    // cancel it. All buffers come in one turn of the loop, the last possibly shorter: 6000 samples
    // arrive as 2205, 2205 and 1590. Empty text yields no buffer, only done.
    loop_.post([total, chunk, onBuffer = std::move(onBuffer), done = std::move(done)] {
        for (size_t at = 0; at < total; at += chunk)
            onBuffer(AudioBuffer{std::vector<float>(std::min(chunk, total - at), 0.0f), rate, 1});
        if (done) done();
    });
}

}  // namespace avfoundation
