#pragma once
// The speech package's logger: one per category. Every entry goes to the system log; warnings
// and above are mirrored to standard error as
//   [HH:mm:ss.SSS] [WARN] [Velomir.<category>] <message>
// One package-wide configuration (minimum level, console switch) decides what is written.
#include <cstdint>
#include <optional>
#include <string>

namespace velomir {

class AppLogger {
public:
    enum class Level : int { debug = 0, info = 1, notice = 2, warning = 3, error = 4, fault = 5 };
    static int rawValue(Level level) { return static_cast<int>(level); }
    static std::optional<Level> levelFromRawValue(int rawValue);
    static const char* consoleWord(Level level);

    struct Configuration {
        Level minimumLevel = Level::debug;
        bool mirrorsToConsole = true;
        bool operator==(const Configuration&) const = default;
    };

    explicit AppLogger(std::string category);
    AppLogger(std::string subsystem, std::string category);

    const std::string& subsystem() const noexcept { return subsystem_; }
    const std::string& category() const noexcept { return category_; }

    void debug(const std::string& message) const { log(Level::debug, message); }
    void info(const std::string& message) const { log(Level::info, message); }
    void notice(const std::string& message) const { log(Level::notice, message); }
    void warning(const std::string& message) const { log(Level::warning, message); }
    void error(const std::string& message) const { log(Level::error, message); }
    void fault(const std::string& message) const { log(Level::fault, message); }
    void log(Level level, const std::string& message) const;

    // Read at every one-argument construction; initially "com.tessolin".
    static std::string defaultSubsystem();
    static void setDefaultSubsystem(std::string subsystem);

    // The package-wide configuration, each access under its lock.
    static Level minimumLevel();
    static void setMinimumLevel(Level level);
    static bool mirrorsToConsole();
    static void setMirrorsToConsole(bool on);

    // Formats and writes one console line to standard error in a single write call.
    static void writeConsoleLine(Level level, const std::string& category,
                                 const std::string& message);
    // The console line without writing it (the same pieces, ending in a line feed).
    static std::string consoleLine(Level level, const std::string& category,
                                   const std::string& message);

private:
    std::string subsystem_;
    std::string category_;
};

// Writes console lines to standard error, one call at a time. Nothing in the package makes one;
// it is here for programs that want the package's line format for their own messages.
class LogConsole {
public:
    void write(AppLogger::Level level, const std::string& category, const std::string& message);
};

}  // namespace velomir
