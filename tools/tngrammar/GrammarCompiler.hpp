#pragma once
// The text-normalization grammars' compiler: reads a grammar source (the small text form below)
// and builds one of its exported transducers with OpenFst, ready to embed: byte labels, no
// symbol tables, epsilons removed, determinized and minimized as an acceptor of (input, output,
// weight) triples, arcs sorted by input label. This header names no OpenFst type,
// so C++20 code (the benchmark) can call it; the implementation is C++17.
//
// A source is a list of statements, each ending in ";":
//   include "common.grm";                 reads another source (path relative to this file)
//   digit = [0-9];                        a definition
//   field(n, v) = delete(n) v;            a definition with parameters, expanded where called
//   export classify = ...;                a definition the builder may write as a member
// Expressions, from the tightest binding:
//   "text"        the bytes of the text (escapes \" \\ \n \r \t \xHH); "" is the empty string
//   [a-z0-9_]     one byte of a class; [^ "] one byte (1..255) outside it; ranges and \xHH
//   name, f(a, b) a definition, a call
//   table("f.tsv") the union of the rows of a tab-separated file: input, output (absent: the
//                 input itself), weight (absent: 0); "#" starts a comment line
//   delete(e), insert(e)  e's input side to nothing, nothing to e's output side
//   optimize(e)   e compacted as an export is (same paths, fewest states): a large part used
//                 several times is then determinized once, not in every place it stands
//   (e)           grouping
//   e*  e+  e?  e<1.5>    closures and an added weight (weights are never negative, so no
//                 cycle of the compiled grammar can lower a path's weight)
//   a : b         the cross product: a's input side rewritten as b's output side
//   a b           concatenation
//   a @ b         composition
//   a | b         union
// "#" starts a comment that runs to the end of the line.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tngrammar {

// A fault in a grammar source: the message names the file and line.
class GrammarSourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The OpenFst binary payload of the definition `exportName` of `source`.
std::string compileExport(const std::filesystem::path& source, const std::string& exportName);
// A single state with no arcs: accepts nothing, so its language's texts come back unchanged.
std::string nullGrammarPayload();
// `payload` as a gzip member with `name` stored in its header.
std::string gzipMember(const std::string& payload, const std::string& name);

// The payload of a member "<lang>_<role>.fst" from the sources under `sourceFolder`: the export
// `role` of "<lang>/<lang>.grm", or the null grammar when the language has no source file.
std::string memberPayload(const std::filesystem::path& sourceFolder, const std::string& memberName);

}  // namespace tngrammar
