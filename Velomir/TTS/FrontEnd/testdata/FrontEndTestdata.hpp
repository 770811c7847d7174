#pragma once
// For tests: a folder of the front end's testdata (the lexicon fixtures) in the source tree.
#include "Velomir/Foundation/testdata/SourceTree.hpp"

namespace velomir::testing {

inline std::filesystem::path frontEndTestdata(std::string_view relative) {
    return sourceTreePath("Velomir/TTS/FrontEnd/testdata") / relative;
}

}  // namespace velomir::testing
