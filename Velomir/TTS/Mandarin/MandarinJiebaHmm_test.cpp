/*
 * Tests the segmenter and its table format against shared fixture tables, hand-made records and
 * flat scores. The fixture shows the cuts of known text and the round trip through bytes. Damaged
 * copies of the encoded fixture each break one table and must be refused with the exact message.
 * Flat zero scores leave the outcome to the tie rules alone.
 */
#include "Velomir/TTS/Mandarin/MandarinJiebaHmm.hpp"

#include "Velomir/TTS/Mandarin/testdata/MandarinFixture.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>

namespace velomir {
namespace {

using Words = std::vector<std::string>;
using Scores = MandarinJiebaHmmTables::Scores;

std::string record(std::uint32_t scalar, float value = -1) {
    std::string out;
    testing::appendLittleEndian(out, scalar, 4);
    // Each state's value is one lower than the last, so the default gives -1, -2, -3, -4 and a
    // mixed-up state order would show. −∞ and NaN stay as they are in all four places.
    for (int s = 0; s < 4; ++s) testing::appendLittleEndian(out, std::bit_cast<std::uint32_t>(value - float(s)), 4);
    return out;
}

TEST(MandarinJiebaHmmTest, TheFixtureTablesCutAtTheirWords) {
    testhub::TemporaryFolder folder;
    testing::writeMandarinAssets(folder.path());
    const MandarinJiebaHmm hmm(MandarinJiebaHmmTables::load(folder.path()));
    EXPECT_EQ(hmm.cut("世界中国"), (Words{"世界", "中国"}));
    EXPECT_EQ(hmm.cut("你好世界"), (Words{"你", "好", "世界"}));
    EXPECT_EQ(hmm.cut(""), Words{});
    // A lone character is returned without consulting the tables, so it need not be in them.
    EXPECT_EQ(hmm.cut("龘"), Words{"龘"});
    // Characters the table lacks still get a path; the words give back the text.
    const auto unknown = hmm.cut("龘靐齉");
    std::string joined;
    for (const auto& word : unknown) joined += word;
    // Only the joined text is checked, since where unknown characters are split depends on ties.
    EXPECT_EQ(joined, "龘靐齉");
}

TEST(MandarinJiebaHmmTest, EncodedTablesParseBackInScalarOrder) {
    const auto tables = testing::fixtureHmmTables();
    const auto encoded = tables.encoded();
    EXPECT_EQ(encoded.start.size(), 16u);
    EXPECT_EQ(encoded.trans.size(), 64u);
    // An ASSERT, because the loop below steps through whole 20-byte records and must not run on
    // another size.
    ASSERT_EQ(encoded.emit.size(), 6u * 20u);
    std::uint32_t previous = 0;
    for (std::size_t offset = 0; offset < encoded.emit.size(); offset += 20) {
        std::uint32_t scalar = 0;
        std::memcpy(&scalar, encoded.emit.data() + offset, 4);
        // Strictly less proves both the ascending order and that no scalar appears twice.
        EXPECT_LT(previous, scalar);
        previous = scalar;
    }
    // Equal up to single precision: every value as the float the file holds.
    const auto narrowed = [](Scores scores) {
        for (auto& value : scores) value = double(float(value));
        return scores;
    };
    std::array<Scores, 4> trans{};
    for (std::size_t row = 0; row < 4; ++row) trans[row] = narrowed(tables.trans()[row]);
    std::unordered_map<char32_t, Scores> emit;
    for (const auto& [scalar, scores] : tables.emit()) emit.emplace(scalar, narrowed(scores));
    EXPECT_EQ(MandarinJiebaHmmTables::parse(encoded.start, encoded.trans, encoded.emit),
              MandarinJiebaHmmTables(narrowed(tables.start()), trans, emit));
    // A later record of the same scalar wins.
    const auto twice = MandarinJiebaHmmTables::parse(encoded.start, encoded.trans, record(0x4E00, -1) + record(0x4E00, -5));
    EXPECT_EQ(twice.emit().at(U'一')[0], -5.0);
    // Zero bytes are a multiple of 20, so an empty emission table is valid and simply holds no
    // records.
    EXPECT_TRUE(MandarinJiebaHmmTables::parse(encoded.start, encoded.trans, "").emit().empty());
    // −∞ is a log probability: a state the table never enters.
    const auto never = MandarinJiebaHmmTables::parse(encoded.start, encoded.trans,
                                                     record(0x4E00, -std::numeric_limits<float>::infinity()));
    EXPECT_EQ(never.emit().at(U'一')[3], -std::numeric_limits<double>::infinity());
}

TEST(MandarinJiebaHmmTest, DamagedTablesAreRefusedByName) {
    const auto encoded = testing::fixtureHmmTables().encoded();
    // Each case damages one table and leaves the other two intact, so the message must name the
    // right one. Four FF bytes are a NaN, and 00 00 80 7F is +∞ in little-endian order. That case
    // keeps 60 bytes and adds 4, so the size check passes and the value check is reached. Byte 24
    // is the first value of the second record, after 20 bytes of record and 4 of scalar.
    const struct {
        std::string start, trans, emit;
        const char* description;
    } cases[] = {
        {encoded.start.substr(0, 15), encoded.trans, encoded.emit, "Jieba HMM table start has size 15 bytes, expected 16"},
        {encoded.start + "x", encoded.trans, encoded.emit, "Jieba HMM table start has size 17 bytes, expected 16"},
        {encoded.start, encoded.trans + "x", encoded.emit, "Jieba HMM table trans has size 65 bytes, expected 64"},
        {encoded.start, encoded.trans, encoded.emit.substr(0, 21), "Jieba HMM table emit (size not a multiple of 20) is truncated"},
        {encoded.start, encoded.trans, record(0xD800), "Jieba HMM table emit codepoint U+d800 is truncated"},
        {encoded.start, encoded.trans, record(0xDFFF), "Jieba HMM table emit codepoint U+dfff is truncated"},
        {encoded.start, encoded.trans, record(0x110000), "Jieba HMM table emit codepoint U+110000 is truncated"},
        {std::string(16, '\xFF'), encoded.trans, encoded.emit,
         "Jieba HMM table start value at byte 0 (not a log probability) is truncated"},
        {encoded.start, encoded.trans.substr(0, 60) + std::string("\0\0\x80\x7F", 4), encoded.emit,
         "Jieba HMM table trans value at byte 60 (not a log probability) is truncated"},
        {encoded.start, encoded.trans, record(0x4E00) + record(0x4E01, std::numeric_limits<float>::quiet_NaN()),
         "Jieba HMM table emit value at byte 24 (not a log probability) is truncated"},
    };
    for (const auto& c : cases) {
        try {
            // The constructor parses at once, so building a temporary is enough to raise the
            // error.
            MandarinJiebaHmm(c.start, c.trans, c.emit);
            ADD_FAILURE() << c.description << ": no error";
        } catch (const MandarinJiebaHmmTables::LoadError& error) {
            EXPECT_STREQ(error.what(), c.description);
        }
    }
}

TEST(MandarinJiebaHmmTest, TiesKeepTheEarlierStates) {
    // Everything equal: the last row ties between end and single, and end wins, so two characters
    // make one word.
    const Scores zeros{0, 0, 0, 0};
    // With no emission entries both characters score the floor. Begin and single tie at -3.14e38
    // in the first row, end and single at -6.28e38 in the second. End wins and leads back to
    // begin, which makes one word.
    const MandarinJiebaHmm flat(MandarinJiebaHmmTables(zeros, {zeros, zeros, zeros, zeros}, {}));
    EXPECT_EQ(flat.cut("一二"), Words{"一二"});
    // Middle is listed before begin, so on a tie a long word goes on instead of starting later.
    EXPECT_EQ(MandarinJiebaHmm::previousStates(JiebaHmmState::middle)[0], JiebaHmmState::middle);
    // 3 is the last valid raw value and 4 the first one refused.
    EXPECT_EQ(jiebaHmmStateFromRawValue(4), std::nullopt);
    EXPECT_EQ(jiebaHmmStateFromRawValue(3), JiebaHmmState::single);
}

}  // namespace
}  // namespace velomir
