#pragma once
// The grammar compiler's file reading: sources and tables are small text files, read whole.
// Part of the grammar compiler (GrammarCompiler.hpp).
#include <filesystem>
#include <string>

namespace tngrammar {

// The file's bytes; GrammarSourceError when it cannot be read or is larger than 4 MiB (anything
// larger is not one of ours).
std::string readSmallFile(const std::filesystem::path& path);

}  // namespace tngrammar
