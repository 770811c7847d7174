#include "TextNorm/fst/mod.hpp"

#include "TextNorm/fst/EmbeddedGrammars.hpp"
#include "TextNorm/fst/OpenFst.hpp"

#include "Platform/Foundation/FileIO.hpp"

#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace textnorm::fst {
namespace {

constexpr std::array<std::string_view, grammarMemberCount> fileNames = {
    "de_classify.fst", "de_verbalize.fst",
    "en_classify.fst", "en_verbalize.fst", "en_postprocess.fst",
    "es_classify.fst", "es_verbalize.fst",
    "fr_classify.fst", "fr_verbalize.fst",
    "hi_classify.fst", "hi_verbalize.fst", "hi_postprocess.fst",
    "ja_classify.fst", "ja_verbalize.fst",
    "zh_classify.fst", "zh_verbalize.fst",
};

// The largest payload is 33 MB; a member that inflates past this is not a grammar of ours.
constexpr std::size_t maximumPayloadBytes = std::size_t{256} << 20;

[[noreturn]] void grammarFault(std::string_view name, std::string_view message) {
    std::string line = "velomir-textnorm: ";
    line.append(name).append(": ").append(message).append("\n");
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::abort();
}

struct Cell {
    std::once_flag once;
    GrammarHandle grammar;
    std::atomic<int> loads{0};
};

std::array<Cell, grammarMemberCount>& cells() {
    static std::array<Cell, grammarMemberCount> all;
    return all;
}

// The driver's replacement members, read before the cells load.
std::mutex replacementsMutex;
std::array<std::optional<std::vector<unsigned char>>, grammarMemberCount> replacements;

}  // namespace

std::span<const unsigned char> memberBytes(GrammarMember member) {
    const auto index = static_cast<std::size_t>(member);
    {
        std::lock_guard lock(replacementsMutex);
        if (replacements[index]) return *replacements[index];
    }
    for (const auto& embedded : embeddedMembers())
        if (embedded.name == fileNames[index]) return embedded.bytes;
    grammarFault(fileNames[index], "bundled grammar is present");
}

std::optional<InflatedMember> inflateMember(std::span<const unsigned char> member) {
    z_stream stream{};
    // 16 + the window bits: a gzip header and trailer (name, CRC-32, length) around the body.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    std::vector<char> name(1024, '\0');
    gz_header header{};
    header.name = reinterpret_cast<Bytef*>(name.data());
    header.name_max = static_cast<uInt>(name.size() - 1);
    inflateGetHeader(&stream, &header);
    stream.next_in = const_cast<Bytef*>(member.data());
    stream.avail_in = static_cast<uInt>(member.size());
    InflatedMember inflated;
    std::vector<char> chunk(std::size_t{1} << 20);
    int status = Z_OK;
    while (status == Z_OK && inflated.payload.size() <= maximumPayloadBytes) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        inflated.payload.insert(inflated.payload.end(), chunk.begin(), chunk.end() - stream.avail_out);
    }
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole) return std::nullopt;
    inflated.storedName = name.data();
    return inflated;
}

std::string_view memberFileName(GrammarMember member) { return fileNames[static_cast<std::size_t>(member)]; }

void GrammarDeleter::operator()(const Grammar* grammar) const {
    openfst::releaseGrammar(const_cast<Grammar*>(grammar));
}

GrammarHandle load_grammar(std::span<const unsigned char> member, std::string_view name) {
    const auto inflated = inflateMember(member);
    if (!inflated) grammarFault(name, "bundled grammar is valid gzip");
    const std::string sourceName(name);
    GrammarHandle grammar(openfst::readGrammar(inflated->payload.data(), inflated->payload.size(), sourceName.c_str()));
    if (!grammar) grammarFault(name, "bundled grammar is valid OpenFST binary");
    return grammar;
}

const Grammar& grammar(GrammarMember member) {
    Cell& cell = cells()[static_cast<std::size_t>(member)];
    std::call_once(cell.once, [&] {
        cell.grammar = load_grammar(memberBytes(member), memberFileName(member));
        cell.loads.fetch_add(1);
    });
    return *cell.grammar;
}

int loadCount(GrammarMember member) { return cells()[static_cast<std::size_t>(member)].loads.load(); }

void useGrammarFiles(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        throw std::runtime_error("not a folder of grammars: " + folder.string());
    for (std::size_t index = 0; index < grammarMemberCount; ++index) {
        const auto file = folder / fileNames[index];
        if (!std::filesystem::is_regular_file(file, error)) continue;
        std::vector<unsigned char> bytes;
        try {
            bytes = foundation::readFileBytes(file, maximumPayloadBytes);
        } catch (const foundation::FileTooLargeError&) {
            throw std::runtime_error(file.string() + " is larger than 256 MiB");
        } catch (const std::exception&) {
            throw std::runtime_error("cannot read " + file.string());
        }
        std::lock_guard lock(replacementsMutex);
        replacements[index] = std::move(bytes);
    }
}

}  // namespace textnorm::fst
