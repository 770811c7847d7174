#include "Sources/Quendra/Shell/CommandLine.hpp"

#include <csignal>
#include <exception>
#include <string>
#include <vector>

// Whatever a mode or the application leaves uncaught ends the process with one line and status
// 1, never with an abort.
int main(int argc, char** argv) {
    // A peer that closes its end early (a clipboard reader, a keeper, a child, a pipe after
    // `--transcribe`) makes the write fail with EPIPE, which its writer handles; it never ends
    // the process, which may be holding a key down for a paste.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        std::vector<std::string> arguments(argv, argv + argc);
        return quendra::runCommandLine(arguments);
    } catch (const std::exception& error) {
        quendra::reportUncaughtFailure(error.what());
    } catch (...) {
        quendra::reportUncaughtFailure("an unknown failure");
    }
    return 1;
}
