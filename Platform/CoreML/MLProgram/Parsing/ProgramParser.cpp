/*
 * Turns program text into a Program by recursive descent with one token of lookahead. The token in
 * current_ is all the grammar code looks at: accept() tests and consumes it, expect() requires it,
 * and advance() replaces it from the lexer. program() reads the header and then calls function()
 * repeatedly, which goes down through operation(), argument() and literal() to number(). Compound
 * values take a side path through compoundContent() into CompoundNode trees, from which build
 * information and flexible shapes are picked out. The first mismatch throws, so a partly filled
 * Program is never returned.
 */
#include "Platform/CoreML/MLProgram/Parsing/ProgramParser.hpp"

#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Parsing/ProgramLexer.hpp"

#include <charconv>
#include <cmath>

namespace coreml::mlprogram {
namespace {

// Nesting allowed for lists and types: far above any real program, low enough for the stack.
constexpr int kMaximumDepth = 64;

// The content of a compound value (dict, tuple, list): texts and numbers in nested lists.
struct CompoundNode {
    // A leaf sets text or number; a list fills items and leaves both unset. An empty list sets
    // none of the three.
    std::optional<std::string> text;
    std::optional<double> number;
    std::vector<CompoundNode> items;
};

// The words that start a type, and so a literal or the outputs of an operation.
bool startsType(const Token& token) {
    // Refused element types count as types so that `bf16 y = ...` reaches elementType() and is
    // reported as unsupported. Otherwise bf16 would be taken for an operation's name, and the
    // error would be about a missing '('.
    if (token.kind != Token::Kind::identifier) return false;
    const auto& word = token.text;
    return word == "tensor" || word == "state" || word == "string" || word == "dict" || word == "tuple" ||
           word == "list" || word == "uint64" || dtypeNamed(word) || isRefusedElementType(word);
}

// Holds the state of one parse: the lexer and the one token not yet consumed. Construction loads
// the first token, so methods may rely on current_ from the start, and a method that reads a
// construct leaves current_ on the first token after it. Callers therefore chain the methods
// without skipping anything themselves.
class Parser {
public:
    explicit Parser(std::string_view text) : lexer_(text) { advance(); }

    Program program() {
        Program result;
        expectIdentifier("program");
        expect("(");
        if (current_.kind != Token::Kind::number) failHere("a program version");
        result.version = current_.text;
        advance();
        expect(")");
        if (accept("[")) {
            // A comma separates entries but may also stand before the closing bracket, because the
            // loop looks for the close again after each comma. Arguments, attributes, shapes and
            // literal lists further down are read by the same kind of loop.
            while (!accept("]")) {
                const auto key = identifier("an attribute name");
                expect("=");
                CompoundNode content;
                // literal() drops compound content unless it is given a node to fill. Every
                // attribute is parsed in full, whatever its key, to get past it.
                const Literal value = literal(0, &content);
                if (key == "buildInfo") result.buildInfo = buildInfo(value, content);
                if (!isSymbol("]")) expect(",");
            }
        }
        expect("{");
        while (!accept("}")) result.functions.push_back(function());
        if (current_.kind != Token::Kind::end) failHere("the end of the program");
        if (result.functions.empty()) failHere("a function");
        return result;
    }

private:
    void advance() { current_ = lexer_.next(); }

    std::string describe(const Token& token) const {
        switch (token.kind) {
        case Token::Kind::end: return "the end of the text";
        case Token::Kind::string: return "\"" + token.text + "\"";
        default: return "'" + token.text + "'";
        }
    }
    // Reports the token in current_, so a check has to call it before advance() if the message is
    // to name the offending token.
    [[noreturn]] void failHere(const std::string& expected) const { failAt(current_.line, expected, describe(current_)); }
    bool isSymbol(const char* symbol) const { return current_.kind == Token::Kind::symbol && current_.text == symbol; }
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
        // A copy, since advance() overwrites the token this text belongs to.
        auto text = current_.text;
        advance();
        return text;
    }
    void expectIdentifier(const char* word) {
        if (current_.kind != Token::Kind::identifier || current_.text != word) failHere(std::string("'") + word + "'");
        advance();
    }
    void checkDepth(int depth) const {
        // type(), literal(), compoundContent(), blobReference() and literalContent() add to one
        // count as they call each other, so mixing them gains no extra levels. Depth 64 passes and
        // 65 fails: a literal begun at depth 0 may open 64 brackets, and the value inside the 64th
        // is refused.
        if (depth > kMaximumDepth) failHere("shallower nesting");
    }

    // dict<string, string>({{"k", "v"}, ...}) in either dialect.
    std::map<std::string, std::string> buildInfo(const Literal& value, const CompoundNode& content) const {
        std::map<std::string, std::string> entries;
        // The parentheses hold a single braced list, so content has one item, whose items are the
        // pairs: `({{"a", "1"}, {"b", "2"}})` gives items[0] with two entries of two texts each.
        // Any other outer form yields an empty map, and an entry that is not two texts is skipped
        // without an error.
        if (value.type.kind != ValueType::Kind::compound || content.items.size() != 1) return entries;
        for (const auto& entry : content.items[0].items)  // ({{"k", "v"}, ...})
            if (entry.items.size() == 2 && entry.items[0].text && entry.items[1].text)
                entries[*entry.items[0].text] = *entry.items[1].text;
        return entries;
    }

    ValueType type(int depth) {
        checkDepth(depth);
        // Saved before the word is consumed, so a bad element type is reported on the line where
        // the type begins, even if the type spans several.
        const int line = current_.line;
        const auto word = identifier("a type");
        ValueType result;
        if (word == "state") {
            expect("<");
            result = type(depth + 1);
            expect(">");
            // Tested before the kind is replaced, so a state inside a state is refused as well.
            // `state<tensor<fp16, [4]>>` keeps the dtype and shape of its tensor and changes only
            // the kind.
            if (result.kind != ValueType::Kind::tensor) failAt(line, "a tensor type inside state<>", "another type");
            result.kind = ValueType::Kind::state;
            return result;
        }
        if (word == "string") {
            result.kind = ValueType::Kind::string;
            return result;
        }
        if (word == "dict" || word == "tuple" || word == "list") {
            // dict<K, V>, tuple<T, ...>, list<T, N or ?>: checked for form, content not kept.
            expect("<");
            // The inner types are really parsed, so an unknown element type inside a dict still
            // fails although nothing of the dict's type parameters is kept.
            while (!accept(">")) {
                if (accept("?")) {
                } else if (current_.kind == Token::Kind::number) {
                    advance();
                } else {
                    type(depth + 1);
                }
                if (!isSymbol(">")) expect(",");
            }
            result.kind = ValueType::Kind::compound;
            return result;
        }
        if (word == "tensor") {
            expect("<");
            const auto element = identifier("an element type");
            expect(",");
            expect("[");
            while (!accept("]")) {
                // "?" or a symbol name: a dimension fixed when the function runs.
                if (accept("?")) result.shape.push_back(kFlexibleDimension);
                else if (current_.kind == Token::Kind::identifier) {
                    advance();
                    result.shape.push_back(kFlexibleDimension);
                } else result.shape.push_back(dimension());
                if (!isSymbol("]")) expect(",");
            }
            expect(">");
            // The kind alone marks text, and dtype keeps its default. `tensor<string, []>` and
            // `string` therefore give equal types.
            if (element == "string") {
                result.kind = ValueType::Kind::string;
                return result;
            }
            result.dtype = elementType(element, line);
            return result;
        }
        // A bare element type such as `int32` is a scalar: the shape stays empty, just as for
        // `tensor<int32, []>`.
        result.dtype = elementType(word, line);
        return result;
    }

    DType elementType(const std::string& name, int line) const {
        // Asked first, so that a type known but refused gives code unsupported, while an unknown
        // word falls through to failAt() and gives code io.
        if (isRefusedElementType(name))
            throw MLModelError(MLModelError::Code::unsupported, "model.mil line " + std::to_string(line) +
                                                                    ": the element type " + name +
                                                                    " is not supported by this interpreter.");
        // Weight offsets are uint64; as values they are held like int64 (checked where used).
        if (name == "uint64") return DType::int64;
        auto found = dtypeNamed(name);
        if (!found) failAt(line, "an element type", "'" + name + "'");
        return *found;
    }

    std::int64_t dimension() {
        if (current_.kind != Token::Kind::number) failHere("a dimension");
        std::int64_t value = 0;
        const auto& text = current_.text;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole token must be a plain integer: for `2.5` from_chars stops at the point, so the
        // end check refuses it. Refusing negatives also keeps a written -1 from passing for
        // kFlexibleDimension. The largest size allowed is 2^40, or 1099511627776.
        if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 0 || value > (1LL << 40))
            failHere("a dimension");
        advance();
        return value;
    }

    // `[name = value, ...]` after a function's signature or an operation.
    std::map<std::string, Literal> attributes() {
        std::map<std::string, Literal> result;
        if (!accept("[")) return result;
        while (!accept("]")) {
            auto name = identifier("an attribute name");
            expect("=");
            // A name given twice keeps the later value, as with an operation's arguments. Of a
            // compound value only the type's kind remains in the map.
            result[name] = literal(0);
            if (!isSymbol("]")) expect(",");
        }
        return result;
    }

    // `[FlexibleShapeInformation = tuple<...>(...)]` after a function's signature; other
    // attributes are read for form.
    FlexibleShapes functionAttributes() {
        FlexibleShapes shapes;
        if (!accept("[")) return shapes;
        while (!accept("]")) {
            const auto name = identifier("an attribute name");
            expect("=");
            CompoundNode content;
            // The entries of a compound value land in `content`, and the returned Literal adds no
            // more than the type, so it is dropped.
            literal(0, &content);
            if (name == "FlexibleShapeInformation") readFlexibleShapes(content, shapes);
            if (!isSymbol("]")) expect(",");
        }
        return shapes;
    }

    // The sections ("DefaultShapes", {...}) wherever the tuples nest them. A section of another
    // form than these is passed over (metadata.json declares the same shapes).
    static void readFlexibleShapes(const CompoundNode& node, FlexibleShapes& into) {
        // A section is a pair whose first item is a text. In `((("DefaultShapes", ...),
        // ("RangeDims", ...)))` the outer nodes start with a list, even when they hold exactly two
        // sections, so the search goes on into them. The recursion needs no depth check of its own
        // because compoundContent() has already bounded the tree.
        if (node.items.size() == 2 && node.items[0].text) {
            const std::string& section = *node.items[0].text;
            const CompoundNode& table = node.items[1];
            if (section == "DefaultShapes") {
                // Collected in a local first, so that an entry refused halfway leaves `into`
                // without half a table. The other two sections do the same.
                FlexibleShapes read;
                if (eachEntry(table, [&](const std::string& input, const CompoundNode& shape) {
                        return sizes(shape, false, read.defaults[input]);
                    }))
                    into.defaults = std::move(read.defaults);
                return;
            }
            if (section == "RangeDims") {
                FlexibleShapes read;
                if (eachEntry(table, [&](const std::string& input, const CompoundNode& ranges) {
                        for (const auto& range : ranges.items) {
                            Shape bounds;
                            // sizes() lets -1 through in either position, so the lower bound is
                            // checked again here. [1, 32] allows 1 to 32, [1, -1] has no upper
                            // limit, and [4, 2] is refused.
                            if (!sizes(range, true, bounds) || bounds.size() != 2 || bounds[0] < 0 ||
                                (bounds[1] != -1 && bounds[1] < bounds[0]))
                                return false;
                            read.ranges[input].emplace_back(bounds[0], bounds[1]);
                        }
                        // An input with an empty list of ranges refuses the whole section.
                        return !ranges.items.empty();
                    }))
                    into.ranges = std::move(read.ranges);
                return;
            }
            if (section == "EnumeratedShapes") {
                FlexibleShapes read;
                if (eachEntry(table, [&](const std::string&, const CompoundNode& shapes) {
                        // The outer name labels a set of shapes and is not used; the inner names
                        // are inputs. Each set appends one shape to each input it lists, so equal
                        // positions in two inputs' lists belong to the same set as long as the
                        // sets list the same inputs.
                        return eachEntry(shapes, [&](const std::string& input, const CompoundNode& shape) {
                            return sizes(shape, false, read.enumerated[input].emplace_back());
                        });
                    }))
                    into.enumerated = std::move(read.enumerated);
                return;
            }
        }
        for (const auto& item : node.items) readFlexibleShapes(item, into);
    }

    // Calls `read(name, value)` for each entry of {{"name", value}, ...}; false when an entry has
    // another form or `read` refuses it.
    template <typename Read>
    static bool eachEntry(const CompoundNode& table, Read read) {
        // Stops at the first refused entry, but what `read` stored before that stays, which is why
        // the callers fill a local. An empty table counts as read.
        for (const auto& entry : table.items)
            if (entry.items.size() != 2 || !entry.items[0].text || !read(*entry.items[0].text, entry.items[1]))
                return false;
        return true;
    }

    // [1, 80, 3000]: whole sizes (and -1 where an upper bound may be open) into `into`.
    static bool sizes(const CompoundNode& list, bool openBound, Shape& into) {
        if (list.text || list.number) return false;
        for (const auto& item : list.items) {
            // -2 stands for an item that is not a number and lies below both lower limits, so
            // texts and nested lists are refused. NaN differs from its own floor and infinity
            // exceeds the upper limit, so the cast below only sees whole values that fit.
            const double value = item.number.value_or(-2);
            if (value != std::floor(value) || value < (openBound ? -1 : 0) || value > double(1LL << 40)) return false;
            into.push_back(static_cast<std::int64_t>(value));
        }
        return true;
    }

    Function function() {
        Function result;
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
            if (input.type.kind == ValueType::Kind::compound) failHere("a tensor or state input");
            input.name = identifier("an input name");
            result.inputs.push_back(std::move(input));
            if (!isSymbol(")")) expect(",");
        }
        result.flexibleShapes = functionAttributes();
        expect("{");
        while (!accept("}")) result.operations.push_back(operation());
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
        // An operation that returns nothing (write_state) starts with its name.
        if (startsType(current_)) {
            // Each output states its own type, as in `tensor<fp32, [2]> a, tensor<fp32, [2]> b =
            // split(...)`. No closing mark ends this list, so a comma here must be followed by
            // another output.
            do {
                NamedType output;
                output.type = type(0);
                if (output.type.kind == ValueType::Kind::compound) failHere("a tensor or string output");
                output.name = identifier("a value name");
                result.outputs.push_back(std::move(output));
            } while (accept(","));
            expect("=");
        }
        result.type = identifier("an operation");
        expect("(");
        while (!accept(")")) {
            auto name = identifier("an argument name");
            expect("=");
            result.arguments[name] = argument();
            if (!isSymbol(")")) expect(",");
        }
        result.attributes = attributes();
        expect(";");
        return result;
    }

    Argument argument() {
        Argument result;
        // A literal begins with its type, so '(' can only open a tuple. `(b)` gives one item with
        // isTuple set, which tells it from a plain `b`. Tuples do not nest: argumentItem() refuses
        // a second '('.
        if (accept("(")) {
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

    ArgumentItem argumentItem() {
        ArgumentItem item;
        // Either the literal or the name is filled, never both: `int32(2)` sets the literal and
        // `x` the name.
        if (startsType(current_)) item.literal = literal(0);
        else item.name = identifier("a value name or a literal");
        return item;
    }

    // TYPE(CONTENT): `tensor<int32, [2]>([1, 2])`, `int32(1)`, `string("x")`, a BLOBFILE, or a
    // compound value, whose content goes to `compound` when asked for.
    Literal literal(int depth, CompoundNode* compound = nullptr) {
        checkDepth(depth);
        Literal result;
        result.type = type(depth + 1);
        expect("(");
        if (result.type.kind == ValueType::Kind::compound) {
            // Content nobody asked for is still parsed, into a node that is thrown away, so that
            // its form is checked and current_ ends up past it.
            CompoundNode ignored;
            CompoundNode& into = compound ? *compound : ignored;
            while (!accept(")")) {
                into.items.push_back(compoundContent(depth + 1));
                if (!isSymbol(")")) expect(",");
            }
            return result;
        }
        // Caught before literalContent(), which would pass the word to number(), where only true,
        // false, inf and nan are known. Empty parentheses are allowed and leave numbers and texts
        // empty.
        if (current_.kind == Token::Kind::identifier && current_.text == "BLOBFILE") {
            if (result.type.kind != ValueType::Kind::tensor) failHere("a tensor type for a BLOBFILE");
            advance();
            result.blob = blobReference(depth + 1);
        } else if (!isSymbol(")")) {
            literalContent(result, depth + 1);
        }
        expect(")");
        return result;
    }

    CompoundNode compoundContent(int depth) {
        checkDepth(depth);
        CompoundNode node;
        // The closing mark must match the opening one, so `[1, 2)` fails. Which of the three
        // brackets was used is not kept in the node.
        const char* close = isSymbol("[") ? "]" : isSymbol("(") ? ")" : isSymbol("{") ? "}" : nullptr;
        if (close) {
            advance();
            while (!accept(close)) {
                node.items.push_back(compoundContent(depth + 1));
                if (!isSymbol(close)) expect(",");
            }
        } else if (current_.kind == Token::Kind::string) {
            node.text = current_.text;
            advance();
        } else if (startsType(current_)) {
            // A typed element inside a compound value (program(1.0) writes them in build info).
            CompoundNode inner;
            const Literal element = literal(depth + 1, &inner);
            // Typed elements are reduced to what the bare spelling would give: `tensor<string,
            // []>("x")` becomes the leaf "x", `int32(3)` the number 3, and `tensor<int32, [2]>([1,
            // 3])` the list [1, 3]. The code that reads build information and shapes then needs no
            // knowledge of the dialect. A compound element hands over its whole subtree.
            if (element.texts.size() == 1) {
                node.text = element.texts[0];
            } else if (element.type.kind == ValueType::Kind::tensor && element.type.shape.empty() &&
                       element.numbers.size() == 1) {
                node.number = element.numbers[0];
            } else if (element.type.kind == ValueType::Kind::tensor) {
                for (double value : element.numbers) node.items.push_back({std::nullopt, value, {}});
            } else {
                node = std::move(inner);
            }
        } else {
            node.number = number();
        }
        return node;
    }

    BlobReference blobReference(int depth) {
        BlobReference blob;
        // Flags are needed because offset 0 is also the default of BlobReference and could not be
        // told from an absent one. The two keys may come in either order.
        bool havePath = false, haveOffset = false;
        expect("(");
        while (!accept(")")) {
            const auto key = identifier("'path' or 'offset'");
            expect("=");
            const int line = current_.line;
            if (key == "offset") {
                blob.offset = offset(depth);
                haveOffset = true;
            } else if (key == "path") {
                const Literal value = literal(depth + 1);
                if (value.texts.size() != 1) failAt(line, "a BLOBFILE path text", "another value");
                blob.path = value.texts[0];
                havePath = true;
            } else {
                failAt(line, "'path' or 'offset'", "'" + key + "'");
            }
            if (!isSymbol(")")) expect(",");
        }
        if (!havePath || !haveOffset) failHere("a BLOBFILE with both a path and an offset");
        return blob;
    }

    // `uint64(64)` or `tensor<uint64, []>(64)`: read exactly, as the whole-number token it is.
    std::uint64_t offset(int depth) {
        // The type is read only to get past it. Going through literal() would store the offset as
        // a double, which is exact for every whole number only up to 2^53: 18446744073709551615
        // would round up to 2^64. from_chars also refuses a '-' for an unsigned value.
        type(depth + 1);
        expect("(");
        std::uint64_t value = 0;
        const auto& text = current_.text;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (current_.kind != Token::Kind::number || result.ec != std::errc() || result.ptr != text.data() + text.size())
            failHere("a BLOBFILE offset");
        advance();
        expect(")");
        return value;
    }

    void literalContent(Literal& into, int depth) {
        checkDepth(depth);
        // Nesting is flattened: `[[1.5, 2], [3, 4]]` appends 1.5, 2, 3, 4, which is row-major
        // order. The brackets leave no trace, so the shape comes from the type alone.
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
            const auto& word = current_.text;
            double value = 0;
            // Booleans become 1 and 0, since elements are held as doubles whatever their type.
            if (word == "true") value = 1;
            else if (word == "false") value = 0;
            else if (word == "inf") value = INFINITY;
            else if (word == "nan") value = NAN;
            else failHere("a number");
            advance();
            return value;
        }
        // The lexer splits `-inf` into a symbol and a word, which are joined here. Nothing else
        // may follow a lone '-', so `-nan` and `- 1` fail.
        if (current_.kind == Token::Kind::symbol && current_.text == "-") {
            advance();
            if (current_.kind == Token::Kind::identifier && current_.text == "inf") {
                advance();
                return -INFINITY;
            }
            failHere("a number");
        }
        if (current_.kind != Token::Kind::number) failHere("a number");
        const auto value = numberFromText(current_.text);
        if (!value) failHere("a number");
        advance();
        return *value;
    }

    Lexer lexer_;
    Token current_;
};

}  // namespace

// Names and texts in the Program are copies, so the text has to live only as long as this call.
Program parseProgram(std::string_view text) { return Parser(text).program(); }

}  // namespace coreml::mlprogram
