// The grammar source reader (tokens, then a recursive-descent parse into expression trees) and
// their evaluation into OpenFst transducers (compiled as C++17: see GrammarCompiler.hpp).
#include "tools/tngrammar/GrammarCompiler.hpp"

#include <fst/arcsort.h>
#include <fst/closure.h>
#include <fst/concat.h>
#include <fst/connect.h>
#include <fst/script/compose.h>
#include <fst/script/decode.h>
#include <fst/script/determinize.h>
#include <fst/script/encode.h>
#include <fst/script/minimize.h>
#include <fst/script/rmepsilon.h>
#include <fst/union.h>
#include <fst/vector-fst.h>
#include <zlib.h>

#include <algorithm>
#include <bitset>
#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

namespace tngrammar {
namespace {

using Transducer = fst::StdVectorFst;
using Arc = fst::StdArc;
using Weight = fst::TropicalWeight;
// Composition, epsilon removal, determinization and minimization come compiled in OpenFst's
// script library: their templates cost minutes of compile time, their calls through it nothing.
namespace script = fst::script;

// Sources and tables are small text files; anything larger is not one of ours.
constexpr std::uintmax_t maximumSourceBytes = 4u << 20;

std::string readSmallFile(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) throw GrammarSourceError("cannot read " + path.string());
    if (size > maximumSourceBytes) throw GrammarSourceError(path.string() + " is larger than 4 MiB");
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    if (!stream) throw GrammarSourceError("cannot read " + path.string());
    return text.str();
}

// ---- Tokens ----------------------------------------------------------------------------------

enum class TokenKind { identifier, string, byteClass, number, symbol, end };

struct Token {
    TokenKind kind = TokenKind::end;
    std::string text;          // identifier, string bytes, symbol, number text
    std::bitset<256> bytes;    // byteClass
    int line = 0;
    bool spaced = false;       // white space or a comment stands before it
};

class Lexer {
public:
    Lexer(std::string source, std::string fileName) : source_(std::move(source)), fileName_(std::move(fileName)) {}

    std::vector<Token> tokens() {
        std::vector<Token> result;
        while (true) {
            const std::size_t before = at_;
            skipSpaceAndComments();
            Token token;
            token.line = line_;
            token.spaced = at_ != before;
            if (at_ >= source_.size()) {
                result.push_back(token);
                return result;
            }
            const char c = source_[at_];
            if (isIdentifierStart(c)) {
                token.kind = TokenKind::identifier;
                while (at_ < source_.size() && isIdentifierPart(source_[at_])) token.text.push_back(source_[at_++]);
            } else if (c == '"') {
                token.kind = TokenKind::string;
                token.text = quoted();
            } else if (c == '[') {
                token.kind = TokenKind::byteClass;
                token.bytes = byteClass();
            } else if ((c >= '0' && c <= '9') || c == '.' || c == '-') {
                token.kind = TokenKind::number;
                while (at_ < source_.size() && (std::isdigit(static_cast<unsigned char>(source_[at_])) ||
                                                source_[at_] == '.' || source_[at_] == '-'))
                    token.text.push_back(source_[at_++]);
            } else if (std::string_view("=;()|:*+?<>@,").find(c) != std::string_view::npos) {
                token.kind = TokenKind::symbol;
                token.text = std::string(1, c);
                ++at_;
            } else {
                fail(std::string("unexpected character '") + c + "'");
            }
            result.push_back(std::move(token));
        }
    }

private:
    static bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool isIdentifierPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    [[noreturn]] void fail(const std::string& message) const {
        throw GrammarSourceError(fileName_ + ":" + std::to_string(line_) + ": " + message);
    }

    void skipSpaceAndComments() {
        while (at_ < source_.size()) {
            const char c = source_[at_];
            if (c == '\n') ++line_;
            if (c == '#') {
                while (at_ < source_.size() && source_[at_] != '\n') ++at_;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++at_;
            } else {
                return;
            }
        }
    }

    // One byte of a string or class, escapes read; `end` is the closing character.
    int nextByte() {
        if (at_ >= source_.size()) fail("unterminated string or class");
        const char c = source_[at_++];
        if (c == '\n') fail("line break inside a string or class");
        if (c != '\\') return static_cast<unsigned char>(c);
        if (at_ >= source_.size()) fail("unterminated escape");
        const char e = source_[at_++];
        switch (e) {
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'x': {
            if (at_ + 2 > source_.size()) fail("\\x needs two hex digits");
            int value = 0;
            const auto* first = source_.data() + at_;
            const auto [end, error] = std::from_chars(first, first + 2, value, 16);
            if (error != std::errc() || end != first + 2) fail("\\x needs two hex digits");
            at_ += 2;
            if (value == 0) fail("byte 0 is the empty label, not a byte of text");
            return value;
        }
        default: return static_cast<unsigned char>(e);
        }
    }

    std::string quoted() {
        ++at_;  // the opening quote
        std::string bytes;
        while (true) {
            if (at_ < source_.size() && source_[at_] == '"') {
                ++at_;
                return bytes;
            }
            bytes.push_back(static_cast<char>(nextByte()));
        }
    }

    std::bitset<256> byteClass() {
        ++at_;  // "["
        bool negated = false;
        if (at_ < source_.size() && source_[at_] == '^') {
            negated = true;
            ++at_;
        }
        std::bitset<256> bytes;
        while (true) {
            if (at_ < source_.size() && source_[at_] == ']') {
                ++at_;
                break;
            }
            const int first = nextByte();
            int last = first;
            if (at_ + 1 < source_.size() && source_[at_] == '-' && source_[at_ + 1] != ']') {
                ++at_;
                last = nextByte();
                if (last < first) fail("a byte range runs backwards");
            }
            for (int b = first; b <= last; ++b) bytes.set(static_cast<std::size_t>(b));
        }
        if (negated) {
            bytes.flip();
            bytes.reset(0);
        }
        if (bytes.none()) fail("an empty byte class");
        return bytes;
    }

    std::string source_;
    std::string fileName_;
    std::size_t at_ = 0;
    int line_ = 1;
};

// ---- Expressions -----------------------------------------------------------------------------

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Node {
    enum class Kind { string, byteClass, reference, call, table, remove, add, star, plus, optional, weight, cross,
                      concat, compose, alternatives };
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

class Parser {
public:
    Parser(std::vector<Token> tokens, std::filesystem::path file, std::map<std::string, Definition>& definitions,
           std::vector<std::filesystem::path>& includeStack)
        : tokens_(std::move(tokens)), file_(std::move(file)), definitions_(definitions), includeStack_(includeStack) {}

    void statements() {
        while (peek().kind != TokenKind::end) statement();
    }

private:
    const Token& peek() const { return tokens_[at_]; }
    const Token& take() { return tokens_[at_ < tokens_.size() - 1 ? at_++ : at_]; }
    bool isSymbol(const char* symbol) const { return peek().kind == TokenKind::symbol && peek().text == symbol; }
    bool isWord(const char* word) const { return peek().kind == TokenKind::identifier && peek().text == word; }
    std::string where() const { return file_.string() + ":" + std::to_string(peek().line); }

    [[noreturn]] void fail(const std::string& message) const { throw GrammarSourceError(where() + ": " + message); }

    void expect(const char* symbol) {
        if (!isSymbol(symbol)) fail(std::string("expected '") + symbol + "'");
        take();
    }

    std::string identifier() {
        if (peek().kind != TokenKind::identifier) fail("expected a name");
        return take().text;
    }

    void statement() {
        if (isWord("include")) {
            take();
            if (peek().kind != TokenKind::string) fail("include needs a file name");
            const auto path = file_.parent_path() / take().text;
            expect(";");
            include(path);
            return;
        }
        Definition definition;
        definition.where = where();
        if (isWord("export")) {
            take();
            definition.exported = true;
        }
        const std::string name = identifier();
        if (isSymbol("(")) {
            take();
            while (!isSymbol(")")) {
                definition.parameters.push_back(identifier());
                if (!isSymbol(")")) expect(",");
            }
            take();
        }
        expect("=");
        definition.body = alternatives();
        expect(";");
        if (definitions_.count(name)) fail("'" + name + "' is defined twice");
        definitions_.emplace(name, std::move(definition));
    }

    void include(const std::filesystem::path& path) {
        const auto canonical = std::filesystem::weakly_canonical(path);
        for (const auto& open : includeStack_)
            if (open == canonical) fail("include cycle through " + path.string());
        includeStack_.push_back(canonical);
        Parser inner(Lexer(readSmallFile(path), path.string()).tokens(), path, definitions_, includeStack_);
        inner.statements();
        includeStack_.pop_back();
    }

    std::shared_ptr<Node> node(Node::Kind kind, std::vector<NodePtr> children, const std::string& where) {
        auto made = std::make_shared<Node>();
        made->kind = kind;
        made->children = std::move(children);
        made->where = where;
        return made;
    }

    NodePtr alternatives() {
        const std::string at = where();
        std::vector<NodePtr> choices{composition()};
        while (isSymbol("|")) {
            take();
            choices.push_back(composition());
        }
        return choices.size() == 1 ? choices.front() : node(Node::Kind::alternatives, std::move(choices), at);
    }

    NodePtr composition() {
        const std::string at = where();
        NodePtr left = concatenation();
        while (isSymbol("@")) {
            take();
            left = node(Node::Kind::compose, {left, concatenation()}, at);
        }
        return left;
    }

    bool startsTerm() const {
        const auto& token = peek();
        return token.kind == TokenKind::string || token.kind == TokenKind::byteClass ||
               token.kind == TokenKind::identifier || (token.kind == TokenKind::symbol && token.text == "(");
    }

    NodePtr concatenation() {
        const std::string at = where();
        std::vector<NodePtr> parts{cross()};
        while (startsTerm()) parts.push_back(cross());
        return parts.size() == 1 ? parts.front() : node(Node::Kind::concat, std::move(parts), at);
    }

    NodePtr cross() {
        const std::string at = where();
        NodePtr left = postfix();
        if (!isSymbol(":")) return left;
        take();
        return node(Node::Kind::cross, {left, postfix()}, at);
    }

    NodePtr postfix() {
        const std::string at = where();
        NodePtr term = primary();
        while (true) {
            if (isSymbol("*")) term = node(Node::Kind::star, {term}, at);
            else if (isSymbol("+")) term = node(Node::Kind::plus, {term}, at);
            else if (isSymbol("?")) term = node(Node::Kind::optional, {term}, at);
            else if (isSymbol("<")) {
                take();
                if (peek().kind != TokenKind::number) fail("a weight is a number");
                const std::string text = take().text;
                float value = 0;
                const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
                if (error != std::errc() || end != text.data() + text.size()) fail("'" + text + "' is no number");
                if (!(value >= 0)) fail("weights are never negative");
                if (!isSymbol(">")) fail("expected '>'");
                take();
                auto weighted = node(Node::Kind::weight, {term}, at);
                weighted->weight = value;
                term = weighted;
                continue;
            } else break;
            take();
        }
        return term;
    }

    NodePtr primary() {
        const std::string at = where();
        const Token& token = peek();
        if (token.kind == TokenKind::string) {
            auto made = node(Node::Kind::string, {}, at);
            made->text = take().text;
            return made;
        }
        if (token.kind == TokenKind::byteClass) {
            auto made = node(Node::Kind::byteClass, {}, at);
            made->bytes = take().bytes;
            return made;
        }
        if (isSymbol("(")) {
            take();
            NodePtr inner = alternatives();
            expect(")");
            return inner;
        }
        const std::string name = identifier();
        if (name == "table") {
            expect("(");
            if (peek().kind != TokenKind::string) fail("table needs a file name");
            auto made = node(Node::Kind::table, {}, at);
            made->text = (file_.parent_path() / take().text).string();
            expect(")");
            return made;
        }
        // A call's "(" follows its name directly: "f (x)" is f followed by a group.
        if (!isSymbol("(") || peek().spaced) {
            auto made = node(Node::Kind::reference, {}, at);
            made->text = name;
            return made;
        }
        take();
        std::vector<NodePtr> arguments;
        while (!isSymbol(")")) {
            arguments.push_back(alternatives());
            if (!isSymbol(")")) expect(",");
        }
        take();
        if (name == "delete" || name == "insert") {
            if (arguments.size() != 1) fail(name + " takes one expression");
            return node(name == "delete" ? Node::Kind::remove : Node::Kind::add, std::move(arguments), at);
        }
        auto made = node(Node::Kind::call, std::move(arguments), at);
        made->text = name;
        return made;
    }

    std::vector<Token> tokens_;
    std::size_t at_ = 0;
    std::filesystem::path file_;
    std::map<std::string, Definition>& definitions_;
    std::vector<std::filesystem::path>& includeStack_;
};

// ---- Transducers -----------------------------------------------------------------------------

Transducer emptyString() {
    Transducer result;
    result.SetStart(result.AddState());
    result.SetFinal(0, Weight::One());
    return result;
}

Transducer bytesAcceptor(const std::string& bytes) {
    Transducer result;
    auto state = result.AddState();
    result.SetStart(state);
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
    for (int b = 1; b < 256; ++b)
        if (bytes.test(static_cast<std::size_t>(b))) result.AddArc(start, Arc(b, b, Weight::One(), end));
    result.SetFinal(end, Weight::One());
    return result;
}

// Keeps one side: the input side read with nothing written (`keepInput`), or the output side
// written with nothing read.
Transducer oneSided(Transducer machine, bool keepInput) {
    for (fst::StateIterator<Transducer> states(machine); !states.Done(); states.Next())
        for (fst::MutableArcIterator<Transducer> arcs(&machine, states.Value()); !arcs.Done(); arcs.Next()) {
            auto arc = arcs.Value();
            if (keepInput) arc.olabel = 0;
            else arc.ilabel = 0;
            arcs.SetValue(arc);
        }
    return machine;
}

void addWeight(Transducer& machine, float weight) {
    for (fst::StateIterator<Transducer> states(machine); !states.Done(); states.Next()) {
        const auto state = states.Value();
        const auto final = machine.Final(state);
        if (final != Weight::Zero()) machine.SetFinal(state, fst::Times(final, Weight(weight)));
    }
}

// A path from the start reading `input` and writing `output` into `final` with `weight`.
void addRow(Transducer& machine, const std::string& input, const std::string& output, float weight) {
    auto state = machine.Start();
    const std::size_t length = std::max(input.size(), output.size());
    for (std::size_t k = 0; k < length; ++k) {
        const int in = k < input.size() ? static_cast<unsigned char>(input[k]) : 0;
        const int out = k < output.size() ? static_cast<unsigned char>(output[k]) : 0;
        const auto next = machine.AddState();
        machine.AddArc(state, Arc(in, out, k == 0 ? Weight(weight) : Weight::One(), next));
        state = next;
    }
    if (length == 0) {
        const auto next = machine.AddState();
        machine.AddArc(state, Arc(0, 0, Weight(weight), next));
        state = next;
    }
    machine.SetFinal(state, Weight::One());
}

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

Transducer tableTransducer(const std::string& path, const std::string& where) {
    Transducer machine;
    machine.SetStart(machine.AddState());
    std::istringstream lines(readSmallFile(path));
    std::string line;
    int number = 0;
    bool any = false;
    while (std::getline(lines, line)) {
        ++number;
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
            if (error != std::errc() || end != text.data() + text.size() || !(weight >= 0))
                throw GrammarSourceError(at + ": the weight is not a number of zero or more");
        }
        addRow(machine, columns[0], columns.size() > 1 ? columns[1] : columns[0], weight);
        any = true;
    }
    if (!any) throw GrammarSourceError(where + ": the table " + path + " has no rows");
    return machine;
}

const script::WeightClass& noThreshold() {
    static const script::WeightClass zero = script::WeightClass::Zero(Weight::Type());
    return zero;
}

Transducer fromScript(script::VectorFstClass& machine) { return Transducer(*machine.GetFst<Arc>()); }

// Removes the empty arcs and the states no path uses: keeps the grammars small as they grow.
void tidy(Transducer& machine) {
    script::VectorFstClass wrapped(machine);
    script::RmEpsilon(&wrapped, script::RmEpsilonOptions(fst::AUTO_QUEUE, true, noThreshold()));
    machine = fromScript(wrapped);
}

Transducer composed(const Transducer& left, const Transducer& right) {
    script::VectorFstClass result(Arc::Type());
    script::Compose(script::FstClass(left), script::FstClass(right), &result, fst::ComposeOptions(true));
    return fromScript(result);
}

class Evaluator {
public:
    explicit Evaluator(const std::map<std::string, Definition>& definitions) : definitions_(definitions) {}

    Transducer definition(const std::string& name, const std::string& where) {
        if (const auto cached = memo_.find(name); cached != memo_.end()) return cached->second;
        const auto found = definitions_.find(name);
        if (found == definitions_.end()) throw GrammarSourceError(where + ": '" + name + "' is not defined");
        if (!found->second.parameters.empty())
            throw GrammarSourceError(where + ": '" + name + "' needs " +
                                     std::to_string(found->second.parameters.size()) + " arguments");
        if (!evaluating_.insert(name).second) throw GrammarSourceError(where + ": '" + name + "' refers to itself");
        Transducer result = evaluate(*found->second.body, {});
        evaluating_.erase(name);
        tidy(result);
        memo_.emplace(name, result);
        return result;
    }

private:
    using Scope = std::map<std::string, Transducer>;

    Transducer evaluate(const Node& node, const Scope& scope) {
        switch (node.kind) {
        case Node::Kind::string: return bytesAcceptor(node.text);
        case Node::Kind::byteClass: return classAcceptor(node.bytes);
        case Node::Kind::table: return tableTransducer(node.text, node.where);
        case Node::Kind::reference: {
            if (const auto bound = scope.find(node.text); bound != scope.end()) return bound->second;
            return definition(node.text, node.where);
        }
        case Node::Kind::call: return call(node, scope);
        case Node::Kind::remove: return oneSided(evaluate(*node.children[0], scope), true);
        case Node::Kind::add: return oneSided(evaluate(*node.children[0], scope), false);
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
            fst::ArcSort(&left, fst::OLabelCompare<Arc>());
            fst::ArcSort(&right, fst::ILabelCompare<Arc>());
            return composed(left, right);
        }
        }
        throw GrammarSourceError(node.where + ": unknown expression");
    }

    Transducer call(const Node& node, const Scope& scope) {
        const auto found = definitions_.find(node.text);
        if (found == definitions_.end()) throw GrammarSourceError(node.where + ": '" + node.text + "' is not defined");
        const Definition& callee = found->second;
        if (callee.parameters.size() != node.children.size())
            throw GrammarSourceError(node.where + ": '" + node.text + "' takes " +
                                     std::to_string(callee.parameters.size()) + " arguments");
        if (++depth_ > 64) throw GrammarSourceError(node.where + ": calls nested more than 64 deep");
        Scope inner;
        for (std::size_t k = 0; k < node.children.size(); ++k)
            inner.emplace(callee.parameters[k], evaluate(*node.children[k], scope));
        Transducer result = evaluate(*callee.body, inner);
        --depth_;
        return result;
    }

    const std::map<std::string, Definition>& definitions_;
    std::map<std::string, Transducer> memo_;
    std::set<std::string> evaluating_;
    int depth_ = 0;
};

// The smallest machine with the same paths: each arc's labels and weight read as one symbol, the
// acceptor of those symbols determinized and minimized, then read back. Paths keep their labels
// and weights, so the best path over a text is the same; a text's composition with it visits a
// tenth of the states.
void compact(Transducer& machine) {
    script::VectorFstClass encoded(machine);
    script::EncodeMapperClass encoder(Arc::Type(), fst::kEncodeLabels | fst::kEncodeWeights, fst::ENCODE);
    script::Encode(&encoded, &encoder);
    script::VectorFstClass determinized(Arc::Type());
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

}  // namespace

std::string compileExport(const std::filesystem::path& source, const std::string& exportName) {
    std::map<std::string, Definition> definitions;
    std::vector<std::filesystem::path> includeStack{std::filesystem::weakly_canonical(source)};
    Parser(Lexer(readSmallFile(source), source.string()).tokens(), source, definitions, includeStack).statements();
    const auto found = definitions.find(exportName);
    if (found == definitions.end() || !found->second.exported)
        throw GrammarSourceError(source.string() + ": no export '" + exportName + "'");
    Evaluator evaluator(definitions);
    Transducer machine = evaluator.definition(exportName, found->second.where);
    if (machine.Start() == fst::kNoStateId)
        throw GrammarSourceError(found->second.where + ": '" + exportName + "' accepts nothing");
    compact(machine);
    fst::ArcSort(&machine, fst::ILabelCompare<Arc>());
    return serialized(machine, exportName);
}

std::string nullGrammarPayload() {
    Transducer machine;
    machine.SetStart(machine.AddState());
    return serialized(machine, "null");
}

std::string gzipMember(const std::string& payload, const std::string& name) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib could not start");
    std::vector<char> storedName(name.begin(), name.end());
    storedName.push_back('\0');
    gz_header header{};
    header.name = reinterpret_cast<Bytef*>(storedName.data());
    header.os = 3;  // Unix
    deflateSetHeader(&stream, &header);
    std::string compressed(deflateBound(&stream, payload.size()) + 64 + name.size(), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data()));
    stream.avail_in = static_cast<uInt>(payload.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    const int status = deflate(&stream, Z_FINISH);
    compressed.resize(compressed.size() - stream.avail_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("zlib could not compress " + name);
    return compressed;
}

std::string memberPayload(const std::filesystem::path& sourceFolder, const std::string& memberName) {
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
