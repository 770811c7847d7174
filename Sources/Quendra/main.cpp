#include "Sources/Quendra/Shell/CommandLine.hpp"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    return quendra::runCommandLine(arguments);
}
