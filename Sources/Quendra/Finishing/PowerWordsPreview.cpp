// The live preview of spoken formatting: commands shown as the marks they put, or as labels.
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/PowerWordsText.hpp"

namespace quendra::PowerWords {
namespace {

using Kind = PreviewRun::Kind;

// Collects the runs of one preview. While glue is set, the next piece follows without a blank;
// piece and run do not change it, so the callers keep it up to date.
class Preview {
public:
    void text(std::string_view piece) {
        if (piece.empty()) return;
        // Neighbouring text joins into one run, so a blank added first and the word after it end
        // up together as " maybe".
        if (!runs_.empty() && runs_.back().kind == Kind::text) runs_.back().text += piece;
        else runs_.push_back({Kind::text, std::string(piece)});
    }
    void run(Kind kind, std::string piece) { runs_.push_back({kind, std::move(piece)}); }

    // The last character of the last run that is not empty, or 0.
    char32_t last() const {
        for (auto run = runs_.rbegin(); run != runs_.rend(); ++run)
            if (!run->text.empty()) return lastCodePoint(run->text);
        return 0;
    }
    void spaceBefore(std::string_view piece) {
        char32_t end = last();
        // Four bytes hold the longest UTF-8 sequence, so the first character is whole even if a
        // later one is cut.
        auto first = unicode::codePoints(piece.substr(0, std::min<size_t>(4, piece.size())));
        bool startsBlank = !first.empty() && unicode::isWhitespace(first.front());
        // A blank goes in only between two non-blank sides, and not at the very start.
        if (!glue && end != 0 && !unicode::isWhitespace(end) && !startsBlank) text(" ");
    }
    void piece(Kind kind, const std::string& shown) {
        spaceBefore(shown);
        if (kind == Kind::text) text(shown);
        else run(kind, shown);
    }

    bool glue = false;
    std::vector<PreviewRun> runs_;
};

std::string shownMark(const Action& resolved) {
    // A break needs a visible sign: "\n\n" shows as a pilcrow, any other as a return arrow.
    if (resolved.kind == Action::Kind::lineBreak) return resolved.mark == "\n\n" ? "\u00B6" : "\u21B5";
    return resolved.mark == "..." ? "\u2026" : resolved.mark;
}

void show(Preview& preview, const Action& resolved, std::string_view text, size_t after) {
    using K = Action::Kind;
    switch (resolved.kind) {
        case K::left:
        case K::end:
            preview.run(Kind::mark, shownMark(resolved));
            preview.glue = false;
            break;
        case K::join:
            preview.run(Kind::mark, resolved.mark);
            preview.glue = true;
            break;
        case K::right:
            preview.piece(Kind::mark, resolved.mark);
            preview.glue = true;
            break;
        case K::lineBreak:
            preview.piece(Kind::mark, shownMark(resolved));
            preview.glue = false;
            break;
        case K::enDash:
            // The segment before is already in the runs, so last() is its final character: "10
            // power dash 20" closes up, "wait power dash really" gets blanks on both sides.
            if (numberFollows(text, after) && unicode::isDigit(preview.last())) {
                preview.run(Kind::mark, "\u2013");
                preview.glue = true;
            } else {
                preview.piece(Kind::mark, "\u2013");
                preview.glue = false;
            }
            break;
        case K::allCaps:
        case K::capsOn:
        case K::capsOff:
            // The words keep their case in the preview; the pill alone tells of the caps.
            preview.piece(Kind::pill, resolved.kind == K::allCaps ? "all caps"
                                      : resolved.kind == K::capsOn ? "caps on" : "caps off");
            preview.glue = false;
            break;
        // resolveMark has already turned pairs into left or right.
        case K::pair: break;
    }
}

}  // namespace

std::vector<PreviewRun> previewRuns(std::string_view text, const Options& options) {
    auto ending = endAction(text);
    // The end phrase is cut off first, so the search for marks does not see its words.
    std::string_view considered = ending ? text.substr(0, ending->range.begin) : text;
    auto found = resolvePairs(matches(considered, options.barePhrases), considered);
    if (found.empty() && !ending) return {{Kind::text, std::string(text)}};
    Preview preview;
    OpenCounts open;
    size_t cursor = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        Action resolved = resolveMark(found[i].action, open, options.smartQuotes);
        std::string_view segment = segmentBefore(considered, cursor, found[i].range.begin, i == 0, resolved);
        // An empty segment leaves glue as it is, so two opening marks in a row stay together.
        if (!segment.empty()) {
            preview.piece(Kind::text, std::string(segment));
            preview.glue = false;
        }
        show(preview, resolved, considered, found[i].range.end);
        cursor = found[i].range.end;
    }
    // With no command found, the text before the end phrase keeps its own leading punctuation.
    std::string_view tail = found.empty() ? considered : droppingLeadingSoft(considered.substr(cursor));
    if (!tail.empty()) {
        preview.piece(Kind::text, std::string(tail));
        preview.glue = false;
    }
    if (ending) {
        // Text that already ends in a blank gets no second one before the pill.
        if (!preview.glue && preview.last() != 0 && !unicode::isWhitespace(preview.last())) preview.text(" ");
        preview.run(Kind::pill, ending->action == EndAction::undoThat ? "undo that" : "delete that");
    }
    return preview.runs_;
}

}  // namespace quendra::PowerWords
