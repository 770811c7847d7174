#include "Velomir/Foundation/AppLogger.hpp"

#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/SystemLog.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace velomir {
namespace {

std::mutex& configurationLock() {
    static std::mutex lock;
    return lock;
}
AppLogger::Configuration& configuration() {
    static AppLogger::Configuration value;  // debug, mirrored: made on first use
    return value;
}

std::mutex& subsystemLock() {
    static std::mutex lock;
    return lock;
}
std::string& defaultSubsystemValue() {
    static std::string value = "com.tessolin";
    return value;
}

foundation::SystemLogType systemLogType(AppLogger::Level level) {
    switch (level) {
    case AppLogger::Level::debug: return foundation::SystemLogType::debug;
    case AppLogger::Level::info: return foundation::SystemLogType::info;
    case AppLogger::Level::notice: return foundation::SystemLogType::defaultType;
    case AppLogger::Level::warning:
    case AppLogger::Level::error: return foundation::SystemLogType::error;
    case AppLogger::Level::fault: return foundation::SystemLogType::fault;
    }
    return foundation::SystemLogType::defaultType;
}

// Hands the whole line to standard error in one write call; returns the errno of a failure.
int writeToStandardError(const std::string& line) {
    ssize_t written;
    do {
        written = ::write(STDERR_FILENO, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) return errno;
    if (static_cast<size_t>(written) < line.size()) {
        // A short write (a full pipe) still finishes the line rather than dropping its end.
        size_t done = static_cast<size_t>(written);
        while (done < line.size()) {
            ssize_t more = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
            if (more < 0 && errno == EINTR) continue;
            if (more <= 0) return more < 0 ? errno : EIO;
            done += static_cast<size_t>(more);
        }
    }
    return 0;
}

}  // namespace

std::optional<AppLogger::Level> AppLogger::levelFromRawValue(int rawValue) {
    if (rawValue < 0 || rawValue > 5) return std::nullopt;
    return static_cast<Level>(rawValue);
}

const char* AppLogger::consoleWord(Level level) {
    switch (level) {
    case Level::debug: return "DEBUG";
    case Level::info: return "INFO";
    case Level::notice: return "NOTICE";
    case Level::warning: return "WARN";
    case Level::error: return "ERROR";
    case Level::fault: return "FAULT";
    }
    return "";
}

AppLogger::AppLogger(std::string category)
    : subsystem_(defaultSubsystem()), category_(std::move(category)) {}

AppLogger::AppLogger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void AppLogger::log(Level level, const std::string& message) const {
    Configuration current;
    {
        std::lock_guard lock(configurationLock());
        current = configuration();
    }
    if (rawValue(level) < rawValue(current.minimumLevel)) return;
    auto type = systemLogType(level);
    auto sink = foundation::SystemLog::sink();
    if (sink->isEnabled(subsystem_, category_, type)) sink->write(subsystem_, category_, type, message);
    if (current.mirrorsToConsole && rawValue(level) > rawValue(Level::notice))
        writeConsoleLine(level, category_, message);
}

std::string AppLogger::defaultSubsystem() {
    std::lock_guard lock(subsystemLock());
    return defaultSubsystemValue();
}

void AppLogger::setDefaultSubsystem(std::string subsystem) {
    std::lock_guard lock(subsystemLock());
    defaultSubsystemValue() = std::move(subsystem);
}

AppLogger::Level AppLogger::minimumLevel() {
    std::lock_guard lock(configurationLock());
    return configuration().minimumLevel;
}

void AppLogger::setMinimumLevel(Level level) {
    std::lock_guard lock(configurationLock());
    configuration().minimumLevel = level;
}

bool AppLogger::mirrorsToConsole() {
    std::lock_guard lock(configurationLock());
    return configuration().mirrorsToConsole;
}

void AppLogger::setMirrorsToConsole(bool on) {
    std::lock_guard lock(configurationLock());
    configuration().mirrorsToConsole = on;
}

std::string AppLogger::consoleLine(Level level, const std::string& category,
                                   const std::string& message) {
    return "[" + foundation::localTimeOfDay(std::chrono::system_clock::now()) + "] [" +
           consoleWord(level) + "] [Velomir." + category + "] " + message + "\n";
}

void AppLogger::writeConsoleLine(Level level, const std::string& category,
                                 const std::string& message) {
    if (int failure = writeToStandardError(consoleLine(level, category, message)))
        std::printf("Failed to write to stderr: %s\n", std::strerror(failure));
}

void LogConsole::write(AppLogger::Level level, const std::string& category,
                       const std::string& message) {
    static std::mutex serial;
    std::lock_guard lock(serial);
    std::string line = AppLogger::consoleLine(level, category, message);
    if (line.empty()) return;
    if (int failure = writeToStandardError(line))
        std::printf("Fatal: Failed to write to standard error. Underlying error: %s\n",
                    std::strerror(failure));
}

}  // namespace velomir
