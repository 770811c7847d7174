#pragma once
// The one object through which the application reads a text aloud (`quendra::Speaker`, the
// feature behind the dictation's `ReadAloud::Speaker`). Per read it chooses the natural voice
// of an installed voice pack or the system voice, may announce the read with "Reading." (from
// the pack's clip, never the system voice in a natural-voice read), answers a short text from
// its reply clip without loading a voice, keeps the position being spoken, stops whatever
// plays, and reports the end of a read (`onEnd`, once per system-voice utterance and once per
// natural-voice run) and notes for the bar. A natural-voice run cuts the text into weighted
// pieces, has them said by the voice on its own queue with the piece reader's failure ladder,
// and plays every frame through the player as it comes. Main loop only: every step of a run
// checks the run's id and does nothing once another run has begun.
#include "Sources/Quendra/ReadAloud/PieceReader.hpp"
#include "Sources/Quendra/ReadAloud/NaturalVoice.hpp"
#include "Sources/Quendra/ReadAloud/Speaker.hpp"
#include "Sources/Quendra/Settings/ReadingSpeed.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace avfoundation {
class AudioOutput;
class SpeechSynthesizer;
struct Utterance;
}  // namespace avfoundation
namespace foundation {
class Clock;
class Executor;
class LanguagePreferences;
class MainLoop;
}  // namespace foundation

namespace quendra {

class EngineOutput;
class VoicePlayer;
class Settings;

class Speaker final : public ReadAloud::Speaker {
public:
    // The voice a text is read with.
    struct Choice {
        std::optional<NaturalVoice::Pack> pack;  // none: the system voice
        std::string reason;                     // why the system voice, or what is awaited
        bool waits = false;                     // the pack exists but is not downloaded yet
        std::optional<std::string> noVoiceFor;  // the text's language when no pack has it
        bool operator==(const Choice&) const = default;
        // "pocket (en)", "wait for the natural voice (en): <reason>", "apple (<reason>)"
        std::string logText() const;
    };
    struct Services {
        foundation::MainLoop& mainLoop;
        const foundation::Clock& clock;
        std::shared_ptr<foundation::Executor> voiceQueue;  // where the voice loads and speaks
        avfoundation::AudioOutput& audio;
        avfoundation::SpeechSynthesizer& synthesizer;
        const foundation::LanguagePreferences& preferences;
        Settings& settings;
        NaturalVoice& voice;
        std::function<void(const std::string&)> log;  // the application log when empty
    };

    explicit Speaker(Services services);
    ~Speaker() override;
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // On the process's main loop, sound output, system voice, settings and voice packs.
    static Speaker& shared();

    // Reads `text`; `announce` says "Reading." first, `keepClip` keeps a single short piece's
    // audio as its reply clip when none exists yet. The end comes through `onEnd`.
    void speak(const std::string& text, bool announce, bool keepClip) override;
    void stop() override;
    bool isReading() const override;
    bool waitsForNaturalVoice(std::string_view text) const override { return naturalVoiceChoice(text).waits; }
    bool canSayNow(std::string_view text) const override;
    Choice naturalVoiceChoice(std::string_view text) const;
    std::optional<ReadingSpeed> speedOverride;  // instead of the setting, for both voices

    const std::optional<std::string>& text() const override { return text_; }
    std::optional<long long> readAt() const override { return readAt_; }
    const std::optional<Choice>& lastChoice() const { return lastChoice_; }
    NaturalVoice& voice() const { return services_.voice; }  // the natural voice's packs and engines
    // Blocks until the work posted to the voice queue so far has run, then the voice packs' own
    // (a read whose audio has all been played may still be ending its session, and its pack
    // making its clips). A command-line mode waits for it before the process ends, so that no
    // session is still speaking while the program's objects go.
    void waitForVoiceWork() const;
    VoicePlayer& player() { return *player_; }

private:
    struct NaturalRead;
    struct Batch;
    ReadingSpeed speed() const;
    void log(const std::string& line) const;
    void finishedWith(std::optional<NaturalVoice::Pack>& pack);
    void sayWithMacVoice(const std::string& text);
    void sayNextUtterance();
    bool playClip(std::vector<float> samples, std::function<void()> then);
    void readWithNaturalVoice(const std::string& text, const NaturalVoice::Pack& pack,
                              std::optional<std::vector<float>> announcement, bool keepClip);
    void sayPieces(std::shared_ptr<Batch> batch, std::function<void(PocketRead::Outcome)> answer);
    void frameArrived(const std::shared_ptr<Batch>& batch, std::vector<float> samples, int piece);
    std::optional<long long> locate(const std::string& piece) const;
    bool current(long long run) const { return pocketRun_ == run; }

    Services services_;
    std::unique_ptr<EngineOutput> output_;
    std::unique_ptr<VoicePlayer> player_;
    std::optional<long long> pocketRun_;
    long long runs_ = 0;
    std::shared_ptr<std::atomic<bool>> runStopped_;  // the voice queue's view of the current run
    std::optional<std::string> text_;
    std::optional<long long> readAt_;
    long long pieceCursor_ = 0;
    std::optional<Choice> lastChoice_;
    std::optional<NaturalVoice::Pack> pocketPack_;
    std::vector<avfoundation::Utterance> macUtterances_;  // the system voice's, the first one speaking
    long long macRun_ = 0;                                // a stop or a new read moves it on
    std::optional<std::string> loggedSystemVoice_;         // the system voice the log last named
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quendra
