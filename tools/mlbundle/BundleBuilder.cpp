/*
 * Writes raw bytes, text and the two JSON vocabulary forms; the text and vocabulary writers all
 * end in writeFile, whose exception is thus theirs too.
 */
#include "tools/mlbundle/BundleBuilder.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

namespace mlbundle {

void writeFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // One test covers both steps: a stream that failed to open stays failed and ignores the write.
    if (!stream) throw std::runtime_error("Cannot write " + path.string());
}

void writeTextFile(const std::filesystem::path& path, const std::string& text) {
    writeFile(path, text.data(), text.size());
}

void writeIdVocabulary(const std::filesystem::path& path, const std::vector<std::string>& pieces) {
    // The ordered object keeps insertion order; a sorted one would put "10" before "2".
    nlohmann::ordered_json vocabulary = nlohmann::ordered_json::object();
    for (std::size_t id = 0; id < pieces.size(); ++id) vocabulary[std::to_string(id)] = pieces[id];
    writeTextFile(path, vocabulary.dump(2) + "\n");
}

void writePieceArrayVocabulary(const std::filesystem::path& path, const std::vector<std::string>& pieces) {
    writeTextFile(path, nlohmann::ordered_json(pieces).dump(2) + "\n");
}

}  // namespace mlbundle
