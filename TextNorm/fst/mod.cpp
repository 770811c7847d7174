/*
 * Turns gzip members holding OpenFst transducers into grammars and keeps one per GrammarMember.
 * grammar() fills a cell once, either with the handle useGrammarFiles already parsed or from the
 * embedded bytes through load_grammar. Both ways go through readGrammarMember, which inflates the
 * member, checks the payload and only then lets OpenFst parse it. The replacements are shared
 * between threads under replacementsMutex, while each cell is guarded by its own once flag.
 */
#include "TextNorm/fst/mod.hpp"

#include "TextNorm/fst/EmbeddedGrammars.hpp"
#include "TextNorm/fst/MemberFacts.hpp"
#include "TextNorm/fst/OpenFst.hpp"

#include "Platform/Foundation/FileIO.hpp"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace textnorm::fst {
namespace {

// Indexed by the numeric value of GrammarMember, so the order has to follow the enum: deClassify
// is 0 and picks "de_classify.fst", enPostprocess is 4. The same names are looked up among the
// embedded members and in a replacement folder.
constexpr std::array<std::string_view, grammarMemberCount> fileNames = {
    "de_classify.fst", "de_verbalize.fst",
    "en_classify.fst", "en_verbalize.fst", "en_postprocess.fst",
    "es_classify.fst", "es_verbalize.fst",
    "fr_classify.fst", "fr_verbalize.fst",
    "hi_classify.fst", "hi_verbalize.fst", "hi_postprocess.fst",
    "ja_classify.fst", "ja_verbalize.fst",
    "zh_classify.fst", "zh_verbalize.fst",
};

// The messages name the condition that did not hold: "bundled grammar is present" is printed when
// the member is absent. The flush comes first because abort() need not write out buffered output.
[[noreturn]] void grammarFault(std::string_view name, std::string_view message) {
    std::string line = "velomir-textnorm: ";
    line.append(name).append(": ").append(message).append("\n");
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::abort();
}

// The once flag covers the write to grammar, which is then read without a lock and not assigned
// again. The counter is atomic because loadCount reads it without going through the flag.
struct Cell {
    std::once_flag once;
    GrammarHandle grammar;
    std::atomic<int> loads{0};
};

std::array<Cell, grammarMemberCount>& cells() {
    static std::array<Cell, grammarMemberCount> all;
    return all;
}

// The driver's replacement members, read and checked before the cells load.
struct Replacement {
    // Stays in place after the grammar has moved into a cell, so memberBytes can still hand out
    // the file's content.
    std::vector<unsigned char> bytes;
    GrammarHandle grammar;
};
std::mutex replacementsMutex;
std::array<std::optional<Replacement>, grammarMemberCount> replacements;

// The member's payload size as its trailer gives it (modulo 2^32).
std::uint32_t trailerSize(std::span<const unsigned char> member) {
    // Little-endian: the bytes e8 03 00 00 give 1000. Needs at least four bytes, which the size
    // check in inflatedMember ensures.
    const auto tail = member.last(4);
    return std::uint32_t(tail[0]) | std::uint32_t(tail[1]) << 8 | std::uint32_t(tail[2]) << 16 | std::uint32_t(tail[3]) << 24;
}

// Being noreturn lets inflatedMember end on a call to this without a return value.
[[noreturn]] void notGzip(const std::string& reason) { throw GrammarFileError(GrammarFileError::Kind::gzip, reason); }
[[noreturn]] void notTransducer(const std::string& reason) {
    throw GrammarFileError(GrammarFileError::Kind::transducer, reason);
}

// What keeps a walked payload from being a transducer the engine can read; nothing when it is one.
std::optional<std::string> formatFault(const std::vector<char>& payload, const std::optional<MemberFacts>& facts) {
    // Without facts, the first four bytes decide which reason is given. memcpy reads them whatever
    // the buffer's alignment, and a shorter payload leaves magic at 0.
    if (!facts) {
        std::int32_t magic = 0;
        if (payload.size() >= sizeof magic) std::memcpy(&magic, payload.data(), sizeof magic);
        return magic == openFstMagic ? "its payload is no OpenFst binary transducer (a count runs past its bytes)"
                                     : "its payload is no OpenFst binary transducer (it does not begin with OpenFst's magic number)";
    }
    if (facts->fstType != "vector" || facts->arcType != "standard")
        return "its transducer is of type " + facts->fstType + " with " + facts->arcType + " arcs, not vector with standard arcs";
    if (facts->version != 2 || facts->flags != 0) return "its transducer is of version " + std::to_string(facts->version) +
                                                         " with flags " + std::to_string(facts->flags) + ", not version 2 with flags 0";
    // States are numbered from 0 to states - 1, so a transducer with no states is refused here
    // too.
    if (facts->start < 0 || facts->start >= facts->states) return "its transducer's start state is not one of its states";
    if (!facts->nextStatesInRange) return "an arc of its transducer leads to a state it does not have";
    return std::nullopt;
}

}  // namespace

std::span<const unsigned char> memberBytes(GrammarMember member) {
    const auto index = static_cast<std::size_t>(member);
    {
        std::lock_guard lock(replacementsMutex);
        // The span points into the stored replacement, so it lasts only until another
        // useGrammarFiles call replaces the same member.
        if (replacements[index]) return replacements[index]->bytes;
    }
    for (const auto& embedded : embeddedMembers())
        if (embedded.name == fileNames[index]) return embedded.bytes;
    grammarFault(fileNames[index], "bundled grammar is present");
}

InflatedMember inflatedMember(std::span<const unsigned char> member) {
    // A gzip member has a 10-byte header and an 8-byte trailer at least.
    if (member.size() < 18 || member[0] != 0x1f || member[1] != 0x8b) notGzip("not a gzip member");
    // The trailer's claim sizes the payload up front; a member inflating past it (or past the
    // bound, whatever it claims) is refused when it gets there. A cut member's claim is noise, but
    // only the pages actually inflated into cost memory.
    const std::size_t limit = std::min<std::size_t>(trailerSize(member), maximumPayloadBytes);
    z_stream stream{};
    // 16 + the window bits: a gzip header and trailer (name, CRC-32, length) around the body.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
    // zlib does not terminate a name longer than name_max. With name_max one short of the
    // zero-filled buffer, the last byte stays zero and ends the string.
    std::vector<char> name(1024, '\0');
    gz_header header{};
    header.name = reinterpret_cast<Bytef*>(name.data());
    header.name_max = static_cast<uInt>(name.size() - 1);
    inflateGetHeader(&stream, &header);
    InflatedMember inflated;
    // The one byte past the limit is what shows that a member goes beyond it. Reserving once keeps
    // the inserts below from reallocating.
    inflated.payload.reserve(limit + 1);
    stream.next_in = const_cast<Bytef*>(member.data());
    stream.avail_in = static_cast<uInt>(member.size());
    std::vector<char> chunk(std::size_t{1} << 16);
    int status = Z_OK;
    while (status == Z_OK && inflated.payload.size() <= limit) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        // Near the limit the room shrinks: with a claim of 10 the first pass offers 11 bytes, and
        // an eleventh byte ends the loop.
        stream.avail_out = static_cast<uInt>(std::min(chunk.size(), limit + 1 - inflated.payload.size()));
        const auto room = stream.avail_out;
        status = inflate(&stream, Z_NO_FLUSH);
        inflated.payload.insert(inflated.payload.end(), chunk.begin(), chunk.begin() + (room - stream.avail_out));
    }
    const bool rest = stream.avail_in != 0;
    inflateEnd(&stream);
    if (status == Z_STREAM_END && rest) notGzip("bytes follow its gzip member");
    if (status == Z_STREAM_END) {
        // Read from the buffer, not from header.name, which zlib sets to null when the member
        // stores no name; the result is then an empty string.
        inflated.storedName = name.data();
        return inflated;
    }
    if (inflated.payload.size() > limit)
        notGzip(limit == maximumPayloadBytes ? "it inflates to more than " + std::to_string(maximumPayloadBytes >> 20) + " MiB"
                                             : "it inflates to more bytes than its trailer gives (" + std::to_string(limit) + ")");
    // Each pass offers at least one byte of output room, so a lack of progress means the input ran
    // out.
    if (status == Z_BUF_ERROR) notGzip("a gzip member cut short");
    notGzip("its compressed data is damaged");
}

std::optional<InflatedMember> inflateMember(std::span<const unsigned char> member) {
    try {
        return inflatedMember(member);
    } catch (const GrammarFileError&) {
        return std::nullopt;
    }
}

GrammarHandle readGrammarMember(std::span<const unsigned char> member) {
    const InflatedMember inflated = inflatedMember(member);
    if (const auto fault = formatFault(inflated.payload, readPayloadFacts(inflated.payload))) notTransducer(*fault);
    GrammarHandle grammar(openfst::readGrammar(inflated.payload.data(), inflated.payload.size(), inflated.storedName.c_str()));
    if (!grammar) notTransducer("OpenFst cannot read its transducer");
    return grammar;
}

std::string_view memberFileName(GrammarMember member) { return fileNames[static_cast<std::size_t>(member)]; }

void GrammarDeleter::operator()(const Grammar* grammar) const {
    openfst::releaseGrammar(const_cast<Grammar*>(grammar));
}

// The name serves only the message. Other exceptions, such as std::bad_alloc, pass through to the
// caller.
GrammarHandle load_grammar(std::span<const unsigned char> member, std::string_view name) {
    try {
        return readGrammarMember(member);
    } catch (const GrammarFileError& error) {
        grammarFault(name, error.kind() == GrammarFileError::Kind::gzip ? "bundled grammar is valid gzip"
                                                                         : "bundled grammar is valid OpenFST binary");
    }
}

const Grammar& grammar(GrammarMember member) {
    Cell& cell = cells()[static_cast<std::size_t>(member)];
    // Threads arriving during a load wait for it. If the lambda throws, the flag stays unset and a
    // later call tries again.
    std::call_once(cell.once, [&] {
        {
            // The inner block releases the mutex before memberBytes locks it again; it is not
            // recursive, so holding it across that call would deadlock.
            std::lock_guard lock(replacementsMutex);
            if (auto& replacement = replacements[static_cast<std::size_t>(member)]) cell.grammar = std::move(replacement->grammar);
        }
        if (!cell.grammar) cell.grammar = load_grammar(memberBytes(member), memberFileName(member));
        cell.loads.fetch_add(1);
    });
    return *cell.grammar;
}

int loadCount(GrammarMember member) { return cells()[static_cast<std::size_t>(member)].loads.load(); }

void useGrammarFiles(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        throw std::runtime_error("not a folder of grammars: " + folder.string());
    std::array<std::optional<Replacement>, grammarMemberCount> found;
    for (std::size_t index = 0; index < grammarMemberCount; ++index) {
        const auto file = folder / fileNames[index];
        // symlink_status does not follow links, so a dangling link counts as present and reaches
        // the read below instead of being skipped as absent.
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) continue;
        Replacement replacement;
        try {
            replacement.bytes = foundation::readFileBytes(file, maximumPayloadBytes);
        } catch (const foundation::FileTooLargeError&) {
            throw std::runtime_error(file.string() + " is larger than " + std::to_string(maximumPayloadBytes >> 20) + " MiB");
        } catch (const std::exception& failure) {
            throw std::runtime_error("cannot read " + file.string() + ": " + failure.what());
        }
        try {
            replacement.grammar = readGrammarMember(replacement.bytes);
        } catch (const GrammarFileError& failure) {
            throw std::runtime_error(file.string() + " is no grammar: " + failure.what());
        }
        found[index] = std::move(replacement);
    }
    // Reached only when every file found has passed; an exception above discards found and leaves
    // the replacements as they were. Members without a file in this folder keep what they had.
    std::lock_guard lock(replacementsMutex);
    for (std::size_t index = 0; index < grammarMemberCount; ++index)
        if (found[index]) replacements[index] = std::move(found[index]);
}

}  // namespace textnorm::fst
