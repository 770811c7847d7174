// Grammar members from outside the library (the driver's grammar folder, `tn apply`): every way
// a file can fail to be one is refused with its reason, before it costs more memory than the
// payload it claims.
#include "TextNorm/fst/EmbeddedGrammars.hpp"
#include "TextNorm/fst/TestGrammarsFixture.hpp"
#include "TextNorm/fst/mod.hpp"

#include "Platform/Foundation/FileIO.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace textnorm::fst {
namespace {

// The span borrows the string's storage, so the string has to outlive it.
std::span<const unsigned char> bytesOf(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// A gzip member of `payload` written `repeats` times, as gzip writes one, with `name` in its header.
std::string gzipped(const std::string& payload, int repeats = 1, const char* name = "tie.fst") {
    // Feeds the same payload again on each round, so a large member can be made without holding
    // its whole content in memory. Only the last round passes Z_FINISH, which writes the trailer.
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    gz_header header{};
    header.name = reinterpret_cast<Bytef*>(const_cast<char*>(name));
    deflateSetHeader(&stream, &header);
    // Sized for all rounds together, because deflate gets a single output buffer and the final
    // call is expected to reach Z_STREAM_END at once.
    std::string out(repeats * deflateBound(&stream, static_cast<uLong>(payload.size())) + 64, '\0');
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    for (int repeat = 1; repeat <= repeats; ++repeat) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data()));
        stream.avail_in = static_cast<uInt>(payload.size());
        EXPECT_EQ(deflate(&stream, repeat == repeats ? Z_FINISH : Z_NO_FLUSH), repeat == repeats ? Z_STREAM_END : Z_OK);
    }
    // Cuts off the unused zeros; left in, they would count as bytes after the member and hide the
    // reason a row is after.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Writes the lowest byte first, the order trailerSize reads: 1000 becomes e8 03 00 00. The CRC-32
// before it is left alone. The member must have at least four bytes.
std::string withTrailerSize(std::string member, std::uint32_t size) {
    for (int i = 0; i < 4; ++i) member[member.size() - 4 + i] = static_cast<char>(size >> (8 * i));
    return member;
}

// The type of value sets how many bytes are overwritten, so callers spell it out: std::int32_t for
// four, std::int64_t for eight. The offset plus that width must lie within the payload.
template <typename Value>
std::string patched(std::string payload, std::size_t offset, Value value) {
    std::memcpy(payload.data() + offset, &value, sizeof value);
    return payload;
}

// Gives "read" for a member that is accepted, so a row that should fail shows up as a plain
// mismatch of strings. Exceptions other than GrammarFileError go on to the test framework.
std::string failureOf(const std::string& member) {
    try {
        readGrammarMember(bytesOf(member));
    } catch (const GrammarFileError& error) {
        return error.what();
    }
    return "read";
}

TEST(GrammarMembers, HostileMembersAreRefusedWithTheirReason) {
    const std::string valid = testing::fixtureBytes("tie.fst");
    ASSERT_FALSE(valid.empty());
    // The untouched fixture has to be accepted first; otherwise the refusals below could come from
    // the fixture and not from the change each row makes.
    EXPECT_TRUE(readGrammarMember(bytesOf(valid)));
    const auto inflated = inflateMember(bytesOf(valid));
    ASSERT_TRUE(inflated);
    const std::string payload(inflated->payload.begin(), inflated->payload.end());
    // Where the OpenFst header's fields lie: the type's length, the flags, the state count, the
    // first state's arc count and its first arc's target.
    constexpr std::size_t typeLength = 4, flags = 30, states = 50, firstArcCount = 70, firstArcTarget = 90;
    // Guards the fixed offsets above, which hold only for these type names. The six letters of
    // "vector" start at 8, the arc type's length follows at 14 and the eight letters of "standard"
    // at 18, which puts the version at 26 and the flags at 30.
    ASSERT_EQ(payload.substr(8, 6), "vector");

    // One MiB per round: 4 rounds far exceed a claim of 1000 bytes, and 130 rounds exceed the 128
    // MiB bound that takes over when the claim is larger.
    const std::string zeros(std::size_t{1} << 20, '\0');
    struct Row {
        const char* name;
        std::string member;
        std::string reason;
    };
    // Rows about the payload compress it again after patching, so the gzip checks pass and the
    // payload check is what refuses it. "claims more" inflates fully, then fails zlib's own
    // comparison with the trailer's length. "trailing bytes" repeats the last four bytes, because
    // the size is read from the very end and would otherwise come from the added text. "truncated"
    // drops the 8-byte trailer and 4 bytes before it, then sets a known claim.
    const Row rows[] = {
        {"text", "not a grammar at all, just words", "not a gzip member"},
        {"empty", "", "not a gzip member"},
        {"truncated", withTrailerSize(valid.substr(0, valid.size() - 12), 1000), "a gzip member cut short"},
        {"damaged", valid.substr(0, 18) + std::string(valid.size() - 26, 'x') + valid.substr(valid.size() - 8),
         "its compressed data is damaged"},
        {"claims less", withTrailerSize(valid, 10), "it inflates to more bytes than its trailer gives (10)"},
        {"claims more", withTrailerSize(valid, std::uint32_t(payload.size() + 5)), "its compressed data is damaged"},
        {"bomb", withTrailerSize(gzipped(zeros, 4), 1000), "it inflates to more bytes than its trailer gives (1000)"},
        {"bomb claiming 4 GiB", withTrailerSize(gzipped(zeros, 130), 0xFFFFFFFFu), "it inflates to more than 128 MiB"},
        {"trailing bytes", valid + "more" + valid.substr(valid.size() - 4), "bytes follow its gzip member"},
        {"type named 2 GiB long", gzipped(patched(payload, typeLength, std::int32_t{0x7FFFFFFF})),
         "its payload is no OpenFst binary transducer (a count runs past its bytes)"},
        {"2^40 states", gzipped(patched(payload, states, std::int64_t{1} << 40)),
         "its payload is no OpenFst binary transducer (a count runs past its bytes)"},
        {"2^40 arcs", gzipped(patched(payload, firstArcCount, std::int64_t{1} << 40)),
         "its payload is no OpenFst binary transducer (a count runs past its bytes)"},
        {"arc to nowhere", gzipped(patched(payload, firstArcTarget, std::int32_t{1000})),
         "an arc of its transducer leads to a state it does not have"},
        {"symbol tables", gzipped(patched(payload, flags, std::int32_t{1})),
         "its transducer is of version 2 with flags 1, not version 2 with flags 0"},
        {"cut payload", gzipped(payload.substr(0, payload.size() - 3)),
         "its payload is no OpenFst binary transducer (a count runs past its bytes)"},
    };
    for (const auto& row : rows) EXPECT_EQ(failureOf(row.member), row.reason) << row.name;
}

TEST(GrammarMembers, AGrammarFolderWithABadFileReplacesNothingAndNamesTheFile) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("grammar-folder-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "en_verbalize.fst";
    struct Row {
        const char* name;
        std::function<void()> make;
        std::string message;
    };
    // The pipe and the device must be refused by their file type: opening a pipe without a writer
    // can block, and /dev/zero has no end.
    const Row rows[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "cannot read " + file.string() + ": Not a regular file: " + file.string() + " is a pipe"},
        {"device", [&] { std::filesystem::create_symlink("/dev/zero", file); },
         "cannot read " + file.string() + ": Not a regular file: " + file.string() + " is a character device"},
        {"words", [&] { foundation::writeFileAtomically(file, std::string_view("en_verbalize")); },
         file.string() + " is no grammar: not a gzip member"},
        {"huge", [&] {
             { std::ofstream(file) << "x"; }
             // One byte over the bound. The stream above is closed by its own block before the
             // file is resized.
             std::filesystem::resize_file(file, maximumPayloadBytes + 1);  // sparse
         },
         file.string() + " is larger than 128 MiB"},
    };
    for (const auto& row : rows) {
        // Every row uses the same path, so the previous file goes first. For the device row this
        // removes the link and not its target.
        std::filesystem::remove(file);
        row.make();
        try {
            useGrammarFiles(folder);
            ADD_FAILURE() << row.name << " was taken";
        } catch (const std::runtime_error& error) {
            // Only the beginning is compared, which leaves room for further text after the
            // expected message.
            EXPECT_EQ(std::string(error.what()).substr(0, row.message.size()), row.message) << row.name;
        }
    }
    std::filesystem::remove_all(folder);
    // The built-in member is still the one the cell loads.
    const auto builtIn = std::find_if(embeddedMembers().begin(), embeddedMembers().end(),
                                      [](const EmbeddedMember& member) { return member.name == "en_verbalize.fst"; });
    ASSERT_NE(builtIn, embeddedMembers().end());
    // Compares addresses, not contents: equal pointers show that the embedded bytes themselves are
    // returned and no replacement was stored.
    EXPECT_EQ(memberBytes(GrammarMember::enVerbalize).data(), builtIn->bytes.data());
}

}  // namespace
}  // namespace textnorm::fst
