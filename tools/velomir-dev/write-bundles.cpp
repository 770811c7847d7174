// write-bundles: a generated model set laid out as the model hub lays out its repositories.
#include "tools/mlbundle/GeneratedSets.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <algorithm>
#include <iostream>

namespace velomirdev {
namespace {

// A first pass finds the longest name and a second pads each one to that width plus two. If the
// longest has 9 characters, a name of 4 gets 7 spaces and its description starts at column 11,
// counted from zero. The subtraction cannot wrap, as no name is longer than width.
void listSets() {
    std::size_t width = 0;
    for (const auto& set : mlbundle::generatedSets()) width = std::max(width, set.name.size());
    for (const auto& set : mlbundle::generatedSets())
        std::cout << set.name << std::string(width + 2 - set.name.size(), ' ') << set.description << "\n";
}

void runWriteBundles(commandline::CommandArguments& arguments) {
    // Handled before the positionals are read, so that --list needs neither SET nor HUBDIR.
    if (arguments.flag("--list")) {
        arguments.finish();
        listSets();
        return;
    }
    const auto name = arguments.positional("SET (write-bundles --list names them)");
    const std::filesystem::path hub = arguments.positional("HUBDIR");
    arguments.finish();
    // The lookup gives a null pointer for an unknown name; that is checked before anything is
    // written to HUBDIR.
    const auto* set = mlbundle::findGeneratedSet(name);
    if (!set) throw commandline::UsageError("unknown set '" + name + "' (write-bundles --list names them)");
    // Writing comes before printing, so the folders are listed only once the whole set has been
    // written without an exception.
    set->write(hub);
    for (const auto repo : set->repositories) {
        // A repository of several variants (the end-of-utterance chunk sizes) holds each in a folder.
        const auto& variant = velomir::subPath(repo);
        const auto folder = mlbundle::repositoryFolder(hub, repo);
        std::cout << (variant ? folder / *variant : folder).string() << "\n";
    }
}

}  // namespace

CommandGroup writeBundlesGroup() {
    return {"write-bundles",
            "writes a generated model set as the model hub lays out repositories",
            {{"write-bundles SET HUBDIR",
              "writes the set into HUBDIR/<owner>/<repo>/ and prints each repository's folder (its variant's)"},
             {"write-bundles --list", "names every set, with what it holds"}},
            runWriteBundles};
}

}  // namespace velomirdev
