#pragma once
// Text for a wrapping label that may hold a long unbroken run (a file name, a path, an address):
// wrapping breaks only between words, so such a run wider than the label would be cut. A
// zero-width space goes after each mark such runs are read in pieces at ("/", "_", "-", ".",
// "?", "&", "=", ":", "\", "@") and after every 20 characters of a run without one; the text
// reads the same.
#include <QString>

namespace quendra {

QString breakableText(const QString& text);
// The text as written, without the break chances breakableText added.
QString withoutBreakChances(const QString& text);

}  // namespace quendra
