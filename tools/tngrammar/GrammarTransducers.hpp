#pragma once
// The OpenFst machines the grammar's expressions become: byte labels (0 is the empty label), the
// tropical semiring, and the operations the evaluator applies beyond OpenFst's own union, concat
// and closure. Part of the grammar compiler (GrammarCompiler.hpp); names OpenFst types, so C++17.
#include <fst/vector-fst.h>

#include <bitset>
#include <string>

namespace tngrammar {

using Transducer = fst::StdVectorFst;
using Arc = fst::StdArc;
using Weight = fst::TropicalWeight;

// The empty string, the bytes of `bytes` in order, one byte (1..255) of a class.
Transducer emptyString();
Transducer bytesAcceptor(const std::string& bytes);
Transducer classAcceptor(const std::bitset<256>& bytes);
// Keeps one side: the input side read with nothing written (`keepInput`), or the output side
// written with nothing read.
Transducer oneSided(Transducer machine, bool keepInput);
// `weight` added to every final state.
void addWeight(Transducer& machine, float weight);
// The union of the rows of the tab-separated file at `path` (input, output or the input again,
// weight or 0; "#" lines are comments); GrammarSourceError naming the row, or `where` for a table
// without rows.
Transducer tableTransducer(const std::string& path, const std::string& where);
// Removes the empty arcs and the states no path uses: keeps the grammars small as they grow.
void tidy(Transducer& machine);
// `left` then `right`; left sorted by output label, right by input label.
Transducer composed(const Transducer& left, const Transducer& right);
// The smallest machine with the same paths: each arc's labels and weight read as one symbol, the
// acceptor of those symbols determinized and minimized, then read back. Paths keep their labels
// and weights, so the best path over a text is the same; a text's composition with it visits a
// tenth of the states.
void compact(Transducer& machine);
// OpenFst's binary form with `name` in its header.
std::string serialized(const Transducer& machine, const std::string& name);

}  // namespace tngrammar
