#pragma once
// For tests: a folder of the front end's testdata (the lexicon fixtures), found through the source
// folder the test program is given (QUENDRA_SOURCE_DIR), else from the working folder.
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace velomir::testing {

inline std::filesystem::path frontEndTestdata(std::string_view relative) {
    const char* source = std::getenv("QUENDRA_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "Velomir/TTS/FrontEnd/testdata" / relative;
}

}  // namespace velomir::testing
