#pragma once
// A long text cut into pieces for work whose cost grows faster than its text (a transducer
// composition, a pass that looks at the whole text): at sentence ends, and a sentence longer
// than the bound at its last space before the bound. The white space between two pieces stays
// apart, so the pieces and their leading white space, in order, are the text byte for byte.
// Cuts fall on ASCII white space, or right after a mark that Chinese and Japanese write without
// a space (a sentence's end, or a comma in a sentence too long), never inside a UTF-8 sequence.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace unicode {

struct TextPiece {
    std::string_view leading;  // the white space before the piece
    std::string_view text;     // no white space at either end, except for a text not cut at all
    // One word alone longer than the bound: no space to cut it at.
    bool overlong = false;
};

// A text of at most `maximumBytes` bytes is one piece, itself; a longer one is cut after each
// sentence (a run of white space after ".", "!", "?", "।" or "॥", closing brackets and quotes
// between them, or a run that holds a line break; or right after "。", "！" or "？" and the
// closing marks that follow them), and a sentence still longer than `maximumBytes` at spaces or
// after "，", "、" or "；", so that every piece holds at most that many bytes unless it is overlong. White space
// at the very end is the leading white space of a last, empty piece. A bound below 1 counts as 1.
std::vector<TextPiece> sentencePieces(std::string_view text, std::size_t maximumBytes);

// `transform` of the whole text when it is within the bound, else of each of its pieces, put
// back together with the white space between them as written; an overlong piece is kept as
// written. `transform` is never handed more than the bound (white space included).
std::string transformingPieces(std::string_view text, std::size_t maximumBytes,
                               const std::function<std::string(std::string_view)>& transform);

}  // namespace unicode
