#pragma once
// The sixteen grammars the library carries: gzip members of OpenFst binary transducers, linked
// into the library at build time (tools/tngrammar compiles them from Resources/grammars,
// EmbedGrammars.cmake links them).
// Each has a process-wide cell that loads it on first use, exactly once however many threads ask
// at the same time, and keeps it until the process ends. A member that does not decompress or
// parse is a broken build, not bad input: the process ends with a message on standard error.
#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::openfst {
class Grammar;
}

namespace textnorm::fst {

using Grammar = openfst::Grammar;

enum class GrammarMember {
    deClassify, deVerbalize,
    enClassify, enVerbalize, enPostprocess,
    esClassify, esVerbalize,
    frClassify, frVerbalize,
    hiClassify, hiVerbalize, hiPostprocess,
    jaClassify, jaVerbalize,
    zhClassify, zhVerbalize,
};
inline constexpr std::size_t grammarMemberCount = 16;

// The member's file name, as stored in its gzip header: "en_classify.fst".
std::string_view memberFileName(GrammarMember member);

// The grammar of one cell, loaded on the first call.
const Grammar& grammar(GrammarMember member);
// How many times the cell's grammar was decompressed and parsed so far: 0 or 1.
int loadCount(GrammarMember member);

struct GrammarDeleter {
    void operator()(const Grammar* grammar) const;
};
using GrammarHandle = std::unique_ptr<const Grammar, GrammarDeleter>;

// A grammar member that is not one: `reason` says what is wrong ("not a gzip member", "a
// state's arc count runs past the end of the payload"...).
class GrammarFileError : public std::runtime_error {
public:
    enum class Kind { gzip, transducer };
    GrammarFileError(Kind kind, const std::string& reason) : std::runtime_error(reason), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// The largest payload a member may inflate to; the largest built-in one is 33 MB.
inline constexpr std::size_t maximumPayloadBytes = std::size_t{128} << 20;

// One gzip member inflated, with the file name its header stores. The payload's size is taken
// from the member's trailer before a byte is inflated, so a member claiming more than
// maximumPayloadBytes, or inflating past its claim, costs no memory beyond it.
struct InflatedMember {
    std::vector<char> payload;
    std::string storedName;
};
// Throws GrammarFileError (gzip) when the bytes are not one whole, valid gzip member.
InflatedMember inflatedMember(std::span<const unsigned char> member);
// The same, nothing for a member that is not one.
std::optional<InflatedMember> inflateMember(std::span<const unsigned char> member);

// A member from outside the library: inflated, its payload walked (every count checked against
// the bytes that remain, every arc's target state in range, the type, version and flags the
// engine reads) before OpenFst parses it. Throws GrammarFileError.
GrammarHandle readGrammarMember(std::span<const unsigned char> member);

// A built-in member, which cannot be wrong unless the build is: one that does not decompress or
// parse ends the process with a message naming it.
GrammarHandle load_grammar(std::span<const unsigned char> member, std::string_view name);

// The bytes of a cell's member: the replacement file's (useGrammarFiles) or the built-in one.
std::span<const unsigned char> memberBytes(GrammarMember member);

// For the developer driver: the members found as files in `folder` (under their member names)
// take the place of the built-in ones. Each is read (a regular file of at most
// maximumPayloadBytes) and checked as readGrammarMember does before any takes effect; one that
// fails throws std::runtime_error naming the file and what is wrong with it. Effective for cells
// not yet loaded; call it before the first normalization.
void useGrammarFiles(const std::filesystem::path& folder);

}  // namespace textnorm::fst
