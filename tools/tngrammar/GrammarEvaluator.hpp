#pragma once
// The parsed definitions evaluated into transducers: a definition once (kept for later uses,
// tidied), a call with its arguments bound to the callee's parameters (at most 64 deep), a
// definition that refers to itself refused. Part of the grammar compiler (GrammarCompiler.hpp).
#include "tools/tngrammar/GrammarSyntax.hpp"
#include "tools/tngrammar/GrammarTransducers.hpp"

#include <map>
#include <set>
#include <string>

namespace tngrammar {

class Evaluator {
public:
    explicit Evaluator(const std::map<std::string, Definition>& definitions) : definitions_(definitions) {}

    // The definition `name` without parameters; GrammarSourceError at `where` when there is
    // none, it takes arguments, or it refers to itself, and naming the expression at fault.
    Transducer definition(const std::string& name, const std::string& where);

private:
    using Scope = std::map<std::string, Transducer>;

    Transducer evaluate(const Node& node, const Scope& scope);
    Transducer call(const Node& node, const Scope& scope);

    const std::map<std::string, Definition>& definitions_;
    std::map<std::string, Transducer> memo_;
    std::set<std::string> evaluating_;
    int depth_ = 0;
};

}  // namespace tngrammar
