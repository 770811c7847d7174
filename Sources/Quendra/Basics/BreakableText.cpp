#include "Sources/Quendra/Basics/BreakableText.hpp"

namespace quendra {
namespace {

constexpr QChar kBreakChance(0x200B);  // zero-width space
constexpr int kLongestPiece = 20;

bool piecesBreakAfter(QChar c) { return QStringView(u"/_-.?&=:\\@").contains(c); }

}  // namespace

QString breakableText(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    int piece = 0;  // characters since the last place a line may break
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        out += c;
        if (c.isSpace()) {
            piece = 0;
            continue;
        }
        if (c.isHighSurrogate()) continue;  // never between the halves of one character
        ++piece;
        const bool more = i + 1 < text.size() && !text[i + 1].isSpace() && !text[i + 1].isMark();
        if (more && (piecesBreakAfter(c) || piece >= kLongestPiece)) {
            out += kBreakChance;
            piece = 0;
        }
    }
    return out;
}

QString withoutBreakChances(const QString& text) { return QString(text).remove(kBreakChance); }

}  // namespace quendra
