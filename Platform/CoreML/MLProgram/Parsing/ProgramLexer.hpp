#pragma once
// The tokens of an ML program's text ("model.mil"): names, numbers, quoted texts and symbols, with
// the line each starts on. Comments ("// ...") and white space are skipped.
#include <optional>
#include <string>
#include <string_view>

namespace coreml::mlprogram {

struct Token {
    enum class Kind { identifier, number, string, symbol, end };
    Kind kind = Kind::end;
    std::string text;
    int line = 1;
};

class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}
    // The next token; a `Kind::end` token once the text is used up. An unclosed quote fails.
    Token next();

private:
    bool startsNumber() const;
    void skipSpaceAndComments();

    std::string_view text_;
    std::size_t position_ = 0;
    int line_ = 1;
};

// Fails with MLModelError (code io): "model.mil line N: expected X, found Y."
[[noreturn]] void failAt(int line, const std::string& expected, const std::string& found);

// A number as the compiler writes it: decimal, or C's hexadecimal floating form ("0x1.8p+1",
// "-0x1p-2"). Read the same whatever the process's locale; nothing for any other text.
std::optional<double> numberFromText(std::string_view text);

}  // namespace coreml::mlprogram
