/*
 * Builds OpenFst machines from bytes, classes and table rows, and reshapes those that the
 * grammar's expressions produce. Weights are tropical: they add up along a path and the smallest
 * total wins, so One() is 0 and Zero() is infinity, which marks a state as not final. tidy,
 * composed and compact wrap their machines in OpenFst's script classes and come back through
 * fromScript.
 */
#include "tools/tngrammar/GrammarTransducers.hpp"

#include "tools/tngrammar/GrammarCompiler.hpp"
#include "tools/tngrammar/GrammarFiles.hpp"

#include <fst/script/compose.h>
#include <fst/script/decode.h>
#include <fst/script/determinize.h>
#include <fst/script/encode.h>
#include <fst/script/minimize.h>
#include <fst/script/rmepsilon.h>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace tngrammar {
namespace {

// Composition, epsilon removal, determinization and minimization come compiled in OpenFst's
// script library: their templates cost minutes of compile time, their calls through it nothing.
namespace script = fst::script;

// A path from the start reading `input` and writing `output` into `final` with `weight`.
void addRow(Transducer& machine, const std::string& input, const std::string& output, float weight) {
    auto state = machine.Start();
    const std::size_t length = std::max(input.size(), output.size());
    for (std::size_t k = 0; k < length; ++k) {
        // The shorter side is padded with the empty label: the row "ab" to "x" becomes the arcs
        // a:x and b:0.
        const int in = k < input.size() ? static_cast<unsigned char>(input[k]) : 0;
        const int out = k < output.size() ? static_cast<unsigned char>(output[k]) : 0;
        const auto next = machine.AddState();
        // The weight goes on the first arc alone, so the path's total counts it once.
        machine.AddArc(state, Arc(in, out, k == 0 ? Weight(weight) : Weight::One(), next));
        state = next;
    }
    // With both sides empty the loop adds nothing. An empty arc carries the weight instead,
    // because making the start state final would affect the state that the rows share and lose
    // this row's weight.
    if (length == 0) {
        const auto next = machine.AddState();
        machine.AddArc(state, Arc(0, 0, Weight(weight), next));
        state = next;
    }
    machine.SetFinal(state, Weight::One());
}

// Empty columns are kept: "a", two tabs and "2" give "a", "" and "2", so a row can write nothing
// and still have a weight.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> columns;
    std::size_t start = 0;
    while (true) {
        const auto tab = line.find('\t', start);
        columns.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return columns;
        start = tab + 1;
    }
}

// Zero is infinite in the tropical semiring, so as a threshold it prunes no path. The value is
// static so that the reference stays valid after the call.
const script::WeightClass& noThreshold() {
    static const script::WeightClass zero = script::WeightClass::Zero(Weight::Type());
    return zero;
}

// GetFst gives null when the arc type differs. The wrappers passed in are made from a Transducer
// or with Arc::Type(), so the types agree; a new caller must keep to that.
Transducer fromScript(script::VectorFstClass& machine) { return Transducer(*machine.GetFst<Arc>()); }

}  // namespace

Transducer emptyString() {
    Transducer result;
    // OpenFst numbers states from 0, so the one state added here is both start and final.
    result.SetStart(result.AddState());
    result.SetFinal(0, Weight::One());
    return result;
}

Transducer bytesAcceptor(const std::string& bytes) {
    Transducer result;
    auto state = result.AddState();
    result.SetStart(state);
    // Empty input adds no arcs and leaves the start state final, the same machine as
    // emptyString().
    for (const char byte : bytes) {
        const int label = static_cast<unsigned char>(byte);
        const auto next = result.AddState();
        result.AddArc(state, Arc(label, label, Weight::One(), next));
        state = next;
    }
    result.SetFinal(state, Weight::One());
    return result;
}

Transducer classAcceptor(const std::bitset<256>& bytes) {
    Transducer result;
    const auto start = result.AddState();
    const auto end = result.AddState();
    result.SetStart(start);
    // Starts at 1 because an arc labelled 0 would match without reading a byte. If no bit is set,
    // the end state cannot be reached and nothing is accepted.
    for (int b = 1; b < 256; ++b)
        if (bytes.test(static_cast<std::size_t>(b))) result.AddArc(start, Arc(b, b, Weight::One(), end));
    result.SetFinal(end, Weight::One());
    return result;
}

Transducer oneSided(Transducer machine, bool keepInput) {
    for (fst::StateIterator<Transducer> states(machine); !states.Done(); states.Next())
        for (fst::MutableArcIterator<Transducer> arcs(&machine, states.Value()); !arcs.Done(); arcs.Next()) {
            auto arc = arcs.Value();
            if (keepInput) arc.olabel = 0;
            else arc.ilabel = 0;
            // Value() was copied, so the changed arc has to be written back. An arc 97:97 becomes
            // 97:0 when the input is kept and 0:97 otherwise.
            arcs.SetValue(arc);
        }
    return machine;
}

void addWeight(Transducer& machine, float weight) {
    for (fst::StateIterator<Transducer> states(machine); !states.Done(); states.Next()) {
        const auto state = states.Value();
        const auto final = machine.Final(state);
        // Times adds in this semiring: a final weight of 1.5 and a weight of 2 give 3.5. An
        // accepting path ends in one final state, so it is charged once however often it loops.
        if (final != Weight::Zero()) machine.SetFinal(state, fst::Times(final, Weight(weight)));
    }
}

Transducer tableTransducer(const std::string& path, const std::string& where) {
    Transducer machine;
    machine.SetStart(machine.AddState());
    std::istringstream lines(readSmallFile(path));
    std::string line;
    int number = 0;
    bool any = false;
    while (std::getline(lines, line)) {
        ++number;
        // getline removes only the line feed, so the carriage return of a CRLF file would
        // otherwise end up in the last column.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto columns = splitTabs(line);
        const std::string at = path + ":" + std::to_string(number);
        if (columns.size() > 3) throw GrammarSourceError(at + ": a table row has at most three columns");
        if (line.find('\0') != std::string::npos) throw GrammarSourceError(at + ": byte 0 in a table");
        float weight = 0;
        if (columns.size() == 3) {
            const auto& text = columns[2];
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), weight);
            // Written as a negated >= so that "nan", which from_chars accepts, is refused too.
            // Comparing the end pointer refuses trailing text such as "1x".
            if (error != std::errc() || end != text.data() + text.size() || !(weight >= 0))
                throw GrammarSourceError(at + ": the weight is not a number of zero or more");
        }
        // A single column reads and writes the same bytes. Each row becomes its own path from the
        // shared start state, which makes the table a union.
        addRow(machine, columns[0], columns.size() > 1 ? columns[1] : columns[0], weight);
        any = true;
    }
    if (!any) throw GrammarSourceError(where + ": the table " + path + " has no rows");
    return machine;
}

void tidy(Transducer& machine) {
    script::VectorFstClass wrapped(machine);
    // An arc is removed as empty only if both its labels are 0; one such as b:0 stays. The `true`
    // also drops states that lie on no path from the start to a final state.
    script::RmEpsilon(&wrapped, script::RmEpsilonOptions(fst::AUTO_QUEUE, true, noThreshold()));
    machine = fromScript(wrapped);
}

Transducer composed(const Transducer& left, const Transducer& right) {
    script::VectorFstClass result(Arc::Type());
    // Nothing is sorted here, so callers must meet the order the header asks for: OpenFst finds
    // matching arcs by searching on their labels. The `true` drops dead ends.
    script::Compose(script::FstClass(left), script::FstClass(right), &result, fst::ComposeOptions(true));
    return fromScript(result);
}

void compact(Transducer& machine) {
    script::VectorFstClass encoded(machine);
    // The same encoder must serve Encode and Decode, as it holds the table that turns symbols back
    // into labels and weights.
    script::EncodeMapperClass encoder(Arc::Type(), fst::kEncodeLabels | fst::kEncodeWeights, fst::ENCODE);
    script::Encode(&encoded, &encoder);
    script::VectorFstClass determinized(Arc::Type());
    // The encoded machine is an unweighted acceptor, for which determinization always ends; on a
    // weighted transducer with loops it might not. Arcs a:x with weights 1 and 2 are different
    // symbols, so both survive.
    script::Determinize(encoded, &determinized, script::DeterminizeOptions(fst::kDelta, noThreshold()));
    script::Minimize(&determinized);
    script::Decode(&determinized, encoder);
    machine = fromScript(determinized);
}

std::string serialized(const Transducer& machine, const std::string& name) {
    std::ostringstream binary;
    if (!machine.Write(binary, fst::FstWriteOptions(name))) throw std::runtime_error("OpenFst could not write " + name);
    return binary.str();
}

}  // namespace tngrammar
