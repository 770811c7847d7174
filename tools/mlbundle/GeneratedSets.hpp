#pragma once
// Every generated model set by name, laid out as the model hub lays out its repositories
// (<hub folder>/<owner>/<repo>/). The one table that the driver's write-bundles and the test
// hub's --set read: a new engine's set is one row here.
#include "Velomir/ModelHub/Repo.hpp"

#include <filesystem>
#include <string_view>
#include <vector>

namespace mlbundle {

struct GeneratedSet {
    std::string_view name;
    std::string_view description;
    bool servedByDefault;  // written by the test hub when no set is named
    std::vector<velomir::Repo> repositories;
    void (*write)(const std::filesystem::path& hubFolder);
};

// Every set, in the order the driver lists them.
const std::vector<GeneratedSet>& generatedSets();
const GeneratedSet* findGeneratedSet(std::string_view name);

// The folder of `repo` below a hub folder.
std::filesystem::path repositoryFolder(const std::filesystem::path& hubFolder, velomir::Repo repo);

}  // namespace mlbundle
