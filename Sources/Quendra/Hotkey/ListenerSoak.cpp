// The soak run of the wake listener: a file replayed at a microphone's pace, with a monitor that
// reports memory and CPU once a minute.
#include "Sources/Quendra/Hotkey/Listener.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quendra {

using foundation::fixedDecimal;

namespace {

constexpr size_t kQueuedChunks = 200;

using SteadyClock = std::chrono::steady_clock;

SteadyClock::duration seconds(double value) {
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(value));
}

// Sends whole chunks of the samples at 4,096 per 0.256 s, from the start again whenever the
// next chunk would run past the end, until the time is up; then finishes the stream.
void feedRealTime(double totalSeconds, const std::vector<float>& samples, Listener::Chunks& chunks) {
    const auto end = SteadyClock::now() + seconds(totalSeconds);
    auto next = SteadyClock::now();
    size_t position = 0;
    while (SteadyClock::now() < end) {
        if (position + WakeSegmenter::kChunk > samples.size()) position = 0;
        const auto from = samples.begin() + long(position);
        chunks.send(std::vector<float>(from, from + WakeSegmenter::kChunk));
        position += WakeSegmenter::kChunk;
        next += seconds(double(WakeSegmenter::kChunk) / 16000);
        std::this_thread::sleep_until(next);
    }
    chunks.finish();
}

// Waits a minute at a time until stopped; one line per whole minute.
class SoakMonitor {
public:
    SoakMonitor(const Listener::Soak& soak, std::function<double()> cpuSeconds)
        : soak_(soak), cpuSeconds_(std::move(cpuSeconds)), thread_([this] { run(); }) {}
    ~SoakMonitor() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    void run() {
        double cpu = cpuSeconds_ ? cpuSeconds_() : 0;
        for (int minute = 0;; ++minute) {
            {
                std::unique_lock lock(mutex_);
                if (changed_.wait_for(lock, seconds(soak_.secondsPerMinute), [&] { return stopped_; })) return;
            }
            const double now = cpuSeconds_ ? cpuSeconds_() : 0;
            const double percent = (now - cpu) / soak_.secondsPerMinute * 100;
            cpu = now;
            if (soak_.print)
                soak_.print(Listener::soakMinuteLine(minute + 1, soak_.memoryMB ? soak_.memoryMB() : 0,
                                                     soak_.peakMemoryMB ? soak_.peakMemoryMB() : 0, percent));
        }
    }

    const Listener::Soak& soak_;
    std::function<double()> cpuSeconds_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
    std::thread thread_;  // last: starts once the rest is set
};

}  // namespace

std::string Listener::soakMinuteLine(int minute, double memoryMB, double peakMB, double cpuPercent) {
    return "soak: minute " + std::to_string(minute) + ", memory " + fixedDecimal(memoryMB, 0) + " MB (peak " +
           fixedDecimal(peakMB, 0) + " MB), CPU " + fixedDecimal(cpuPercent, 1) + "% of one core";
}

void Listener::listenSoak(const std::vector<float>& samples, const std::string& phrase, const Soak& soak,
                          const DetectorLoader& loadDetector) {
    if (samples.size() < size_t(WakeSegmenter::kChunk)) return;
    Chunks chunks(kQueuedChunks);
    resetStats();
    std::thread feeder([&] { feedRealTime(soak.minutes * soak.secondsPerMinute, samples, chunks); });
    {
        SoakMonitor monitor(soak, cpuSeconds);
        runWorker(chunks, phrase, loadDetector);
        // A worker that ended early (no detector) still lets the feeder run out its time.
        while (chunks.next()) {
        }
    }
    feeder.join();
    logSummary(true);
}

}  // namespace quendra
