#pragma once
// When each named stage of a long job began, so the command line can print where the time of a
// file transcription went. Shared by reference between the caller and the job's threads.
#include "Platform/Foundation/Clock.hpp"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quendra {

class StageClock {
public:
    explicit StageClock(const foundation::Clock& clock = foundation::SystemClock::shared()) : clock_(clock) {}

    // Appends (name, now) unless the last stage has exactly this name; any thread may call it.
    void mark(const std::string& name);

    // "  <name> <seconds>s\n" for each stage but the last, the seconds (two decimals) up to the
    // next stage; empty with fewer than two stages. Read once the job has finished.
    std::string summary() const;

private:
    const foundation::Clock& clock_;
    std::mutex lock_;
    std::vector<std::pair<std::string, double>> stages_;  // name, monotonic seconds
};

}  // namespace quendra
