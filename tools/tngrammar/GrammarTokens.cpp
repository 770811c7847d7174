/*
 * Splits grammar source into tokens in one forward pass. tokens() skips blanks and comments,
 * chooses a kind from the next character, and leaves strings and classes to quoted() and
 * byteClass(), which both read through nextByte(). The methods share one position and one line
 * counter, so each must leave the position just after what it read.
 */
#include "tools/tngrammar/GrammarTokens.hpp"

#include "tools/tngrammar/GrammarCompiler.hpp"

#include <cctype>
#include <charconv>
#include <string_view>
#include <utility>

namespace tngrammar {
namespace {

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
            // In "f (x)" the position moves from 1 to 2 before "(", so that token is marked; in
            // "f(x)" it stays at 1. The parser uses this to tell a call from a group.
            token.spaced = at_ != before;
            if (at_ >= source_.size()) {
                // A new token's kind is already end, so it closes the list as it stands, with a
                // line for faults found at the end of the input.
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
                // Characters are gathered without checking their order, so "1-2" is one token and
                // the parser rejects it on conversion. Exponents are not read: "1e5" splits into
                // the number 1 and the name e5.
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
            // Stops on the line break and not after it, so the next turn of the loop counts the
            // line.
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
        // Widened through unsigned char to 0..255, so that ranges compare in byte order and bytes
        // above 127 give valid bitset indexes.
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
            // For \x41 both digits are read, giving 65; for \x4g the conversion stops one
            // character short and is refused.
            if (error != std::errc() || end != first + 2) fail("\\x needs two hex digits");
            at_ += 2;
            if (value == 0) fail("byte 0 is the empty label, not a byte of text");
            return value;
        }
        // Other escaped characters stand for themselves, which is how a quote, a backslash, "]" or
        // a literal "-" is written.
        default: return static_cast<unsigned char>(e);
        }
    }

    std::string quoted() {
        ++at_;  // the opening quote
        std::string bytes;
        while (true) {
            // Looks at the raw source before any escape is read, so \" does not end the string:
            // there the character at this position is the backslash. At the end of the input
            // nextByte() reports the fault.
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
            // A "-" forms a range only between two bytes: "[a-c]" sets 97, 98 and 99, while in
            // "[a-]" and "[-a]" it is a plain byte.
            if (at_ + 1 < source_.size() && source_[at_] == '-' && source_[at_ + 1] != ']') {
                ++at_;
                last = nextByte();
                if (last < first) fail("a byte range runs backwards");
            }
            for (int b = first; b <= last; ++b) bytes.set(static_cast<std::size_t>(b));
        }
        if (negated) {
            bytes.flip();
            // The flip also turned on bit 0, which stands for the empty label and must stay off.
            // "[^]" therefore means the bytes 1 to 255.
            bytes.reset(0);
        }
        // Reached by "[]", and by a negated class that lists each byte from 1 to 255.
        if (bytes.none()) fail("an empty byte class");
        return bytes;
    }

    std::string source_;
    std::string fileName_;
    std::size_t at_ = 0;
    int line_ = 1;
};

}  // namespace

std::vector<Token> tokenize(std::string source, std::string fileName) {
    return Lexer(std::move(source), std::move(fileName)).tokens();
}

}  // namespace tngrammar
