/*
 * Turns the text of a model program into a Program tree in one forward pass. Lexer cuts the text
 * into tokens on demand, and Parser holds exactly one unread token in current_, choosing each
 * grammar branch by looking at that token alone. Its methods mirror the grammar: program() calls
 * function(), which calls operation(), which reads types, arguments and literals. Every method
 * starts with current_ on its first token and leaves it just past its last one. Names are recorded
 * but not resolved here. The first mismatch throws an MLModelError carrying the line number, so a
 * caller gets a whole tree or none.
 */
#include "Platform/CoreML/MLProgram/ProgramParser.hpp"

#include "Platform/CoreML/MLModelError.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace coreml::mlprogram {
namespace {

// Nesting allowed for lists and types: far above any real program, low enough for the stack.
constexpr int kMaximumDepth = 64;

// One lexical unit. The text is an owned copy with string escapes already resolved, and the line
// is where the token starts, which matters for strings that span lines.
struct Token {
    enum class Kind { identifier, number, string, symbol, end };
    Kind kind = Kind::end;
    std::string text;
    int line = 1;
};

class Lexer {
public:
    // Only a view is kept, so the characters must outlive the lexer.
    explicit Lexer(std::string_view text) : text_(text) {}

    // Picks the token kind from the first character, with one more character of lookahead for
    // signs, dots and the arrow. At the end of the text it returns an end token, and does so again
    // on every later call, so callers may ask without checking.
    Token next() {
        skipSpaceAndComments();
        Token token;
        token.line = line_;
        if (position_ >= text_.size()) return token;
        const char c = text_[position_];
        // The cast matters: std::isalpha and its relatives are undefined for negative values,
        // which a plain char can hold for bytes above 127.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            token.kind = Token::Kind::identifier;
            while (position_ < text_.size() && isNameCharacter(text_[position_])) token.text += text_[position_++];
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   ((c == '-' || c == '+' || c == '.') && position_ + 1 < text_.size() &&
                    (std::isdigit(static_cast<unsigned char>(text_[position_ + 1])) || text_[position_ + 1] == '.'))) {
            token.kind = Token::Kind::number;
            token.text += text_[position_++];
            // Takes letters and digits greedily without validating them, so 12abc becomes one
            // number token. The conversions in dimension() and number() refuse it later because
            // they demand that the whole text is consumed.
            while (position_ < text_.size()) {
                const char d = text_[position_];
                const char previous = token.text.back();
                const bool hex = token.text.find_first_of("xX") != std::string::npos;
                // A sign continues a number only right after its exponent letter. 1e-3 and 0x1p-2
                // are each one token, while 1-2 splits into 1 and -2. In hex, e is a digit, so
                // only p may introduce the sign there.
                const bool sign = (d == '-' || d == '+') &&
                                  (hex ? (previous == 'p' || previous == 'P')
                                       : (previous == 'e' || previous == 'E'));
                if (std::isalnum(static_cast<unsigned char>(d)) || d == '.' || sign) token.text += text_[position_++];
                else break;
            }
        } else if (c == '"') {
            token.kind = Token::Kind::string;
            ++position_;
            while (true) {
                // Reports the line of the opening quote, since by now the position is at the end
                // of the text and says nothing about where the string began.
                if (position_ >= text_.size()) fail(token.line, "a closing quote", "the end of the text");
                char d = text_[position_++];
                if (d == '"') break;
                // An unescaped line break is kept as part of the string, and counting it keeps the
                // line numbers of later tokens in step.
                if (d == '\n') ++line_;
                // Besides \n and \t, an escaped character stands for itself, which is how a quote
                // or a backslash gets into a string. The escaped character is consumed here, so an
                // escaped quote never reaches the closing test above.
                if (d == '\\' && position_ < text_.size()) {
                    d = text_[position_++];
                    if (d == 'n') d = '\n';
                    else if (d == 't') d = '\t';
                }
                token.text += d;
            }
        } else if (c == '-' && position_ + 1 < text_.size() && text_[position_ + 1] == '>') {
            token.kind = Token::Kind::symbol;
            token.text = "->";
            position_ += 2;
        } else {
            // Any other character, even one the grammar has no use for, becomes a one-character
            // symbol. It is then refused by whichever parser method meets it, with a message
            // saying what was expected there.
            token.kind = Token::Kind::symbol;
            token.text = std::string(1, c);
            ++position_;
        }
        return token;
    }

    [[noreturn]] static void fail(int line, const std::string& expected, const std::string& found) {
        throw MLModelError(MLModelError::Code::io, "model.mil line " + std::to_string(line) +
                                                       ": expected " + expected + ", found " + found + ".");
    }

private:
    // Characters allowed after the first one, which must be a letter or an underscore. Dots and
    // slashes belong to the name, so a/b.c is one identifier.
    static bool isNameCharacter(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@' || c == '/';
    }
    void skipSpaceAndComments() {
        while (position_ < text_.size()) {
            const char c = text_[position_];
            if (c == '\n') ++line_;
            if (std::isspace(static_cast<unsigned char>(c))) { ++position_; continue; }
            // The comment is skipped up to its line break but not past it, so the next round of
            // the loop sees the break and counts the line.
            if (c == '/' && position_ + 1 < text_.size() && text_[position_ + 1] == '/') {
                while (position_ < text_.size() && text_[position_] != '\n') ++position_;
                continue;
            }
            break;
        }
    }

    std::string_view text_;
    std::size_t position_ = 0;
    int line_ = 1;
};

// An unknown name gives nullopt and not an error, because startsLiteral() uses this merely to
// probe a word. elementType() is the variant that throws.
std::optional<DType> dtypeNamed(const std::string& name) {
    if (name == "fp16") return DType::float16;
    if (name == "fp32") return DType::float32;
    if (name == "int32") return DType::int32;
    if (name == "bool") return DType::boolean;
    return std::nullopt;
}

// Scalar types that only ever appear inside literals (BLOBFILE offsets and the like).
bool isLiteralOnlyType(const std::string& name) {
    return name == "uint64" || name == "int64" || name == "uint32" || name == "fp64";
}

class Parser {
public:
    // Reads the first token at once, which sets up the rule that current_ is the next unread
    // token. An unclosed string at the very start therefore throws from the constructor.
    explicit Parser(std::string_view text) : lexer_(text) { advance(); }

    Program program() {
        Program result;
        expectIdentifier("program");
        expect("(");
        if (current_.kind != Token::Kind::number) failHere("a program version");
        // The version is kept as written, so 1.0 is not turned into a number.
        result.version = current_.text;
        advance();
        expect(")");
        if (accept("[")) {
            while (!accept("]")) {
                const auto key = identifier("an attribute name");
                expect("=");
                // Only buildInfo is kept. Other attributes must still be well-formed literals, but
                // their values are dropped. Commas between entries are optional in this list.
                if (key == "buildInfo") result.buildInfo = dictionary();
                else literal(0);
                accept(",");
            }
        }
        expect("{");
        while (!accept("}")) result.functions.push_back(function());
        // Checked before the empty test, so trailing text after the closing brace is reported even
        // when the program has no functions.
        if (current_.kind != Token::Kind::end) failHere("the end of the program");
        if (result.functions.empty()) failHere("a function");
        return result;
    }

private:
    void advance() { current_ = lexer_.next(); }

    // Strings appear in double quotes and other tokens in single quotes, so a message tells the
    // text "1" from the number '1'.
    std::string describe(const Token& token) const {
        switch (token.kind) {
        case Token::Kind::end: return "the end of the text";
        case Token::Kind::string: return "\"" + token.text + "\"";
        default: return "'" + token.text + "'";
        }
    }
    [[noreturn]] void failHere(const std::string& expected) const {
        Lexer::fail(current_.line, expected, describe(current_));
    }
    bool isSymbol(const char* symbol) const {
        return current_.kind == Token::Kind::symbol && current_.text == symbol;
    }
    // Consumes the symbol only if it matches. Loops of the form while (!accept("]")) also end on
    // truncated input, because the element parser in the body meets the end token and throws.
    bool accept(const char* symbol) {
        if (!isSymbol(symbol)) return false;
        advance();
        return true;
    }
    void expect(const char* symbol) {
        if (!accept(symbol)) failHere(std::string("'") + symbol + "'");
    }
    std::string identifier(const std::string& what) {
        if (current_.kind != Token::Kind::identifier) failHere(what);
        // Copied before advance(), which overwrites current_.
        auto text = current_.text;
        advance();
        return text;
    }
    void expectIdentifier(const char* word) {
        if (current_.kind != Token::Kind::identifier || current_.text != word)
            failHere(std::string("'") + word + "'");
        advance();
    }

    // The two type names are read but not compared with string; it is text() that insists on
    // strings for keys and values. When a key repeats, the last value wins.
    std::map<std::string, std::string> dictionary() {
        // dict<string, string>({{"k", "v"}, ...})
        expectIdentifier("dict");
        expect("<");
        identifier("a key type");
        expect(",");
        identifier("a value type");
        expect(">");
        expect("(");
        expect("{");
        std::map<std::string, std::string> entries;
        while (!accept("}")) {
            expect("{");
            auto key = text("a key");
            expect(",");
            entries[key] = text("a value");
            expect("}");
            accept(",");
        }
        expect(")");
        return entries;
    }

    std::string text(const std::string& what) {
        if (current_.kind != Token::Kind::string) failHere(what);
        auto value = current_.text;
        advance();
        return value;
    }

    ValueType type(int depth) {
        // Only state<> recurses here. Nested states are refused, but not until the inner type has
        // been read, so without this limit a long run of them would go on deepening the stack.
        if (depth > kMaximumDepth) failHere("a shallower type");
        // Remembered now because current_ may have moved to a later line by the time the element
        // type is checked.
        const int line = current_.line;
        const auto word = identifier("a type");
        ValueType result;
        if (word == "state") {
            expect("<");
            result = type(depth + 1);
            expect(">");
            // The inner type is read in full and then relabelled, so a state keeps the shape and
            // dtype of its tensor.
            if (result.kind != ValueType::Kind::tensor) Lexer::fail(line, "a tensor type inside state<>", "another type");
            result.kind = ValueType::Kind::state;
            return result;
        }
        if (word == "string") {
            result.kind = ValueType::Kind::string;
            return result;
        }
        if (word == "tensor") {
            expect("<");
            const auto element = identifier("an element type");
            expect(",");
            expect("[");
            while (!accept("]")) {
                // A question mark marks a size left open until run time and is stored as
                // kFlexibleDimension. Empty brackets give an empty shape, the scalar form.
                if (accept("?")) result.shape.push_back(kFlexibleDimension);
                else result.shape.push_back(dimension());
                if (!isSymbol("]")) expect(",");
            }
            expect(">");
            // A tensor of strings keeps its shape but sets no dtype, since string is not among the
            // element types.
            if (element == "string") {
                result.kind = ValueType::Kind::string;
                return result;
            }
            result.dtype = elementType(element, line);
            return result;
        }
        result.dtype = elementType(word, line);
        return result;
    }

    DType elementType(const std::string& name, int line) {
        auto found = dtypeNamed(name);
        if (!found) Lexer::fail(line, "a supported element type (fp16, fp32, int32, bool)", "'" + name + "'");
        return *found;
    }

    std::int64_t dimension() {
        if (current_.kind != Token::Kind::number) failHere("a dimension");
        char* end = nullptr;
        const long long value = std::strtoll(current_.text.c_str(), &end, 10);
        // Requires the whole token to be decimal digits with an optional sign: 1.0 stops at the
        // dot and 0x10 at the x, so both fail. strtoll saturates on overflow, and the saturated
        // value is over the upper limit, so huge numbers are refused too. Failing before advance()
        // lets the message quote the bad token.
        if (*end != '\0' || value < 0 || value > (1LL << 40)) failHere("a dimension");
        advance();
        return value;
    }

    Function function() {
        Function result;
        // Taken before the first token is consumed, so the line points at the func keyword.
        result.line = current_.line;
        expectIdentifier("func");
        result.name = identifier("a function name");
        if (accept("<")) {
            result.opset = identifier("an operation set");
            expect(">");
        }
        expect("(");
        while (!accept(")")) {
            NamedType input;
            input.type = type(0);
            input.name = identifier("an input name");
            result.inputs.push_back(std::move(input));
            // The separator pattern used in most lists here: a comma is required between items,
            // and one trailing comma before the closing symbol is accepted.
            if (!isSymbol(")")) expect(",");
        }
        expect("{");
        while (!accept("}")) result.operations.push_back(operation());
        // The results follow the body, as in } -> (a, b); and are plain names of values.
        expect("->");
        expect("(");
        while (!accept(")")) {
            result.outputs.push_back(identifier("an output name"));
            if (!isSymbol(")")) expect(",");
        }
        expect(";");
        return result;
    }

    Operation operation() {
        Operation result;
        result.line = current_.line;
        // At least one typed output is needed. Several are separated by commas before the equals
        // sign, each with its own type.
        do {
            NamedType output;
            output.type = type(0);
            output.name = identifier("a value name");
            result.outputs.push_back(std::move(output));
        } while (accept(","));
        expect("=");
        result.type = identifier("an operation");
        expect("(");
        while (!accept(")")) {
            auto name = identifier("an argument name");
            expect("=");
            result.arguments[name] = argument();
            if (!isSymbol(")")) expect(",");
        }
        // The bracketed attributes are optional, and unlike arguments they must be literals. A
        // const operation has empty parentheses and carries its value here, under val.
        if (accept("[")) {
            while (!accept("]")) {
                auto name = identifier("an attribute name");
                expect("=");
                result.attributes[name] = literal(0);
                if (!isSymbol("]")) expect(",");
            }
        }
        expect(";");
        return result;
    }

    Argument argument() {
        Argument result;
        if (accept("(")) {
            // Recorded because x and (x) both give one item and could not be told apart
            // afterwards. An empty tuple is accepted.
            result.isTuple = true;
            while (!accept(")")) {
                result.items.push_back(argumentItem());
                if (!isSymbol(")")) expect(",");
            }
            return result;
        }
        result.items.push_back(argumentItem());
        return result;
    }

    // Literals begin with a type word and value references with any other identifier, so one token
    // decides. It follows that a value named like a type, such as bool, cannot be passed by name.
    bool startsLiteral() const {
        if (current_.kind != Token::Kind::identifier) return false;
        const auto& word = current_.text;
        return word == "tensor" || word == "string" || dtypeNamed(word) || isLiteralOnlyType(word);
    }

    ArgumentItem argumentItem() {
        ArgumentItem item;
        if (startsLiteral()) item.literal = literal(0);
        else item.name = identifier("a value name or a literal");
        return item;
    }

    Literal literal(int depth) {
        Literal result;
        // These words do not go through type(), which would refuse them. The number itself is held
        // as a double, so a large offset is not narrowed to the int32 label.
        if (current_.kind == Token::Kind::identifier && isLiteralOnlyType(current_.text)) {
            advance();
            result.type.dtype = DType::int32;
        } else {
            result.type = type(depth + 1);
        }
        expect("(");
        if (current_.kind == Token::Kind::identifier && current_.text == "BLOBFILE") {
            advance();
            result.blob = blobReference();
        } else {
            literalContent(result, depth + 1);
        }
        expect(")");
        return result;
    }

    BlobReference blobReference() {
        BlobReference blob;
        bool havePath = false, haveOffset = false;
        expect("(");
        while (!accept(")")) {
            const auto key = identifier("'path' or 'offset'");
            expect("=");
            // Both entries are written as ordinary typed literals, so the general parser reads
            // them and the checks below look only at what it collected. They may come in either
            // order.
            Literal value = literal(0);
            if (key == "path" && value.texts.size() == 1) {
                blob.path = value.texts[0];
                havePath = true;
            } else if (key == "offset" && value.numbers.size() == 1 && value.numbers[0] >= 0 &&
                       value.numbers[0] < 9.0e15) {
                blob.offset = static_cast<std::uint64_t>(value.numbers[0]);
                haveOffset = true;
            } else {
                failHere("a BLOBFILE path text or offset number");
            }
            if (!isSymbol(")")) expect(",");
        }
        if (!havePath || !haveOffset) failHere("a BLOBFILE with both a path and an offset");
        return blob;
    }

    // Flattens nested lists in reading order: [[1, 2], [3, 4]] appends 1, 2, 3, 4. The nesting is
    // not recorded, so the shape comes from the literal's type alone. Strings and numbers go to
    // separate vectors.
    void literalContent(Literal& into, int depth) {
        if (depth > kMaximumDepth) failHere("a shallower list");
        if (accept("[")) {
            while (!accept("]")) {
                literalContent(into, depth + 1);
                if (!isSymbol("]")) expect(",");
            }
            return;
        }
        if (current_.kind == Token::Kind::string) {
            into.texts.push_back(current_.text);
            advance();
            return;
        }
        into.numbers.push_back(number());
    }

    double number() {
        if (current_.kind == Token::Kind::identifier) {
            // A reference into current_, so the value must be worked out before advance() replaces
            // the token.
            const auto& word = current_.text;
            double value = 0;
            if (word == "true") value = 1;
            else if (word == "false") value = 0;
            else if (word == "inf") value = INFINITY;
            else if (word == "nan") value = NAN;
            else failHere("a number");
            advance();
            return value;
        }
        // The lexer joins a minus only to a digit or a dot, so -inf arrives as a symbol followed
        // by an identifier. No other word may follow the minus.
        if (current_.kind == Token::Kind::symbol && current_.text == "-") {
            advance();
            if (current_.kind == Token::Kind::identifier && current_.text == "inf") {
                advance();
                return -INFINITY;
            }
            failHere("a number");
        }
        if (current_.kind != Token::Kind::number) failHere("a number");
        char* end = nullptr;
        // strtod reads hex floats as well as decimals, so 0x1p-2 gives 0.25. Text with leftover
        // characters is refused below.
        const double value = std::strtod(current_.text.c_str(), &end);
        if (*end != '\0') failHere("a number");
        advance();
        return value;
    }

    Lexer lexer_;
    Token current_;
};

}  // namespace

// The parser lives only for this call, so the text need not outlast it on the parser's account.
// Throws MLModelError at the first problem.
Program parseProgram(std::string_view text) { return Parser(text).program(); }

}  // namespace coreml::mlprogram
