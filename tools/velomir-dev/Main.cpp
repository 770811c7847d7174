// velomir-dev: drives the speech package from outside, one command group per engine (see
// CommandGroups.cpp). Results go to standard output, the package's log to standard error; a
// failure exits 1 with its text, a usage error 2.
#include "Platform/Unicode/UnicodeText.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"
#include "tools/velomir-dev/ConsoleLog.hpp"

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

using commandline::CommandArguments;
using commandline::UsageError;
using velomirdev::CommandGroup;

void printGroups() {
    std::cout << "velomir-dev drives the Velomir speech package from the command line.\n"
                 "usage: velomir-dev [--debug] GROUP [ARGUMENTS]\n"
                 "       velomir-dev help [GROUP]\n\n"
                 "Command groups:\n";
    std::size_t width = 0;
    for (const auto& group : velomirdev::commandGroups()) width = std::max(width, group.name.size());
    for (const auto& group : velomirdev::commandGroups())
        std::cout << "  " << group.name << std::string(width + 2 - group.name.size(), ' ') << group.summary << "\n";
    std::cout << "\nModels come from the model hub at $REGISTRY_URL (a quendra-testhub, say) into the models\n"
                 "folder under $XDG_DATA_HOME. --debug adds the package's debug lines to standard error.\n";
}

void printGroup(const CommandGroup& group) {
    std::cout << group.name << ": " << group.summary << "\n";
    for (const auto& command : group.commands)
        std::cout << "  velomir-dev " << command.synopsis << "\n      " << command.summary << "\n";
}

const CommandGroup& groupNamed(const std::string& name) {
    const auto* group = velomirdev::findCommandGroup(name);
    if (!group) throw UsageError("unknown command group '" + name + "' (velomir-dev help lists them)");
    return *group;
}

int runDriver(std::vector<std::string> words) {
    CommandArguments arguments(std::move(words));
    const bool debug = arguments.flag("--debug");
    const bool help = arguments.flag("--help");
    const auto name = arguments.optionalPositional();
    if (!name || *name == "help" || help) {
        const auto topic = help ? name : arguments.optionalPositional();
        arguments.finish();
        if (topic && *topic != "help")
            printGroup(groupNamed(*topic));
        else
            printGroups();
        return 0;
    }
    const auto& group = groupNamed(*name);
    velomirdev::showPackageLogOnConsole(debug);
    group.run(arguments);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const int status = runDriver(std::vector<std::string>(argv + 1, argv + argc));
        std::cout.flush();
        return std::cout ? status : 1;
    } catch (const UsageError& error) {
        std::cout.flush();
        std::cerr << "velomir-dev: " << unicode::replacingControlCharacters(error.what()) << "\n";
        return 2;
    } catch (const std::exception& error) {
        // A failure may quote a file's text (a catalog's line, a lexicon's entry): as one line,
        // with nothing in it that a terminal acts on.
        std::cout.flush();
        std::cerr << "velomir-dev: " << unicode::replacingControlCharacters(error.what()) << "\n";
        return 1;
    }
}
