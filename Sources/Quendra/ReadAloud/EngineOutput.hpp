#pragma once
// The natural voice's real output: one reading player of the desktop's audio output, in 24 kHz
// mono float, with a speed stage that is put in only while the speed is not 1 and only while
// stopped (`prepare`); `setRate` changes its speed while playing and does nothing without it.
// A device change reaches `interrupted` on the main loop. QUENDRA_SILENT=1 plays at volume 0
// (buffers still play and complete). Main loop only.
#include "Sources/Quendra/ReadAloud/VoiceOutput.hpp"

#include <memory>
#include <optional>

namespace avfoundation {
class AudioOutput;
class TimePitchPlayer;
}  // namespace avfoundation

namespace quendra {

class EngineOutput final : public VoiceOutput {
public:
    static constexpr double sampleRate = 24000;

    explicit EngineOutput(avfoundation::AudioOutput& audio);
    ~EngineOutput() override;

    bool isRunning() const override;
    void start() override;
    void stop() override;
    void schedule(std::vector<float> samples, std::function<void()> done) override;
    void prepare(double rate) override;
    void setRate(double rate) override;

    // The speed stage's rate; none while the speed is 1.
    std::optional<double> stretch() const { return stretch_; }

private:
    std::unique_ptr<avfoundation::TimePitchPlayer> player_;
    std::optional<double> stretch_;
    // Completions of buffers dropped by stop() or a device change carry an older one.
    std::shared_ptr<long long> generation_ = std::make_shared<long long>(0);
};

}  // namespace quendra
