#pragma once
// For tests: a file of this folder's testdata in the source tree.
#include "Velomir/Foundation/testdata/SourceTree.hpp"

namespace velomir::testing {

inline std::filesystem::path vocabularyTestdata(std::string_view relative) {
    return sourceTreePath("Velomir/ASR/Vocabulary/testdata") / relative;
}

}  // namespace velomir::testing
