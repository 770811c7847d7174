/*
 * Pins down how English text becomes words, giving inputs and their exact readings. Most cases run
 * the whole road with a grammar step that changes nothing, so the Roman labels and the fallback
 * passes alone account for the result. Others put in a grammar step that records what it is asked,
 * which shows the order of the stages and the size of the pieces. The mail cases go through the
 * real library, and the abbreviation and Roman-numeral stages are also called on their own. The
 * last tests check the library wrapper's language codes and its handling of odd bytes.
 */
#include "Velomir/TTS/FrontEnd/EnglishTextNormalizer.hpp"
#include "Velomir/TTS/FrontEnd/EnglishAbbreviations.hpp"
#include "Velomir/TTS/FrontEnd/NemoTextNormalizer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace velomir {
namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

// Grammars that give every text back, so the front end's own stages do all the work.
std::string noGrammarReading(const std::string& text) { return text; }

// The grammar step returns its input, so the fallback passes run on every case. Line endings and
// abbreviations are still handled first, so a case can change there too.
void expectNormalized(const Cases& cases) {
    for (const auto& [text, expected] : cases) EXPECT_EQ(normalizeEnglishText(text, noGrammarReading), expected) << text;
}

// Exactly one valid numeral in the text puts the strict rule in force: lower case, and "i" or at
// least two letters not all "x". So "(v)", "(xx)" and "(IV)" stay. "(xxxix)" is 3 tens plus IX,
// 39, and the hyphen of its reading becomes a blank. In the last case a letter touches each
// bracket, so nothing counts as a label.
TEST(EnglishTextNormalizer, ALoneRomanLabelIsExpandedOnlyWhenItCannotBeAWord) {
    expectNormalized({
        {"(ii)", "(two)"},
        {"see (iv) below", "see (four) below"},
        {"(i)", "(one)"},
        {"(v)", "(v)"},
        {"(x)", "(x)"},
        {"(xx)", "(xx)"},
        {"(IV)", "(IV)"},
        {"(xxxix)", "(thirty nine)"},
        {"a(ii) (ii)b", "a(ii) (ii)b"},
    });
}

// With two or more valid numerals the strict rule is lifted, and bracket and list labels are
// counted together. In the last case "vv", "iiii" and "xxxx" have no value, so the count is one
// and "(ii)" is read only because it passes the strict rule.
TEST(EnglishTextNormalizer, SeveralRomanLabelsAreAllExpanded) {
    expectNormalized({
        {"(IV) and (v)", "(four) and (five)"},
        {"(x) or (X)", "(ten) or (ten)"},
        {"ii) first\n  iv) second", "two) first\n  four) second"},
        {"a; iv. b and (ii)", "a; four. b and (two)"},
        {"(vv) (iiii) (xxxx) (ii)", "(vv) (iiii) (xxxx) (two)"},
    });
    EXPECT_EQ(expandingRomanNumeralLabels("a; iv. b"), "a; four. b") << "a lone list label";
    // The list pattern wants white space after the point, so a numeral that closes the text is
    // never taken for a label.
    EXPECT_EQ(expandingRomanNumeralLabels("end; iv."), "end; iv.") << "no blank after the point";
    EXPECT_EQ(expandingRomanNumeralLabels("ii) first"), "two) first");
}

// "p.m." is matched with its point, so the full stop of the first case is put back after the
// passes. What a pass refuses must not be picked up by a later one: the number patterns reject
// digits next to a colon, so "12:30" stays whole, and "1.2.3" is neither a decimal nor three
// numbers. "1995s" does not end in 0 and "00s" is zero, so neither is a decade.
TEST(EnglishTextNormalizer, ClockTimesDecadesAndDecimals) {
    expectNormalized({
        {"Meet at 7:45 p.m.", "Meet at seven forty five PM."},
        {"7:45PM", "seven forty five PM"},
        {"7:45 pm sharp", "seven forty five PM sharp"},
        {"at 10:05 am", "at ten oh five AM"},
        {"12:30", "12:30"},
        {"13:00 pm", "13:00 pm"},
        {"the 90s and '90s", "the nineties and nineties"},
        {"1990s", "nineteen nineties"},
        {"1995s 00s", "1995s 00s"},
        {"pi is 3.14", "pi is three point one four"},
        {"1.2.3", "1.2.3"},
    });
}

// The order of the passes shows here: "0999" must be taken as digits before the plain-number pass
// could read it as a cardinal. Years run from 1000 to 2099 inclusive, so 2100 falls through to the
// cardinal. A suffix must fit its number, 12 taking "th", or the text stays. The two huge numbers
// stay because a reading that still holds digits is dropped.
TEST(EnglishTextNormalizer, OrdinalsDigitsYearsAndNumbers) {
    expectNormalized({
        {"21st 22nd 23rd", "twenty first twenty second twenty third"},
        {"11th 12th 13th", "eleventh twelfth thirteenth"},
        {"1th 2st 11st 12nd", "1th 2st 11st 12nd"},
        {"0999", "zero nine nine nine"},
        {"2099", "twenty ninety nine"},
        {"1000", "ten hundred"},
        {"2100", "two thousand one hundred"},
        {"in 999 ways", "in nine hundred ninety nine ways"},
        {"v2 x9y", "v2 x9y"},
        {"1000000000000000000 99999999999999999999", "1000000000000000000 99999999999999999999"},
    });
}

// A line ending in a word before a line that starts a sentence ends as a sentence; a wrapped line,
// a line with its own mark and the text's last line stay as written.
TEST(EnglishTextNormalizer, LinesOfMailEndAsSentencesWhereTheNextLineStartsOne) {
    // The point goes right after the word, ahead of trailing blanks and the carriage return, and a
    // blank line adds no second one. The next line is judged as written: "3" counts as a start
    // because numbers become words only later.
    expectNormalized({
        {"Hi Anna\nThe meeting moved.", "Hi Anna.\nThe meeting moved."},
        {"Thanks  \r\n\r\nBen", "Thanks.  \r\n\r\nBen"},
        {"Agenda\n3 items", "Agenda.\nthree items"},
        {"we met at the\nstation today", "we met at the\nstation today"},
        {"Hi Anna,\nThe meeting moved.", "Hi Anna,\nThe meeting moved."},
        {"Agenda:\nBudget", "Agenda:\nBudget"},
        {"See you soon\n", "See you soon\n"},
    });
}

TEST(EnglishTextNormalizer, TheGrammarsReadingIsFinalWhenItChangesTheText) {
    std::vector<std::string> asked;
    const auto grammars = [&](const std::string& text) {
        asked.push_back(text);
        return text == "(two) at 7:45 pm" ? std::string("(two) at 7:45 in the evening") : text;
    };
    // The clock time stays in digits because the grammars changed something else in the text, and
    // any change skips the fallback passes.
    EXPECT_EQ(normalizeEnglishText("(ii) at 7:45 pm", grammars), "(two) at 7:45 in the evening");
    EXPECT_EQ(normalizeEnglishText("(ii) at 5", grammars), "(two) at five");
    EXPECT_EQ(asked, (std::vector<std::string>{"(two) at 7:45 pm", "(two) at 5"})) << "after the Roman numerals";
}

// A text past the bound goes the whole road sentence by sentence: the grammars see one sentence at
// a time, and a sentence they give back still gets the front end's own passes.
TEST(EnglishTextNormalizer, ALongTextGoesTheWholeRoadSentenceBySentence) {
    std::size_t longestAsked = 0;
    const auto grammars = [&](const std::string& text) {
        longestAsked = std::max(longestAsked, text.size());
        return text == "I read (two) twice." ? std::string("I read two twice.") : text;
    };
    std::string text, expected;
    // Each pair of sentences adds 40 bytes, so the loop stops at 6160, past three times the bound
    // of 2048. One sentence is changed by the grammars, the other is left to the clock-time pass.
    for (int i = 0; text.size() <= 3 * maximumWholeEnglishTextBytes; ++i) {
        text += i % 2 ? "It ended at 7:45 pm.\n" : "I read (ii) twice. ";
        expected += i % 2 ? "It ended at seven forty five PM.\n" : "I read two twice. ";
    }
    // One byte over the bound with no place to cut, so it must come back untouched. The length
    // check below also proves the grammars never saw it.
    const std::string word(maximumWholeEnglishTextBytes + 1, 'x');
    EXPECT_EQ(normalizeEnglishText(text + word, grammars), expected + word);
    EXPECT_LE(longestAsked, std::string("It ended at 7:45 pm.").size());
}

// Mail and calendar text through the whole road, the library's grammars included: titles and
// street designators by their neighbours, clock times with their letters in capitals (spelled by
// the phonemizer), money.
TEST(EnglishTextNormalizer, MailAndCalendarTextReadsAsAReaderWould) {
    // A range needs a number or time before the dash and a digit, perhaps after a currency sign,
    // behind it. "Wait – 10" lacks the first and "6 p.m. – we" the second, so both keep their
    // dash.
    for (const auto& [text, expected] : Cases{
             {"Meet Dr. Patel at 10:30 a.m. on Elm St. tomorrow.", "Meet Doctor Patel at ten thirty AM on Elm Street tomorrow."},
             {"St. Mary's is on Park Dr., near 5th Ave.", "Saint Mary's is on Park Drive, near fifth Avenue."},
             {"Ms. Ortiz and Mrs. Chen saw Mr. Brown at 4 p.m.", "Miz Ortiz and Misses Chen saw Mister Brown at four PM."},
             {"Thanks Dr. Lee, see you Fri.", "Thanks Doctor Lee, see you Friday."},
             {"I live on Oak Ave. Tom lives on Pine Rd.", "I live on Oak Avenue. Tom lives on Pine Road."},
             {"Prof Kim moved to Maple Blvd in May.", "Professor Kim moved to Maple Boulevard in May."},
             {"The fee is $45.50 for the room.", "The fee is forty five dollars fifty cents for the room."},
             {"It lands at 6:05 p.m., so dinner is late.", "It lands at six oh five PM, so dinner is late."},
             // A dash between numbers is a range; between words it stays for the pause.
             {"Open 10–12 on Monday.", "Open ten to twelve on Monday."},
             {"Tickets are $5 – $10, 2019‒2020 prices.", "Tickets are five dollars to ten dollars, twenty nineteen to twenty twenty prices."},
             {"Hours: 9:30 a.m.–11 a.m. and 2 PM – 4 PM.", "Hours: nine thirty AM to eleven AM and two PM to four PM."},
             {"Wait – 10 people came. At 6 p.m. – we left.", "Wait – ten people came. At six PM – we left."},
         })
        EXPECT_EQ(normalizeEnglishText(text), expected) << text;
    // Neither neighbour decides: as written.
    for (const char* alone : {"the dr. said", "see St. below", "Dr", "on st. and ave.", "Stout Ave.x"})
        EXPECT_EQ(expandingAbbreviationsByContext(alone), alone) << alone;
}

// Days, a building's and a text's numbered parts, a company's form, a compass point in an
// address, "w/" and a forwarded mail's subject, each by the neighbours English reads it by.
TEST(EnglishTextNormalizer, CalendarAddressAndMailAbbreviationsReadByTheirNeighbours) {
    // Only the abbreviation stage runs here, so numbers stay in digits. "Sat. Bring" keeps its
    // point as the sentence's end, while "Wed. at" loses it.
    for (const auto& [text, expected] : Cases{
             {"The review is Wed. at noon.", "The review is Wednesday at noon."},
             {"Can we move it to Thurs.?", "Can we move it to Thursday?"},
             {"See you Sat. Bring the slides.", "See you Saturday. Bring the slides."},
             {"Tue 9 June or Mon, Feb 2", "Tuesday 9 June or Monday, Feb 2"},
             {"Sun., Mar. 8 works", "Sunday, Mar. 8 works"},
             {"Deliver to Apt 4C, not Ste. 12.", "Deliver to apartment 4C, not suite 12."},
             {"Rm. B is in Bldg #2 on Fl. 3.", "Room B is in building #2 on floor 3."},
             {"read pp. 10-12 and ch. 4 of Vol. 2", "read pages 10-12 and chapter 4 of volume 2"},
             {"Ticket No. 58 is open.", "Ticket number 58 is open."},
             {"Pay Acme Inc. by Friday, then Lee & Sons, Ltd.", "Pay Acme Incorporated by Friday, then Lee & Sons, Limited."},
             {"Mail 1200 NW Oak St. or 42 E. 5th Ave.", "Mail 1200 Northwest Oak Street or 42 East 5th Avenue."},
             {"It is 9 N St. now", "It is 9 N Street now"},  // the letter names the street
             {"Tea w/ milk, w/o sugar, w/Sam", "Tea with milk, without sugar, with Sam"},
             {"Fwd: Lunch\nFW: Notes", "Forward: Lunch\nForward: Notes"},
         })
        EXPECT_EQ(expandingAbbreviationsByContext(text), expected) << text;
    // The same letters where they are a word, a name's initial or a letter.
    for (const char* alone :
         {"We watched the Sun.", "Sun and rain", "Wed in June", "No. I said no.", "P. 4 is his initial",
          "John S. Smith", "Go N. Then left", "1200 E Street", "the W. Smith office", "Co. and Inc.", "the apt pupil", "and/or a/w/b", "Fwd the file"})
        EXPECT_EQ(expandingAbbreviationsByContext(alone), alone) << alone;
}

TEST(NemoTextNormalizer, LanguagesAreTheLibrarysExactCodes) {
    for (const auto& [code, language] : std::vector<std::pair<const char*, NemoTextNormalizer::Language>>{
             {"en", NemoTextNormalizer::Language::english}, {"zh", NemoTextNormalizer::Language::mandarin},
             {"ja", NemoTextNormalizer::Language::japanese}, {"fr", NemoTextNormalizer::Language::french},
             {"es", NemoTextNormalizer::Language::spanish}, {"de", NemoTextNormalizer::Language::german},
             {"hi", NemoTextNormalizer::Language::hindi}})
        EXPECT_EQ(fromRawValue<NemoTextNormalizer::Language>(code), language) << code;
    // The match is on the whole code and its case, so a region tag is refused, not cut down to its
    // language.
    for (const char* code : {"EN", "en-US", "en_US", "", "xx"})
        EXPECT_EQ(fromRawValue<NemoTextNormalizer::Language>(code), std::nullopt) << code;
}

TEST(NemoTextNormalizer, TextTheLibraryCannotTakeComesBackWhole) {
    // The byte E9 opens a three-byte UTF-8 sequence, but a space follows, so the text is invalid.
    // The "5" stays a digit too: nothing is read in part.
    const std::string invalid = "caf\xe9 5";
    EXPECT_EQ(NemoTextNormalizer::normalize(invalid, NemoTextNormalizer::Language::english), invalid);
}

TEST(NemoTextNormalizer, ReadsANulAsTheRecognizersDoAsASpace) {
    // The length is given because a plain C string would end at the NUL: six characters, the NUL,
    // then "$5" make 9.
    const std::string withNul("I paid\0$5", 9);
    EXPECT_EQ(NemoTextNormalizer::normalize(withNul, NemoTextNormalizer::Language::english), "I paid five dollars");
    EXPECT_EQ(normalizeEnglishText(withNul), normalizeEnglishText("I paid $5"));
}

}  // namespace
}  // namespace velomir
