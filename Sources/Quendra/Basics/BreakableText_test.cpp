/*
 * Feeds breakableText a table of inputs, with a bar standing for each break chance in the expected
 * output, and checks that withoutBreakChances gives every input back unchanged.
 */
#include "Sources/Quendra/Basics/BreakableText.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(BreakableText, LongRunsGetBreakChancesAndReadTheSame) {
    const struct {
        const char16_t* text;
        const char16_t* shown;  // "|" marks a break chance
    } cases[] = {
        {u"No speech was found in talk.wav.", u"No speech was found in talk.|wav."},
        {u"https://updates.example:8443/v1/version", u"https:|/|/|updates.|example:|8443/|v1/|version"},
        {u"take_two-final", u"take_|two-|final"},
        {u"abcdefghijklmnopqrstuvwxyz", u"abcdefghijklmnopqrst|uvwxyz"},
        {u"a run ends at a blank: / and - alone", u"a run ends at a blank: / and - alone"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString broken = breakableText(text);
        EXPECT_EQ(QString(broken).replace(QChar(0x200B), '|'), QString::fromUtf16(c.shown)) << text.toStdString();
        EXPECT_EQ(withoutBreakChances(broken), text);
    }
    // A character outside the first plane counts once and is never split.
    const QString face = QString::fromUtf16(u"\U0001F600");
    // Each face is two UTF-16 units but adds one to the count, so the twentieth fills the piece of
    // 20 and the break chance lands just before the x. Counting units would break after the tenth
    // face.
    const QString faces = face.repeated(20) + "x";
    EXPECT_EQ(breakableText(faces), face.repeated(20) + QChar(0x200B) + "x");
}

}  // namespace
}  // namespace quendra
