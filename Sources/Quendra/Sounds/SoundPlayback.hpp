#pragma once
// The sounds played through the desktop's audio output. All sound work runs on one serial queue,
// "Quendra.sounds": synthesis (each key's WAVE data made once and kept), and the players (the
// latest of each key kept alive while it plays). Shortly after a start or stop sound begins, a
// check on the queue asks its player whether it really started and replays it once when it did
// not, logging both tries; there is never a third. A player the output cannot make means no
// sound, without a log.
#include "Sources/Quendra/Sounds/Sounds.hpp"

#include <functional>
#include <memory>

namespace avfoundation {
class AudioOutput;
class WavePlayer;
}  // namespace avfoundation
namespace foundation {
class Dispatcher;
class Executor;
}  // namespace foundation

namespace quendra {

class SoundPlayback final : public Sounds {
public:
    // Both must outlive the playback's queued work.
    SoundPlayback(foundation::Dispatcher& dispatcher, avfoundation::AudioOutput& output);
    ~SoundPlayback() override;

    void playStart(SoundStyle style, bool muted, bool wake) override;
    void playStop(SoundStyle style) override;
    void playCue(const std::string& name, const std::vector<Tone>& tones) override;
    // Makes and keeps the style's start and stop sounds, readies the output with a player of
    // each, then calls `completion` on the queue with the seconds that took.
    void prewarm(SoundStyle style, std::function<void(double seconds)> completion);

    foundation::Executor& queue();
    // On the queue only: the player of the style's latest start sound, or none.
    std::shared_ptr<avfoundation::WavePlayer> startPlayer(SoundStyle style, bool wake);

    // The key of a style sound: "twoThree-true", "twoThree-false", "twoThree-true-wake".
    static std::string key(SoundStyle style, bool start, bool wake);
    // When the check after a play looks: 0.6 of the sound's length, at most 0.25 s.
    static double checkDelay(double duration);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quendra
