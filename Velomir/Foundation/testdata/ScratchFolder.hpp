#pragma once
// A test's own scratch folder.
#include "Platform/Foundation/testdata/ScratchRoot.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velomir::testing {

// A fresh folder in the tests' scratch root (ScratchRoot.hpp), removed (write access restored
// first) at the end.
class ScratchFolder {
public:
    ScratchFolder() : path_(testscratch::makeFolder("velomir-test")) {}
    ~ScratchFolder() { testscratch::removeFolder(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace velomir::testing
