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

// Decompresses one gzip member and parses its OpenFst payload; `name` is the member's name for
// the message when either fails, which ends the process.
GrammarHandle load_grammar(std::span<const unsigned char> member, std::string_view name);

// The bytes of a cell's member: the replacement file's (useGrammarFiles) or the built-in one.
std::span<const unsigned char> memberBytes(GrammarMember member);

// One gzip member inflated (at most 256 MiB), with the file name its header stores; nothing when
// it is not a whole, valid gzip member.
struct InflatedMember {
    std::vector<char> payload;
    std::string storedName;
};
std::optional<InflatedMember> inflateMember(std::span<const unsigned char> member);

// For the developer driver: the members found as files in `folder` (under their member names)
// take the place of the built-in ones. Effective for cells not yet loaded; call it before the
// first normalization. Files larger than 256 MiB are refused (std::runtime_error).
void useGrammarFiles(const std::filesystem::path& folder);

}  // namespace textnorm::fst
