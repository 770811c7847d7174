// The text's composition with the grammar, trimmed to the states on a path to a final state,
// then OpenFst's epsilon removal and our own single-pass shortest distance over the result in
// depth-first finishing order (compiled as C++17: see OpenFst.hpp).
//
// The composition of a grammar sorted by input label is our own search: it makes OpenFst's
// composed states and arcs in OpenFst's order (a state's input-epsilon arcs first, then those
// reading the next byte, in the grammar's order; new states numbered as they are first reached,
// states expanded in number order), but never enters a state that cannot go on: one whose
// grammar state, even after input-epsilon arcs, cannot read the next byte of the text, or, at
// the text's end, cannot reach a final state. Most composed states are of that kind (token kinds
// that fail at their first byte), and a dead state is never a dead state's only way in, so the
// states kept keep their order: the trimmed graph is OpenFst's trimmed composition, state for
// state and arc for arc, with the same property bits. A grammar not sorted by input label is
// composed by OpenFst.
#include "TextNorm/fst/OpenFst.hpp"

#include <fst/compose.h>
#include <fst/connect.h>
#include <fst/rmepsilon.h>
#include <fst/vector-fst.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <unordered_map>
#include <utility>
#include <vector>

namespace textnorm::openfst {
namespace {

using StateId = fst::StdArc::StateId;
constexpr float infinity = std::numeric_limits<float>::infinity();

// What the search needs of one grammar state: where its arcs lie (the input-epsilon ones first,
// the grammar being sorted by input label and its labels never negative), the bytes it can read
// after any input-epsilon arcs, whether input-epsilon arcs alone lead it to a final state, and
// its final weight.
struct ReachState {
    std::array<std::uint64_t, 4> readableBytes{};
    std::uint32_t firstArc = 0;
    std::uint32_t arcCount = 0;
    std::uint32_t epsilonCount = 0;
    fst::TropicalWeight finalWeight = fst::TropicalWeight::Zero();
    bool finalAfterEpsilons = false;

    bool canRead(unsigned char byte) const { return (readableBytes[byte >> 6] >> (byte & 63)) & 1; }
};

// The grammar laid out for the search: its states numbered in breadth-first order from the start,
// so that a state's successors mostly lie close to it, and all arcs in one array, each state's in
// the grammar's order. Empty when the grammar is not sorted by input label or has a negative one.
struct SearchGrammar {
    std::vector<ReachState> states;
    std::vector<fst::StdArc> arcs;  // their next states in this numbering
    StateId start = fst::kNoStateId;
};

// The states with an arc into each state: those into `state` are from[first[state]] up to
// from[first[state + 1]]. `forEachArc(add)` calls add(source, target) for every arc, the same
// arcs in the same order each time it is called.
struct Predecessors {
    std::vector<std::size_t> first;
    std::vector<StateId> from;

    template <typename ForEachArc>
    Predecessors(std::size_t states, const ForEachArc& forEachArc) : first(states + 1, 0) {
        forEachArc([&](StateId, StateId target) { ++first[target + 1]; });
        for (std::size_t state = 0; state < states; ++state) first[state + 1] += first[state];
        from.resize(first.back());
        std::vector<std::size_t> filled(first.begin(), first.end() - 1);
        forEachArc([&](StateId source, StateId target) { from[filled[target]++] = source; });
    }
};

SearchGrammar searchGrammar(const fst::StdVectorFst& transducer) {
    const auto count = static_cast<std::size_t>(transducer.NumStates());
    std::vector<StateId> order;
    std::vector<StateId> renumbered(count, fst::kNoStateId);
    const auto visit = [&](StateId state) {
        if (renumbered[state] != fst::kNoStateId) return;
        renumbered[state] = static_cast<StateId>(order.size());
        order.push_back(state);
    };
    if (transducer.Start() != fst::kNoStateId) visit(transducer.Start());
    for (std::size_t next = 0; next < order.size(); ++next)
        for (fst::ArcIterator<fst::StdVectorFst> arcs(transducer, order[next]); !arcs.Done(); arcs.Next()) visit(arcs.Value().nextstate);
    for (StateId state = 0; static_cast<std::size_t>(state) < count; ++state) visit(state);

    SearchGrammar grammar;
    grammar.start = transducer.Start() == fst::kNoStateId ? fst::kNoStateId : renumbered[transducer.Start()];
    grammar.states.resize(count);
    for (std::size_t index = 0; index < count; ++index) {
        ReachState& facts = grammar.states[index];
        facts.firstArc = static_cast<std::uint32_t>(grammar.arcs.size());
        for (fst::ArcIterator<fst::StdVectorFst> arcs(transducer, order[index]); !arcs.Done(); arcs.Next()) {
            fst::StdArc arc = arcs.Value();
            // A negative label would sort before the input-epsilon arcs.
            if (arc.ilabel < 0) return {};
            if (arc.ilabel == 0) ++facts.epsilonCount;
            if (arc.ilabel > 0 && arc.ilabel < 256) facts.readableBytes[arc.ilabel >> 6] |= std::uint64_t{1} << (arc.ilabel & 63);
            arc.nextstate = renumbered[arc.nextstate];
            grammar.arcs.push_back(arc);
        }
        facts.arcCount = static_cast<std::uint32_t>(grammar.arcs.size()) - facts.firstArc;
        facts.finalWeight = transducer.Final(order[index]);
        facts.finalAfterEpsilons = facts.finalWeight != fst::TropicalWeight::Zero();
    }
    // What a state's input-epsilon arcs reach, it can do too. A state whose facts grow passes
    // them on to the states with input-epsilon arcs into it; facts only ever gain one of 257
    // bits, so each arc is walked at most 257 times, however the grammar's cycles run.
    const Predecessors epsilonPredecessors(count, [&](const auto& add) {
        for (std::size_t state = 0; state < count; ++state) {
            const ReachState& facts = grammar.states[state];
            for (std::uint32_t index = 0; index < facts.epsilonCount; ++index)
                add(static_cast<StateId>(state), grammar.arcs[facts.firstArc + index].nextstate);
        }
    });
    std::vector<StateId> pending;
    std::vector<bool> isPending(count, true);
    for (auto state = count; state-- > 0;) pending.push_back(static_cast<StateId>(state));
    while (!pending.empty()) {
        const StateId state = pending.back();
        pending.pop_back();
        isPending[state] = false;
        const ReachState& next = grammar.states[state];
        for (std::size_t index = epsilonPredecessors.first[state]; index < epsilonPredecessors.first[state + 1]; ++index) {
            const StateId previous = epsilonPredecessors.from[index];
            ReachState& facts = grammar.states[previous];
            bool changed = next.finalAfterEpsilons && !facts.finalAfterEpsilons;
            facts.finalAfterEpsilons |= next.finalAfterEpsilons;
            for (std::size_t word = 0; word < 4; ++word) {
                const std::uint64_t joined = facts.readableBytes[word] | next.readableBytes[word];
                changed |= joined != facts.readableBytes[word];
                facts.readableBytes[word] = joined;
            }
            if (changed && !isPending[previous]) {
                isPending[previous] = true;
                pending.push_back(previous);
            }
        }
    }
    return grammar;
}

}  // namespace

class Grammar {
public:
    explicit Grammar(std::unique_ptr<fst::StdVectorFst> transducer) : transducer_(std::move(transducer)) {
        if (transducer_->Properties(fst::kILabelSorted, false)) search_ = searchGrammar(*transducer_);
    }
    const fst::StdVectorFst& transducer() const { return *transducer_; }
    const SearchGrammar& search() const { return search_; }

    // The answer remembered for `text`, or `compute`'s, remembered.
    template <typename Compute>
    std::optional<std::string> remembered(std::string_view text, const Compute& compute) const {
        std::string key(text);
        {
            std::lock_guard lock(rememberedMutex_);
            if (const auto found = remembered_.find(key); found != remembered_.end()) return found->second;
        }
        auto answer = compute();
        std::lock_guard lock(rememberedMutex_);
        if (remembered_.size() >= rememberedTextCount) remembered_.clear();
        remembered_.emplace(std::move(key), answer);
        return answer;
    }

private:
    std::unique_ptr<fst::StdVectorFst> transducer_;
    SearchGrammar search_;
    mutable std::mutex rememberedMutex_;
    mutable std::unordered_map<std::string, std::optional<std::string>> remembered_;
};

namespace {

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

namespace {

// Composed states by (text position, grammar state), open addressing.
class ComposedStateTable {
public:
    explicit ComposedStateTable(std::uint64_t grammarStates) : grammarStates_(grammarStates), slots_(1024, empty) {}

    // The state's number; a new one gets the next number.
    StateId find(std::size_t position, StateId grammarState) {
        if (2 * (tuples_.size() + 1) > slots_.size()) grow();
        const std::uint64_t key = position * grammarStates_ + static_cast<std::uint64_t>(grammarState);
        std::size_t slot = slotOf(key);
        for (; slots_[slot] != empty; slot = (slot + 1) & (slots_.size() - 1))
            if (keyOf(slots_[slot]) == key) return slots_[slot];
        slots_[slot] = static_cast<StateId>(tuples_.size());
        tuples_.emplace_back(position, grammarState);
        return slots_[slot];
    }
    std::size_t size() const { return tuples_.size(); }
    const std::pair<std::size_t, StateId>& tuple(StateId state) const { return tuples_[state]; }

private:
    static constexpr StateId empty = -1;

    std::uint64_t keyOf(StateId state) const {
        return tuples_[state].first * grammarStates_ + static_cast<std::uint64_t>(tuples_[state].second);
    }
    std::size_t slotOf(std::uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull >> 20) & (slots_.size() - 1); }
    void grow() {
        std::vector<StateId> old(slots_.size() * 2, empty);
        old.swap(slots_);
        for (const StateId state : old) {
            if (state == empty) continue;
            std::size_t slot = slotOf(keyOf(state));
            while (slots_[slot] != empty) slot = (slot + 1) & (slots_.size() - 1);
            slots_[slot] = state;
        }
    }

    std::uint64_t grammarStates_;
    std::vector<StateId> slots_;
    std::vector<std::pair<std::size_t, StateId>> tuples_;
};

struct SearchArc {
    int ilabel;
    int olabel;
    float weight;
    StateId next;
};

// The property bits OpenFst's composition of the two claims before it is expanded, which its
// expanded copy carries.
std::uint64_t compositionProperties(const fst::StdVectorFst& acceptor, const fst::StdVectorFst& grammar) {
    fst::ComposeFstOptions<fst::StdArc> options;
    options.gc_limit = 0;
    const fst::ComposeFst<fst::StdArc> composition(acceptor, grammar, options);
    return composition.Properties(fst::kCopyProperties, false) | fst::kExpanded | fst::kMutable;
}

// Which of the search's states have a path to a final state (all were reached from the start);
// the arcs of state s are arcs[firstArc[s]] up to arcs[firstArc[s + 1]].
template <typename IsFinal>
std::vector<bool> statesLeadingToAFinalState(std::size_t states, const std::vector<std::size_t>& firstArc,
                                             const std::vector<SearchArc>& arcs, const IsFinal& isFinal) {
    const Predecessors predecessors(states, [&](const auto& add) {
        for (StateId state = 0; static_cast<std::size_t>(state) < states; ++state)
            for (std::size_t index = firstArc[state]; index < firstArc[state + 1]; ++index) add(state, arcs[index].next);
    });
    std::vector<bool> kept(states, false);
    std::vector<StateId> pending;
    for (StateId state = 0; static_cast<std::size_t>(state) < states; ++state)
        if (isFinal(state)) {
            kept[state] = true;
            pending.push_back(state);
        }
    while (!pending.empty()) {
        const StateId state = pending.back();
        pending.pop_back();
        for (std::size_t index = predecessors.first[state]; index < predecessors.first[state + 1]; ++index)
            if (const StateId previous = predecessors.from[index]; !kept[previous]) {
                kept[previous] = true;
                pending.push_back(previous);
            }
    }
    return kept;
}

// The composition by the search described at the top of this file, trimmed.
fst::StdVectorFst searchedComposition(const Grammar& grammar, const fst::StdVectorFst& acceptor, std::string_view text) {
    const SearchGrammar& search = grammar.search();
    const std::size_t end = text.size();
    const auto canGoOn = [&](std::size_t position, StateId state) {
        const ReachState& facts = search.states[state];
        return position == end ? facts.finalAfterEpsilons : facts.canRead(static_cast<unsigned char>(text[position]));
    };
    ComposedStateTable table(search.states.size());
    std::vector<SearchArc> arcs;
    std::vector<std::size_t> firstArc;
    if (search.start != fst::kNoStateId && canGoOn(0, search.start)) table.find(0, search.start);
    for (StateId state = 0; static_cast<std::size_t>(state) < table.size(); ++state) {
        firstArc.push_back(arcs.size());
        const auto [position, grammarState] = table.tuple(state);
        const ReachState& facts = search.states[grammarState];
        const fst::StdArc* const first = search.arcs.data() + facts.firstArc;
        const auto add = [&](std::size_t nextPosition, int ilabel, const fst::StdArc& arc) {
            if (!canGoOn(nextPosition, arc.nextstate)) return;
            const float weight = fst::Times(fst::TropicalWeight::One(), arc.weight).Value();
            arcs.push_back({ilabel, arc.olabel, weight, table.find(nextPosition, arc.nextstate)});
        };
        for (std::uint32_t index = 0; index < facts.epsilonCount; ++index) add(position, 0, first[index]);
        if (position == end) continue;
        const int byte = static_cast<unsigned char>(text[position]);
        const fst::StdArc* const last = first + facts.arcCount;
        const fst::StdArc* arc = std::lower_bound(first + facts.epsilonCount, last, byte,
                                                  [](const fst::StdArc& a, int label) { return a.ilabel < label; });
        for (; arc != last && arc->ilabel == byte; ++arc) add(position + 1, byte, *arc);
    }
    const auto states = table.size();
    firstArc.push_back(arcs.size());
    const auto finalWeight = [&](StateId state) {
        const auto [position, grammarState] = table.tuple(state);
        return position == end ? fst::Times(fst::TropicalWeight::One(), search.states[grammarState].finalWeight)
                               : fst::TropicalWeight::Zero();
    };

    const auto kept = statesLeadingToAFinalState(states, firstArc, arcs, [&](StateId state) {
        return finalWeight(state) != fst::TropicalWeight::Zero();
    });
    std::vector<StateId> renumbered(states, fst::kNoStateId);
    fst::StdVectorFst composed;
    for (StateId state = 0; static_cast<std::size_t>(state) < states; ++state)
        if (kept[state]) renumbered[state] = composed.AddState();
    for (StateId state = 0; static_cast<std::size_t>(state) < states; ++state) {
        if (!kept[state]) continue;
        composed.SetFinal(renumbered[state], finalWeight(state));
        for (std::size_t index = firstArc[state]; index < firstArc[state + 1]; ++index)
            if (kept[arcs[index].next])
                composed.AddArc(renumbered[state],
                                fst::StdArc(arcs[index].ilabel, arcs[index].olabel, arcs[index].weight, renumbered[arcs[index].next]));
    }
    if (composed.NumStates() > 0) composed.SetStart(0);
    // OpenFst's bits for its composition, then what its trimming (fst::Connect) makes of them:
    // deleting states, here none, and marking the rest reached both ways.
    composed.SetProperties(compositionProperties(acceptor, grammar.transducer()), fst::kFstProperties);
    composed.DeleteStates(std::vector<StateId>());
    composed.SetProperties(fst::kAccessible | fst::kCoAccessible, fst::kAccessible | fst::kCoAccessible);
    return composed;
}

fst::StdVectorFst wholeComposition(const Grammar& grammar, const fst::StdVectorFst& acceptor) {
    // The default filter named outright: Compose()'s automatic choice would compile every filter
    // OpenFst has for the one this composition uses.
    fst::ComposeFstOptions<fst::StdArc> options;
    options.gc_limit = 0;
    fst::StdVectorFst composed(fst::ComposeFst<fst::StdArc>(acceptor, grammar.transducer(), options));
    fst::Connect(&composed);
    return composed;
}

fst::StdVectorFst trimmedComposition(const Grammar& grammar, std::string_view text, Composition route) {
    const fst::StdVectorFst acceptor = textAcceptor(text);
    if (route == Composition::searched && !grammar.search().states.empty()) return searchedComposition(grammar, acceptor, text);
    return wholeComposition(grammar, acceptor);
}

}  // namespace

std::optional<std::string> bestOutput(const Grammar& grammar, std::string_view text) {
    // Byte 0 is the empty label: a text holding it has no path of its own bytes.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    fst::StdVectorFst composed = trimmedComposition(grammar, text, Composition::searched);
    if (composed.Properties(fst::kError, false) || composed.NumStates() == 0 || composed.Start() == fst::kNoStateId)
        return std::nullopt;
    fst::RmEpsilon(&composed);
    if (composed.Properties(fst::kError, false) || composed.Start() == fst::kNoStateId) return std::nullopt;
    return readBestPath(composed);
}

std::optional<std::string> rememberedBestOutput(const Grammar& grammar, std::string_view text) {
    if (text.size() > rememberedTextBytes) return bestOutput(grammar, text);
    return grammar.remembered(text, [&] { return bestOutput(grammar, text); });
}

std::string compositionListing(const Grammar& grammar, std::string_view text, Composition route) {
    const fst::StdVectorFst composed = trimmedComposition(grammar, text, route);
    std::ostringstream listing;
    listing << "states " << composed.NumStates() << " start " << composed.Start() << " properties " << std::hex
            << composed.Properties(fst::kFstProperties, false) << std::dec << std::hexfloat << "\n";
    for (StateId state = 0; state < composed.NumStates(); ++state) {
        listing << state << " final " << composed.Final(state).Value() << "\n";
        for (fst::ArcIterator<fst::StdVectorFst> arcs(composed, state); !arcs.Done(); arcs.Next()) {
            const auto& arc = arcs.Value();
            listing << "  " << arc.ilabel << ":" << arc.olabel << "/" << arc.weight.Value() << " -> " << arc.nextstate << "\n";
        }
    }
    return listing.str();
}

}  // namespace textnorm::openfst
