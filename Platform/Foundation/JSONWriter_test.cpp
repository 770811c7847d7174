/*
 * Builds small documents call by call and compares the finished text byte for byte, so that a
 * change in layout, escaping or number form fails a test. The pretty and the compact layout each
 * get a document that mixes scalars with nested and empty containers. The other tests cover
 * refused calls, the conversion between dates and stored seconds, and number text under other
 * process locales, where parsed numbers are read back as well.
 */
#include "Platform/Foundation/JSONWriter.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Platform/Foundation/testdata/ProcessLocale.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace foundation {
namespace {

TEST(JSONWriterTest, WritesTheDataFileLayout) {
    JSONWriter w;
    w.beginObject();
    w.key("id").value(*UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    w.key("text").value("a/b \"q\" \\ \n\t\x01 é");
    w.key("when").dateValue(dateFromTimeIntervalSinceReferenceDate(0));
    w.key("numbers").beginArray();
    w.value(3);
    w.value(1.0);
    w.value(0.1);
    // The exponent is written with two digits, as -2.5e-07, which parses to the same double.
    w.value(-2.5e-7);
    w.endArray();
    w.key("empty").beginArray();
    w.endArray();
    w.key("none").beginObject();
    w.endObject();
    w.endObject();
    EXPECT_EQ(w.finish(),
              "{\n"
              "  \"id\" : \"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\n"
              "  \"text\" : \"a\\/b \\\"q\\\" \\\\ \\n\\t\\u0001 é\",\n"
              "  \"when\" : 0,\n"
              "  \"numbers\" : [\n"
              "    3,\n"
              "    1,\n"
              "    0.1,\n"
              "    -2.5e-07\n"
              "  ],\n"
              "  \"empty\" : [],\n"
              "  \"none\" : {}\n"
              "}");
}

TEST(JSONWriterTest, CompactLayoutHasNoBlanksOrLineBreaks) {
    JSONWriter w(JSONWriter::Layout::compact);
    w.beginObject();
    w.key("a b").value("x/y\n");
    w.key("list").beginArray();
    w.value(-100.0);
    w.beginObject();
    w.key("n").value(0.5);
    w.endObject();
    w.endArray();
    w.key("empty").beginArray();
    w.endArray();
    w.endObject();
    EXPECT_EQ(w.finish(), R"({"a b":"x\/y\n","list":[-100,{"n":0.5}],"empty":[]})");
}

TEST(JSONWriterTest, RefusesWhatCannotBeWritten) {
    JSONWriter notFinite;
    notFinite.beginArray();
    EXPECT_THROW(notFinite.value(1.0 / 0.0), JSONWriteError);
    JSONWriter open;
    open.beginObject();
    // finish() is const, so the object is still open for the next check on the same writer.
    EXPECT_THROW(open.finish(), JSONWriteError);
    EXPECT_THROW(open.value(true), JSONWriteError);  // a value without its key
    JSONWriter keyOutside;
    keyOutside.beginArray();
    EXPECT_THROW(keyOutside.key("x"), JSONWriteError);
}

TEST(JSONWriterTest, ReferenceDateConversionsRoundTrip) {
    Date date = dateFromTimeIntervalSinceReferenceDate(123456.5);
    // EXPECT_DOUBLE_EQ tolerates a few units in the last place, while the loop below asks for
    // exact equality.
    EXPECT_DOUBLE_EQ(timeIntervalSinceReferenceDate(date), 123456.5);
    // Stored numbers come back bit for bit, whatever their size.
    for (double seconds : {815835720.25, 815835720.2499998, -31.75, 1e-7, 4102444800.123456})
        EXPECT_EQ(timeIntervalSinceReferenceDate(dateFromTimeIntervalSinceReferenceDate(seconds)), seconds) << seconds;
    EXPECT_EQ(iso8601UTC(dateFromTimeIntervalSinceReferenceDate(0)), "2001-01-01T00:00:00Z");
}

// Under a German or Turkish process locale the data files keep the C locale's bytes: a point, no
// grouping, and numbers read back from such text as written.
class JSONNumbersUnderLocale : public ::testing::TestWithParam<const char*> {};

TEST_P(JSONNumbersUnderLocale, AreWrittenAndReadAsInTheCLocale) {
    QUENDRA_UNDER_LOCALE(locale, GetParam());
    JSONWriter w(JSONWriter::Layout::compact);
    w.beginObject();
    w.key("list").beginArray();
    w.value(0.1);
    w.value(-2.5e-7);
    w.value(1234567.25);
    // The cast selects the integer overload; the number is long enough for grouping marks to show
    // if a locale added them.
    w.value(int64_t(1234567));
    w.endArray();
    w.key("when").dateValue(dateFromTimeIntervalSinceReferenceDate(12.5));
    w.endObject();
    const std::string written = w.finish();
    EXPECT_EQ(written, R"({"list":[0.1,-2.5e-07,1234567.25,1234567],"when":12.5})");
    // Sixteen digits are enough to read back the same double as 1.0 / 3.0.
    EXPECT_EQ(jsonNumber(1.0 / 3.0), "0.3333333333333333");

    // Parsed inside the same test body, so reading is checked under the locale as writing was.
    const auto document = nlohmann::json::parse(R"({"gain":1234.5,"step":2.5e-3,"count":4096,"when":0.25})");
    EXPECT_EQ(jsonread::number(document, "gain"), 1234.5);
    EXPECT_EQ(jsonread::number(document, "step"), 0.0025);
    EXPECT_EQ(jsonread::integer(document, "count"), 4096);
    EXPECT_EQ(jsonread::date(document, "when"), dateFromTimeIntervalSinceReferenceDate(0.25));
}

INSTANTIATE_TEST_SUITE_P(NationalLocales, JSONNumbersUnderLocale, ::testing::ValuesIn(testing::kNationalLocales),
                         testing::localeTestName);

}  // namespace
}  // namespace foundation
