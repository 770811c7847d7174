#pragma once
// Plays sound faster or slower without changing its pitch, and higher or lower without
// changing its speed (SoundTouch's overlap-add stretch, tuned for speech). Samples go in as
// they come and come out stretched; the rate may change between any two calls. At rate 1 and
// no pitch change, with nothing of an earlier rate still inside, samples pass through untouched.
// One object serves one stream of one format; it is not thread-safe.
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace avfoundation {

class TimeStretcher {
public:
    TimeStretcher(double sampleRate, int channels);
    ~TimeStretcher();
    TimeStretcher(const TimeStretcher&) = delete;
    TimeStretcher& operator=(const TimeStretcher&) = delete;

    // 2 plays twice as fast; rates that are not positive and finite are ignored.
    void setRate(double rate);
    void setPitch(double cents);
    double rate() const { return rate_; }
    int channels() const { return channels_; }

    // Interleaved samples, whole frames.
    void put(std::span<const float> samples);
    // Takes up to `out.size()` samples (whole frames) of output; returns how many it took.
    size_t take(std::span<float> out);
    // Samples ready to take.
    size_t available() const;
    // Frames put in and not yet given out, in output frames at the current rate.
    double pendingOutputFrames() const;
    // At the end of the input: lets the tail of what is inside come out.
    void flush();
    // Forgets everything inside.
    void clear();

    // The whole of `samples` stretched at `rate`, offline.
    static std::vector<float> stretched(std::span<const float> samples, double sampleRate, int channels, double rate);

private:
    bool passesThrough() const;
    struct Engine;
    std::unique_ptr<Engine> engine_;
    int channels_;
    double rate_ = 1, cents_ = 0;
    std::vector<float> straight_;  // passed-through samples not yet taken
};

}  // namespace avfoundation
