// The compiler's entry points: a source parsed (GrammarSyntax), its export evaluated
// (GrammarEvaluator), compacted and written (GrammarTransducers); compiled as C++17: see
// GrammarCompiler.hpp.
#include "tools/tngrammar/GrammarCompiler.hpp"

#include "tools/tngrammar/GrammarEvaluator.hpp"
#include "tools/tngrammar/GrammarSyntax.hpp"
#include "tools/tngrammar/GrammarTransducers.hpp"

#include <fst/arcsort.h>

#include <map>

namespace tngrammar {

std::string compileExport(const std::filesystem::path& source, const std::string& exportName) {
    std::map<std::string, Definition> definitions;
    // The stack starts with the main source itself, so a file that includes it back is found to
    // close a cycle.
    std::vector<std::filesystem::path> includeStack{std::filesystem::weakly_canonical(source)};
    parseSource(source, definitions, includeStack);
    const auto found = definitions.find(exportName);
    // A definition that exists without `export` is refused just like a missing one.
    if (found == definitions.end() || !found->second.exported)
        throw GrammarSourceError(source.string() + ": no export '" + exportName + "'");
    Evaluator evaluator(definitions);
    Transducer machine = evaluator.definition(exportName, found->second.where);
    // OpenFst gives a machine without states no start state, so no input at all could match.
    if (machine.Start() == fst::kNoStateId)
        throw GrammarSourceError(found->second.where + ": '" + exportName + "' accepts nothing");
    compact(machine);
    // Sorted last, because compacting may rebuild the arcs and the payload must have them in input
    // label order.
    fst::ArcSort(&machine, fst::ILabelCompare<Arc>());
    return serialized(machine, exportName);
}

std::string nullGrammarPayload() {
    Transducer machine;
    // The state gets no final weight, so not even the empty string is accepted.
    machine.SetStart(machine.AddState());
    return serialized(machine, "null");
}

std::string memberPayload(const std::filesystem::path& sourceFolder, const std::string& memberName) {
    // The language ends at the first underscore, so a role may hold more of them. For
    // "en_classify.fst" the underscore is at 2 and the dot at 11: 11 + 4 is the length 15, and the
    // role is the 8 characters from 3.
    const auto underscore = memberName.find('_');
    const auto dot = memberName.rfind(".fst");
    if (underscore == std::string::npos || dot == std::string::npos || dot + 4 != memberName.size() || dot < underscore)
        throw std::runtime_error("'" + memberName + "' is not a member name like en_classify.fst");
    const std::string language = memberName.substr(0, underscore);
    const std::string role = memberName.substr(underscore + 1, dot - underscore - 1);
    const auto source = sourceFolder / language / (language + ".grm");
    if (!std::filesystem::exists(source)) return nullGrammarPayload();
    return compileExport(source, role);
}

}  // namespace tngrammar
