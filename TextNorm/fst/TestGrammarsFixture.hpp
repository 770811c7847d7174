/*
 * Reads compiled grammar files for the tests: the folder comes from the environment, a file is
 * read whole, and its bytes go to load_grammar under the fixture's name.
 */
#pragma once
// The grammars testdata/write_fixture_grammars.sh compiles with OpenFst's tools before the tests
// run (CTest's TextNormTestGrammars), in the folder TEXTNORM_TEST_GRAMMARS names.
#include "TextNorm/fst/mod.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace textnorm::fst::testing {

inline std::filesystem::path fixtureFolder() {
    const char* folder = std::getenv("TEXTNORM_TEST_GRAMMARS");
    // Unset, the folder is an empty path, so a name resolves against the working directory.
    return folder ? std::filesystem::path(folder) : std::filesystem::path();
}

inline std::string fixtureBytes(const std::string& name) {
    std::ifstream stream(fixtureFolder() / name, std::ios::binary);
    // A file that cannot be opened reads as an empty string, which loadFixture reports.
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

inline GrammarHandle loadFixture(const std::string& name) {
    const std::string bytes = fixtureBytes(name);
    if (bytes.empty()) ADD_FAILURE() << "no fixture grammar " << name << " in " << fixtureFolder();
    return load_grammar(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), name);
}

}  // namespace textnorm::fst::testing
