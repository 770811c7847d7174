#pragma once
// A test's own scratch folder.
#include "Platform/Foundation/testdata/ScratchRoot.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velomir::testing {

// A fresh folder below the temporary folder, removed (write access restored first) at the end.
class ScratchFolder {
public:
    ScratchFolder() : path_(testscratch::makeFolder("velomir-test")) {}
    ~ScratchFolder() {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace velomir::testing
