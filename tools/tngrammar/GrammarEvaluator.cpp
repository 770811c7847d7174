/*
 * Builds a transducer from a parsed expression by recursion: the machines of a node's children are
 * made first, then joined or changed into the node's own. References lead back into definition(),
 * which keeps each finished machine by name, while calls evaluate the callee's body afresh with
 * their arguments bound in a new scope. The evaluator only refers to the map of definitions, so
 * that map must outlive it.
 */
#include "tools/tngrammar/GrammarEvaluator.hpp"

#include "tools/tngrammar/GrammarCompiler.hpp"

#include <fst/arcsort.h>
#include <fst/closure.h>
#include <fst/concat.h>
#include <fst/union.h>

namespace tngrammar {

Transducer Evaluator::definition(const std::string& name, const std::string& where) {
    if (const auto cached = memo_.find(name); cached != memo_.end()) return cached->second;
    const auto found = definitions_.find(name);
    if (found == definitions_.end()) throw GrammarSourceError(where + ": '" + name + "' is not defined");
    // A body with parameters has no machine of its own until a call binds them.
    if (!found->second.parameters.empty())
        throw GrammarSourceError(where + ": '" + name + "' needs " +
                                 std::to_string(found->second.parameters.size()) + " arguments");
    // Holds the names whose bodies are being evaluated further up the stack. With a = b; b = a;
    // the path a, b, a fails at the second insertion of a instead of recursing forever.
    if (!evaluating_.insert(name).second) throw GrammarSourceError(where + ": '" + name + "' refers to itself");
    Transducer result = evaluate(*found->second.body, {});
    evaluating_.erase(name);
    // Tidied before it is stored, so later uses start from the tidied machine too.
    tidy(result);
    memo_.emplace(name, result);
    return result;
}

Transducer Evaluator::evaluate(const Node& node, const Scope& scope) {
    switch (node.kind) {
    case Node::Kind::string: return bytesAcceptor(node.text);
    case Node::Kind::byteClass: return classAcceptor(node.bytes);
    case Node::Kind::table: return tableTransducer(node.text, node.where);
    case Node::Kind::reference: {
        // A parameter hides a definition of the same name.
        if (const auto bound = scope.find(node.text); bound != scope.end()) return bound->second;
        return definition(node.text, node.where);
    }
    case Node::Kind::call: return call(node, scope);
    case Node::Kind::remove: return oneSided(evaluate(*node.children[0], scope), true);
    case Node::Kind::add: return oneSided(evaluate(*node.children[0], scope), false);
    case Node::Kind::optimize: {
        Transducer machine = evaluate(*node.children[0], scope);
        compact(machine);
        return machine;
    }
    case Node::Kind::star:
    case Node::Kind::plus: {
        Transducer result = evaluate(*node.children[0], scope);
        fst::Closure(&result, node.kind == Node::Kind::star ? fst::CLOSURE_STAR : fst::CLOSURE_PLUS);
        return result;
    }
    case Node::Kind::optional: {
        Transducer result = evaluate(*node.children[0], scope);
        fst::Union(&result, emptyString());
        return result;
    }
    case Node::Kind::weight: {
        Transducer result = evaluate(*node.children[0], scope);
        addWeight(result, node.weight);
        return result;
    }
    case Node::Kind::cross: {
        // Reads a's input while writing nothing, then writes b's output while reading nothing:
        // "x":"yz" consumes "x" and then emits "yz".
        Transducer result = oneSided(evaluate(*node.children[0], scope), true);
        fst::Concat(&result, oneSided(evaluate(*node.children[1], scope), false));
        return result;
    }
    case Node::Kind::concat: {
        Transducer result = evaluate(*node.children[0], scope);
        for (std::size_t k = 1; k < node.children.size(); ++k) fst::Concat(&result, evaluate(*node.children[k], scope));
        return result;
    }
    case Node::Kind::alternatives: {
        Transducer result = evaluate(*node.children[0], scope);
        for (std::size_t k = 1; k < node.children.size(); ++k) fst::Union(&result, evaluate(*node.children[k], scope));
        return result;
    }
    case Node::Kind::compose: {
        Transducer left = evaluate(*node.children[0], scope);
        Transducer right = evaluate(*node.children[1], scope);
        tidy(left);
        tidy(right);
        // Composition matches the left side's output labels with the right side's input labels,
        // and OpenFst needs arcs sorted on a matched side to look them up.
        fst::ArcSort(&left, fst::OLabelCompare<Arc>());
        fst::ArcSort(&right, fst::ILabelCompare<Arc>());
        return composed(left, right);
    }
    }
    throw GrammarSourceError(node.where + ": unknown expression");
}

Transducer Evaluator::call(const Node& node, const Scope& scope) {
    const auto found = definitions_.find(node.text);
    if (found == definitions_.end()) throw GrammarSourceError(node.where + ": '" + node.text + "' is not defined");
    const Definition& callee = found->second;
    if (callee.parameters.size() != node.children.size())
        throw GrammarSourceError(node.where + ": '" + node.text + "' takes " +
                                 std::to_string(callee.parameters.size()) + " arguments");
    // Calls are not entered in evaluating_, so this limit is what stops a definition that calls
    // itself. It is raised before the arguments are evaluated, so calls nested in arguments count
    // too.
    if (++depth_ > 64) throw GrammarSourceError(node.where + ": calls nested more than 64 deep");
    Scope inner;
    // Arguments are evaluated in the caller's scope, once each, however often the body uses them.
    for (std::size_t k = 0; k < node.children.size(); ++k)
        inner.emplace(callee.parameters[k], evaluate(*node.children[k], scope));
    // The body sees its own parameters only, not those of the caller.
    Transducer result = evaluate(*callee.body, inner);
    --depth_;
    return result;
}

}  // namespace tngrammar
