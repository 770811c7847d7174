#pragma once
// The grammar source's tokens: names, quoted strings (escapes resolved), byte classes, numbers
// and one-character symbols, each with its line and whether white space or a comment stands
// before it; "#" comments and white space are dropped. Part of the grammar compiler
// (GrammarCompiler.hpp).
#include <bitset>
#include <string>
#include <vector>

namespace tngrammar {

enum class TokenKind { identifier, string, byteClass, number, symbol, end };

struct Token {
    TokenKind kind = TokenKind::end;
    std::string text;          // identifier, string bytes, symbol, number text
    std::bitset<256> bytes;    // byteClass
    int line = 0;
    bool spaced = false;       // white space or a comment stands before it
};

// The tokens of `source`, ending in one of kind `end`; GrammarSourceError naming `fileName` and
// the line for a malformed string, class or character.
std::vector<Token> tokenize(std::string source, std::string fileName);

}  // namespace tngrammar
