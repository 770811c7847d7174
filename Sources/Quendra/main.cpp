#include "Sources/Quendra/Shell/CommandLine.hpp"

#include <exception>
#include <string>
#include <vector>

// Whatever a mode or the application leaves uncaught ends the process with one line and status
// 1, never with an abort.
int main(int argc, char** argv) {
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
