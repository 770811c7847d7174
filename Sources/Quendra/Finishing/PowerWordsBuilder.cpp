/*
 * Assembles formatted lines from alternating pieces of dictated text and resolved actions. Text
 * and marks gather in a current line, which a line break moves to the finished ones and finish
 * closes at the end. Actions also leave flags behind that decide the spacing and case of the text
 * that follows, so calls must come in the order of the dictation. One builder serves one text,
 * because finish moves the result out.
 */
#include "Sources/Quendra/Finishing/PowerWordsBuilder.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/PowerWordsText.hpp"

namespace quendra::PowerWords {
namespace {

const std::string kCommaPlaceholder = "\uE000";
const std::string kEllipsisPlaceholder = "\uE001";

// Empty pieces are kept, so runs of blanks survive the rejoining. A piece that starts with
// something other than a letter, such as "(hello", stays as it is.
std::string titleCased(std::string_view text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t blank = std::min(text.find(' ', start), text.size());
        std::string piece(text.substr(start, blank - start));
        auto points = unicode::codePoints(piece);
        pieces.push_back(!points.empty() && unicode::isLetter(points.front()) ? unicode::uppercasingFirstCharacter(piece)
                                                                              : piece);
        start = blank + 1;
    }
    return unicode::joined(pieces, " ");
}

// The leading run of letters, numbers and apostrophes in capitals ("nasa now" gives "NASA now").
std::string upperFirstWord(std::string_view text) {
    // Works on code points so that a letter of several bytes is not cut apart. If the text starts
    // with another character, end stays 0 and nothing is capitalised.
    auto points = unicode::codePoints(text);
    size_t end = 0;
    while (end < points.size() && (unicode::isLetter(points[end]) || unicode::isDigit(points[end]) ||
                                   points[end] == U'\''))
        ++end;
    return unicode::uppercased(unicode::utf8(std::u32string_view(points).substr(0, end))) +
           unicode::utf8(std::u32string_view(points).substr(end));
}

}  // namespace

void Builder::spaceUnlessGlued() {
    if (!glue_ && !out_.empty() && !unicode::isWhitespace(lastCodePoint(out_))) out_ += ' ';
}

void Builder::word(std::string_view piece) {
    // Returning before the flags are read keeps them waiting for the next piece that has text.
    if (piece.empty()) return;
    std::string text(piece);
    if (titleCase_) text = titleCased(text);
    if (upperNext_) {
        text = upperFirstWord(text);
        upperNext_ = false;
    }
    // A capital due after a sentence mark wins over lowering, and both flags are cleared so that
    // neither reaches a later piece.
    if (capNext_) {
        text = capitalizeFirst(text);
        capNext_ = lowerNext_ = false;
    } else if (lowerNext_) {
        text = lowercaseFirst(text, names_);
        lowerNext_ = false;
    }
    spaceUnlessGlued();
    out_ += text;
    glue_ = false;
}

void Builder::apply(const Action& action, bool nextIsNumber, bool sentencePunctuationAfter) {
    using K = Action::Kind;
    // Lowering holds only for text directly after the action that asked for it. capNext_ is not
    // reset here, so "yes", a full stop, an opening quote and "hello" give yes. "Hello".
    lowerNext_ = false;
    switch (action.kind) {
        case K::left:
            trimTrailing();
            mark(action.mark);
            glue_ = false;
            lowerNext_ = sentencePunctuationAfter && (action.mark == "," || action.mark == ":" || action.mark == ";");
            break;
        case K::end:
            trimTrailing();
            mark(action.mark);
            glue_ = false;
            capNext_ = true;
            break;
        // Spaced before and glued after: "see", "#" and "news" give "see #news", while a join mark
        // closes up on both sides.
        case K::right:
            spaceUnlessGlued();
            mark(action.mark);
            glue_ = true;
            break;
        case K::join:
            trimTrailing();
            mark(action.mark);
            glue_ = true;
            break;
        case K::lineBreak:
            trimTrailing();
            done_.lines.push_back({std::move(out_), std::move(marks_)});
            done_.breaks.push_back(action.mark);
            // A moved-from string has no guaranteed content, so the new line is cleared
            // explicitly.
            out_.clear();
            marks_.clear();
            glue_ = true;
            break;
        case K::pair: break;
        case K::capsOn: titleCase_ = true; break;
        case K::capsOff: titleCase_ = false; break;
        case K::allCaps: upperNext_ = true; break;
        case K::enDash:
            trimTrailing();
            // Between digits the dash closes up, so "10" and "20" give "10–20"; otherwise it is
            // spaced, as in "well – maybe", with no blank before it at the start of a line.
            if (nextIsNumber && unicode::isDigit(lastCodePoint(out_))) {
                glue_ = true;
            } else {
                if (!out_.empty()) out_ += ' ';
                glue_ = false;
            }
            mark("\u2013");
            lowerNext_ = sentencePunctuationAfter;
            break;
    }
}

void Builder::trimTrailing() {
    while (!out_.empty() && (out_.back() == ' ' || out_.back() == '\t')) out_.pop_back();
}

// The line gets the placeholder, but marks_ records the plain "," or "...", the form that the
// joined text will hold.
void Builder::mark(const std::string& text) {
    out_ += text == "," ? kCommaPlaceholder : text == "..." ? kEllipsisPlaceholder : text;
    marks_.push_back(text);
}

Formatted Builder::finish() {
    trimTrailing();
    // The last line is added even when empty, which keeps lines one longer than breaks.
    done_.lines.push_back({std::move(out_), std::move(marks_)});
    for (auto& line : done_.lines) {
        auto& t = line.protectedText;
        size_t first = t.find_first_not_of(" \t");
        t = first == std::string::npos ? std::string() : t.substr(first, t.find_last_not_of(" \t") - first + 1);
    }
    return std::move(done_);
}

}  // namespace quendra::PowerWords
