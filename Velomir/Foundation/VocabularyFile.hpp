#pragma once
// The vocabulary files recognizers and synthesizers read, in the forms their models ship them:
// JSON maps between token ids and pieces ("vocab.json") and arrays of ids, one token per line with the line's
// number as its id ("vocab.txt"), and "<token><tab><id>" lines ("tokens.txt"). The readers
// report what they refuse with a VocabularyFileError (or pass the file's read error through);
// the engine that reads the file wraps that in its own error, with its own text.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velomir {

class VocabularyFileError : public std::runtime_error {
public:
    enum class Reason {
        notUTF8,        // "<file> is not UTF-8 text"
        notJSON,        // the JSON parser's own message
        wrongShape,     // the top level is not a form the reader was asked for
        badEntry,       // a member whose value is not what the form holds (a piece, an id); entry() is its key
        malformedLine,  // a line without its separator or a whole id; entry() is the line
        tooLarge,       // more pieces than a reader holds, or a text longer than any piece
    };
    VocabularyFileError(Reason reason, std::string entry, const std::string& description)
        : std::runtime_error(description), reason_(reason), entry_(std::move(entry)) {}
    Reason reason() const noexcept { return reason_; }
    const std::string& entry() const noexcept { return entry_; }

private:
    Reason reason_;
    std::string entry_;
};

// The file's text, read whole and bounded (foundation::readFileText(file, maximumBytes)): its
// errors pass through unchanged (missing, not a regular file, foundation::FileTooLargeError
// past the bound). With `requireUTF8`, bytes that are not UTF-8 are Reason::notUTF8.
std::string readVocabularyText(const std::filesystem::path& file, std::uintmax_t maximumBytes,
                               bool requireUTF8 = false);

// ---- JSON pieces by id: an object from keys to pieces, or an array of pieces.
using PiecesById = std::unordered_map<std::int64_t, std::string>;
enum class PieceForms { object, arrayOrObject };

// The most pieces piecesById holds, and the longest text (a piece or a key) it reads: more than
// any model's vocabulary, and few and short enough that a file at its bound takes at most a few
// bytes of memory a byte of file.
inline constexpr std::size_t maxPiecesById = std::size_t(1) << 20;
inline constexpr std::size_t maxPieceBytes = 4096;

struct KeyedPiece {
    std::string key;  // the member's key as written; an array piece's position in decimal
    std::string piece;
    bool operator==(const KeyedPiece&) const = default;
};

// Every member, in key order (an array's in its order). Throws notJSON, wrongShape (another
// top level than `forms` allows) and badEntry (a value that is not a string). Pieces are kept
// as written, less their control characters (C0 but the tab and the line feed, DEL, C1) and their
// bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), which no
// model's text may carry to a transcript, a terminal or the window it is typed in.
std::vector<KeyedPiece> keyedPieces(std::string_view json, PieceForms forms);
// The pieces of the members whose key is a decimal id (parseDecimalInteger: one optional sign,
// 64 bits), an array's by position; other keys are skipped; a key given twice keeps its last
// piece. Read straight from the text (no parsed document in between). Throws as keyedPieces,
// and tooLarge past `maximumPieces` pieces or for a text longer than maxPieceBytes.
PiecesById piecesById(std::string_view json, PieceForms forms, std::size_t maximumPieces = maxPiecesById);

// ---- JSON ids by piece: an object from tokens to integer ids.
enum class BadIds { skip, refuse };
// The members whose value is an integer within 32 bits, in key order. Another value is skipped
// or, with BadIds::refuse, Reason::badEntry naming its key. Throws notJSON, and wrongShape when
// the top level is no object.
std::vector<std::pair<std::string, std::int32_t>> idsByPiece(std::string_view json, BadIds badIds);

// ---- JSON ids by position: an array of integer ids, the one at position i for symbol i (a code
// point, say). Throws notJSON, wrongShape when the top level is no array, and badEntry naming
// the position of a value that is no integer.
std::vector<std::int64_t> idsByPosition(std::string_view json);

// ---- Lines.
// One token per line, its id the line's number from 0: lines split at line feeds, a carriage
// return ending a line dropped, an empty last line skipped; a token on a later line takes that
// line's id.
std::unordered_map<std::string, std::int32_t> lineNumberedTokens(std::string_view text);

struct TokenIdLine {
    std::string_view token;
    std::int32_t id;
    bool operator==(const TokenIdLine&) const = default;
};
// "<token><separator><id>" lines, in order: lines end at a line feed not preceded by a
// carriage return (such a pair stays in the line: a token of its own), empty lines are skipped,
// the token runs to the first separator and the id is a whole decimal of 0 to 2^31 - 1 with an
// optional "+". Throws Reason::malformedLine ("malformed line: <line>") for any other line.
// The views point into `text`.
std::vector<TokenIdLine> tokenIdLines(std::string_view text, char separator = '\t');

}  // namespace velomir
