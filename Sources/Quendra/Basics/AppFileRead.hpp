#pragma once
// The one way the application reads its own files (the history, the side files, the phrase
// statistics, the speed totals, the word notices): each under a bound that fits what the
// application writes, as a regular file, never waiting on a pipe. A file that exists but cannot
// be read (past its bound, not a regular file, not readable) is moved aside as
// "<name>.unreadable" (numbered when that is taken), the log says why and the user gets a notice,
// and the caller starts with an empty one; nothing of the file is lost and nothing is read first.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace quendra {

// The bounds: years of dictation, many thousand records, and a wide margin above each.
inline constexpr std::uintmax_t kHistoryFileMaximumBytes = 512u << 20;
inline constexpr std::uintmax_t kListFileMaximumBytes = 64u << 20;   // dictionary, snippets, profiles...
inline constexpr std::uintmax_t kStateFileMaximumBytes = 16u << 20;  // statistics, totals, notices

struct AppFileRead {
    enum class Outcome {
        missing,     // no file: the empty one
        read,        // `text` holds it
        setAside,    // moved aside (`aside`); the empty one
        unreadable,  // it could neither be read nor moved: left in place, and must not be replaced
    } outcome = Outcome::missing;
    std::string text;
    std::filesystem::path aside;
    std::string problem;  // why it was not read
};

// What the notice and the log line say Quendra does instead of reading the file.
inline constexpr const char* kStartsEmpty = "started with an empty one";

// Never throws. `what` names the file for the notice ("The dictation history").
AppFileRead readAppFile(const std::filesystem::path& file, std::uintmax_t maximumBytes, const std::string& what,
                        const std::string& instead = kStartsEmpty);

// Moves `file` aside for `problem` as readAppFile does, with its log line and notice; for a file
// that was read but does not decode as a whole. The new path, or empty when it could not be moved.
std::filesystem::path setAppFileAside(const std::filesystem::path& file, const std::string& problem,
                                      const std::string& what, const std::string& instead = kStartsEmpty);

// Where the notices go: until a receiver is given (the shell, once the bar can show them) they
// wait, and the receiver gets the waiting ones first. An empty receiver makes them wait again.
void receiveAppFileNotices(std::function<void(const std::string&)> receiver);

}  // namespace quendra
