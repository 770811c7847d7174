/*
 * Cuts a view of program text into tokens, one per call of next(), and turns number tokens into
 * doubles. next() skips space and comments, then picks a token's kind from its first character,
 * with one more of lookahead for signs, points and arrows. Position and line count only move
 * forward, so the caller keeps the token it is looking at. Number tokens stay text, which lets the
 * parser choose between an exact integer and numberFromText().
 */
#include "Platform/CoreML/MLProgram/Parsing/ProgramLexer.hpp"

#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/Foundation/AsciiText.hpp"

#include <charconv>

namespace coreml::mlprogram {
namespace {

using foundation::isAsciiAlpha;
using foundation::isAsciiAlphanumeric;
using foundation::isAsciiDigit;
using foundation::isAsciiSpace;

// Names may hold '/' after their first character, so a comment is recognised only where a token
// could start, not inside a name.
bool isNameCharacter(char c) {
    return isAsciiAlphanumeric(c) || c == '_' || c == '.' || c == '@' || c == '/';
}

}  // namespace

void failAt(int line, const std::string& expected, const std::string& found) {
    throw MLModelError(MLModelError::Code::io,
                       "model.mil line " + std::to_string(line) + ": expected " + expected + ", found " + found + ".");
}

Token Lexer::next() {
    skipSpaceAndComments();
    Token token;
    token.line = line_;
    if (position_ >= text_.size()) return token;
    const char c = text_[position_];
    if (isAsciiAlpha(c) || c == '_') {
        token.kind = Token::Kind::identifier;
        while (position_ < text_.size() && isNameCharacter(text_[position_])) token.text += text_[position_++];
    } else if (startsNumber()) {
        token.kind = Token::Kind::number;
        token.text += text_[position_++];
        while (position_ < text_.size()) {
            const char d = text_[position_];
            const char previous = token.text.back();
            const bool hex = token.text.find_first_of("xX") != std::string::npos;
            // A sign belongs to the number only right after its exponent letter. In hexadecimal
            // that letter is p, since e is a digit there: `0x1p-7` and `2.0e-1` are single tokens,
            // while `1-2` ends at the 1.
            const bool sign = (d == '-' || d == '+') &&
                              (hex ? (previous == 'p' || previous == 'P') : (previous == 'e' || previous == 'E'));
            if (isAsciiAlphanumeric(d) || d == '.' || sign) token.text += text_[position_++];
            else break;
        }
    } else if (c == '"') {
        token.kind = Token::Kind::string;
        ++position_;
        while (true) {
            if (position_ >= text_.size()) failAt(token.line, "a closing quote", "the end of the text");
            char d = text_[position_++];
            if (d == '"') break;
            if (d == '\n') ++line_;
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
        // One character per symbol: the `>>` that ends nested types comes as two tokens, each
        // closing one type.
        token.kind = Token::Kind::symbol;
        token.text = std::string(1, c);
        ++position_;
    }
    return token;
}

bool Lexer::startsNumber() const {
    const char c = text_[position_];
    if (isAsciiDigit(c)) return true;
    if (c != '-' && c != '+' && c != '.') return false;
    // `-1` and `-.5` are numbers, but the '-' of `-inf` comes out as a symbol, which the parser
    // joins to the word.
    return position_ + 1 < text_.size() && (isAsciiDigit(text_[position_ + 1]) || text_[position_ + 1] == '.');
}

void Lexer::skipSpaceAndComments() {
    while (position_ < text_.size()) {
        const char c = text_[position_];
        if (c == '\n') ++line_;
        if (isAsciiSpace(c)) {
            ++position_;
            continue;
        }
        if (c == '/' && position_ + 1 < text_.size() && text_[position_ + 1] == '/') {
            while (position_ < text_.size() && text_[position_] != '\n') ++position_;
            continue;
        }
        break;
    }
}

std::optional<double> numberFromText(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    auto format = std::chars_format::general;
    // from_chars wants hexadecimal digits without their prefix. A bare `0x` is read as decimal,
    // stops at the x and fails the check for a full read.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        format = std::chars_format::hex;
        text.remove_prefix(2);
    }
    // from_chars accepts a '-' itself, so without this check `--1` would read as 1.
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, format);
    // Out of range ("1e999") is an error, not infinity: the compiler writes inf by name.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace coreml::mlprogram
