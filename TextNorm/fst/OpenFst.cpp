// OpenFst's composition, trimming and epsilon removal, then our own single-pass shortest
// distance over the result in depth-first finishing order (compiled as C++17: see OpenFst.hpp).
#include "TextNorm/fst/OpenFst.hpp"

#include <fst/compose.h>
#include <fst/connect.h>
#include <fst/rmepsilon.h>
#include <fst/vector-fst.h>

#include <limits>
#include <streambuf>
#include <utility>
#include <vector>

namespace textnorm::openfst {

class Grammar {
public:
    explicit Grammar(std::unique_ptr<fst::StdVectorFst> transducer) : transducer_(std::move(transducer)) {}
    const fst::StdVectorFst& transducer() const { return *transducer_; }

private:
    std::unique_ptr<fst::StdVectorFst> transducer_;
};

namespace {

using StateId = fst::StdArc::StateId;
constexpr float infinity = std::numeric_limits<float>::infinity();

// Reads from the caller's bytes in place.
class ByteBuffer : public std::streambuf {
public:
    ByteBuffer(const char* bytes, std::size_t size) {
        char* begin = const_cast<char*>(bytes);  // only ever read
        setg(begin, begin, begin + size);
    }
};

// The text as a linear acceptor: one arc per byte, every weight 0.
fst::StdVectorFst textAcceptor(std::string_view text) {
    fst::StdVectorFst acceptor;
    StateId state = acceptor.AddState();
    acceptor.SetStart(state);
    for (const char byte : text) {
        const int label = static_cast<unsigned char>(byte);
        const StateId next = acceptor.AddState();
        acceptor.AddArc(state, fst::StdArc(label, label, fst::TropicalWeight::One(), next));
        state = next;
    }
    acceptor.SetFinal(state, fst::TropicalWeight::One());
    return acceptor;
}

// The states in the order the distances are relaxed: depth-first finishing order, reversed.
std::vector<StateId> processingOrder(const fst::StdVectorFst& graph) {
    std::vector<bool> visited(static_cast<std::size_t>(graph.NumStates()), false);
    std::vector<StateId> finishing;
    std::vector<std::pair<StateId, bool>> stack{{graph.Start(), false}};
    while (!stack.empty()) {
        const auto [state, finished] = stack.back();
        stack.pop_back();
        if (finished) {
            finishing.push_back(state);
            continue;
        }
        if (visited[state]) continue;
        visited[state] = true;
        stack.emplace_back(state, true);
        for (fst::ArcIterator<fst::StdVectorFst> arcs(graph, state); !arcs.Done(); arcs.Next())
            if (!visited[arcs.Value().nextstate]) stack.emplace_back(arcs.Value().nextstate, false);
    }
    return {finishing.rbegin(), finishing.rend()};
}

struct BackPointer {
    StateId previous = fst::kNoStateId;
    int outputLabel = 0;
};

std::optional<std::string> readBestPath(const fst::StdVectorFst& graph) {
    const auto states = static_cast<std::size_t>(graph.NumStates());
    std::vector<float> distance(states, infinity);
    std::vector<BackPointer> back(states);
    distance[graph.Start()] = 0;
    for (const StateId state : processingOrder(graph)) {
        if (distance[state] == infinity) continue;
        for (fst::ArcIterator<fst::StdVectorFst> arcs(graph, state); !arcs.Done(); arcs.Next()) {
            const auto& arc = arcs.Value();
            const float candidate = distance[state] + arc.weight.Value();
            if (candidate < distance[arc.nextstate]) {
                distance[arc.nextstate] = candidate;
                back[arc.nextstate] = {state, arc.olabel};
            }
        }
    }
    StateId best = fst::kNoStateId;
    float bestTotal = infinity;
    for (StateId state = 0; state < graph.NumStates(); ++state) {
        const float total = distance[state] + graph.Final(state).Value();
        if (total < bestTotal) {
            bestTotal = total;
            best = state;
        }
    }
    if (best == fst::kNoStateId) return std::nullopt;

    std::string reversed;
    StateId state = best;
    for (std::size_t steps = 0; back[state].previous != fst::kNoStateId; ++steps) {
        // A simple path has fewer steps than there are states: more means the back pointers
        // circle (a negative cycle), and there is no best path to read.
        if (steps == states) return std::nullopt;
        const int label = back[state].outputLabel;
        // Labels are bytes; one beyond a byte cannot be text and decodes as a malformed byte.
        if (label != 0) reversed.push_back(static_cast<char>(label > 0 && label < 256 ? label : 0xFF));
        state = back[state].previous;
    }
    return std::string(reversed.rbegin(), reversed.rend());
}

}  // namespace

Grammar* readGrammar(const char* bytes, std::size_t size, const char* sourceName) {
    ByteBuffer buffer(bytes, size);
    std::istream stream(&buffer);
    std::unique_ptr<fst::StdVectorFst> transducer(fst::StdVectorFst::Read(stream, fst::FstReadOptions(sourceName)));
    if (!transducer || transducer->Properties(fst::kError, false)) return nullptr;
    transducer->Properties(fst::kFstProperties, true);
    return new Grammar(std::move(transducer));
}

void releaseGrammar(Grammar* grammar) { delete grammar; }

std::size_t stateCount(const Grammar& grammar) { return static_cast<std::size_t>(grammar.transducer().NumStates()); }

std::optional<std::string> bestOutput(const Grammar& grammar, std::string_view text) {
    // Byte 0 is the empty label: a text holding it has no path of its own bytes.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    const fst::StdVectorFst acceptor = textAcceptor(text);
    // The default filter named outright: Compose()'s automatic choice would compile every filter
    // OpenFst has for the one this composition uses.
    fst::ComposeFstOptions<fst::StdArc> options;
    options.gc_limit = 0;
    fst::StdVectorFst composed(fst::ComposeFst<fst::StdArc>(acceptor, grammar.transducer(), options));
    fst::Connect(&composed);
    if (composed.Properties(fst::kError, false) || composed.NumStates() == 0 || composed.Start() == fst::kNoStateId)
        return std::nullopt;
    fst::RmEpsilon(&composed);
    if (composed.Properties(fst::kError, false) || composed.Start() == fst::kNoStateId) return std::nullopt;
    return readBestPath(composed);
}

}  // namespace textnorm::openfst
