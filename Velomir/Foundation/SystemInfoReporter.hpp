#pragma once
// Writes the host description to the package log once per process, the first time any engine
// starts loading models. One call at a time, so concurrent loads produce one line.
#include <mutex>

namespace velomir {

class AppLogger;

class SystemInfoReporter {
public:
    static SystemInfoReporter& shared();

    // Logs "Host environment: <summary>" at info level on the first call; later calls return.
    void logOnce(const AppLogger& logger);

    bool didLog() const;

private:
    mutable std::mutex mutex_;
    bool didLog_ = false;
};

// Forwards to SystemInfoReporter::shared().
void logSystemInfoOnce(const AppLogger& logger);

}  // namespace velomir
