/*
 * Turns tokens into expression trees by recursive descent, one method per binding level:
 * alternatives calls composition, then concatenation, cross, postfix and primary, which goes back
 * to alternatives for a group or an argument. Each level leaves the position on the first token it
 * did not use. An include is read by a nested Parser that shares the definitions map and the
 * include stack by reference, so its names are in the map before the including file goes on. Names
 * inside bodies are kept as text and not looked up here, so a body may name a definition that
 * comes later.
 */
#include "tools/tngrammar/GrammarSyntax.hpp"

#include "tools/tngrammar/GrammarCompiler.hpp"
#include "tools/tngrammar/GrammarFiles.hpp"
#include "tools/tngrammar/GrammarTokens.hpp"

#include <charconv>
#include <utility>

namespace tngrammar {
namespace {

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
    // The last token is returned but not stepped past, so peek() stays in range however far a rule
    // reads. This relies on tokenize() closing its list with an end token.
    const Token& take() { return tokens_[at_ < tokens_.size() - 1 ? at_++ : at_]; }
    bool isSymbol(const char* symbol) const { return peek().kind == TokenKind::symbol && peek().text == symbol; }
    bool isWord(const char* word) const { return peek().kind == TokenKind::identifier && peek().text == word; }
    std::string where() const { return file_.string() + ":" + std::to_string(peek().line); }

    // Reports the line of the next unread token, which is why expect() and identifier() test a
    // token before they take it.
    [[noreturn]] void fail(const std::string& message) const { throw GrammarSourceError(where() + ": " + message); }

    void expect(const char* symbol) {
        if (!isSymbol(symbol)) fail(std::string("expected '") + symbol + "'");
        take();
    }

    std::string identifier() {
        if (peek().kind != TokenKind::identifier) fail("expected a name");
        return take().text;
    }

    // Reads either an include or "[export] name[(parameters)] = body;". To the lexer include and
    // export are ordinary names; they act as keywords only where a statement begins.
    void statement() {
        if (isWord("include")) {
            take();
            if (peek().kind != TokenKind::string) fail("include needs a file name");
            // The path is relative to the folder of the file that names it, not to the working
            // directory; an absolute path replaces the folder.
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
            // A comma before the closing parenthesis is accepted: in "f(a,)" the loop meets ")"
            // after the comma and ends with one parameter. "f()" gives none.
            while (!isSymbol(")")) {
                definition.parameters.push_back(identifier());
                if (!isSymbol(")")) expect(",");
            }
            take();
        }
        expect("=");
        definition.body = alternatives();
        expect(";");
        // Tested first because emplace would silently keep the earlier definition. The map spans
        // included files, so a file with definitions that is reached by two routes also stops
        // here.
        if (definitions_.count(name)) fail("'" + name + "' is defined twice");
        definitions_.emplace(name, std::move(definition));
    }

    void include(const std::filesystem::path& path) {
        // Canonical paths make "a/../b" and "b" compare equal. The stack holds just the files
        // still being read, so this catches cycles and not repeated includes.
        const auto canonical = std::filesystem::weakly_canonical(path);
        for (const auto& open : includeStack_)
            if (open == canonical) fail("include cycle through " + path.string());
        includeStack_.push_back(canonical);
        Parser inner(tokenize(readSmallFile(path), path.string()), path, definitions_, includeStack_);
        inner.statements();
        includeStack_.pop_back();
    }

    // The result is still mutable, so callers can set text, bytes or weight before it is handed on
    // as a const NodePtr.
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
        // A single choice is returned without a wrapper, as in concatenation(). So "a" | "b" "c" @
        // "d" becomes alternatives of "a" and a compose whose left side is the concat of "b" and
        // "c".
        return choices.size() == 1 ? choices.front() : node(Node::Kind::alternatives, std::move(choices), at);
    }

    NodePtr composition() {
        const std::string at = where();
        NodePtr left = concatenation();
        while (isSymbol("@")) {
            take();
            // Groups to the left: a @ b @ c becomes compose(compose(a, b), c).
            left = node(Node::Kind::compose, {left, concatenation()}, at);
        }
        return left;
    }

    // Concatenation has no operator of its own, so the next token alone tells whether another part
    // follows. This list must match what primary() can begin with; a kind left out would end the
    // expression early.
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

    // Binds tighter than concatenation: "a" "b":"c" is "a" followed by the cross of "b" and "c".
    // One ":" is taken at most, so a second needs parentheses or the enclosing rule fails on it.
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
        // Suffixes wrap what has been built so far, from left to right: "a"*<2>? becomes
        // optional(weight(star("a"))).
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
                // The lexer gathers digits, dots and minus signs without judging them, so "1.2.3"
                // arrives as one token. Conversion stops after "1.2", short of the end, and the
                // text is refused.
                if (error != std::errc() || end != text.data() + text.size()) fail("'" + text + "' is no number");
                if (!(value >= 0)) fail("weights are never negative");
                if (!isSymbol(">")) fail("expected '>'");
                take();
                auto weighted = node(Node::Kind::weight, {term}, at);
                weighted->weight = value;
                term = weighted;
                continue;
            } else break;
            // Takes the one-character operator; the weight branch has taken its own tokens and
            // skips this with continue.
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
        // The word table is special wherever a term may stand, since its argument is a file name
        // and not an expression. The names delete, insert and optimize are special only as calls
        // and are otherwise plain references.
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
            // Each argument is a full expression, so f("a" | "b", c) has two arguments.
            arguments.push_back(alternatives());
            if (!isSymbol(")")) expect(",");
        }
        take();
        if (name == "delete" || name == "insert") {
            if (arguments.size() != 1) fail(name + " takes one expression");
            return node(name == "delete" ? Node::Kind::remove : Node::Kind::add, std::move(arguments), at);
        }
        if (name == "optimize") {
            if (arguments.size() != 1) fail("optimize takes one expression");
            return node(Node::Kind::optimize, std::move(arguments), at);
        }
        // The number of arguments is not compared with the definition's parameters here, as that
        // definition may not have been read yet.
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

}  // namespace

// Does not put `file` on includeStack itself; the caller has to add its canonical path if an
// include leading back to it is to be refused at once.
void parseSource(const std::filesystem::path& file, std::map<std::string, Definition>& definitions,
                 std::vector<std::filesystem::path>& includeStack) {
    Parser(tokenize(readSmallFile(file), file.string()), file, definitions, includeStack).statements();
}

}  // namespace tngrammar
