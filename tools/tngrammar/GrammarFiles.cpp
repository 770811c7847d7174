/*
 * Reads a whole file into memory for the grammar compiler, checking its size first so that an
 * oversized file is refused before it is opened.
 */
#include "tools/tngrammar/GrammarFiles.hpp"

#include "tools/tngrammar/GrammarCompiler.hpp"

#include <fstream>
#include <sstream>

namespace tngrammar {
namespace {

constexpr std::uintmax_t maximumSourceBytes = 4u << 20;

}  // namespace

std::string readSmallFile(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) throw GrammarSourceError("cannot read " + path.string());
    if (size > maximumSourceBytes) throw GrammarSourceError(path.string() + " is larger than 4 MiB");
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    // An empty file sets the fail bit on text alone, so testing stream returns it as an empty
    // string, while a failed open still throws.
    if (!stream) throw GrammarSourceError("cannot read " + path.string());
    return text.str();
}

}  // namespace tngrammar
