#pragma once
// The grammar source parsed: every definition by name, each body an expression tree, includes
// read in place (a recursive-descent parse of the tokens, binding as GrammarCompiler.hpp lists).
// Part of the grammar compiler (GrammarCompiler.hpp).
#include <bitset>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tngrammar {

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Node {
    enum class Kind { string, byteClass, reference, call, table, remove, add, optimize, star, plus, optional, weight,
                      cross, concat, compose, alternatives };
    Kind kind;
    std::string text;  // string bytes, reference or call name, table path
    std::bitset<256> bytes;
    float weight = 0;
    std::vector<NodePtr> children;
    std::string where;  // "file:line" for messages
};

struct Definition {
    std::vector<std::string> parameters;
    NodePtr body;
    std::string where;
    bool exported = false;
};

// The statements of `file` added to `definitions`, its includes read through `includeStack` (the
// files open, outermost first, to refuse a cycle); GrammarSourceError naming file and line for a
// fault, a second definition of a name among them.
void parseSource(const std::filesystem::path& file, std::map<std::string, Definition>& definitions,
                 std::vector<std::filesystem::path>& includeStack);

}  // namespace tngrammar
