/*
 * Runs the vocabulary readers on small inputs and compares what each returns, or how it refuses,
 * with an expected value. In the tables a result passes through `printed`, which flattens it to
 * one line with `joined`, while `outcomeOf` turns a refusal into text too, so accepted and refused
 * inputs can stand side by side. The JSON and line tests work on texts in memory; only the last
 * one touches the disk, in a scratch folder, to check the size bound and the file errors.
 */
#include "Velomir/Foundation/VocabularyFile.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/testdata/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

namespace velomir {
namespace {

using Reason = VocabularyFileError::Reason;

// What a reader made of a text: its result printed, or the refusal's reason and entry.
template <typename Read>
std::string outcomeOf(Read read) {
    try {
        // Only VocabularyFileError is turned into text; another exception leaves this function and
        // fails the test instead of passing for a refusal.
        return read();
    } catch (const VocabularyFileError& error) {
        // Indexed by the reason's number, so the names must stay in the order of the Reason
        // enumerators.
        static constexpr const char* names[] = {"notUTF8", "notJSON", "wrongShape", "badEntry", "malformedLine", "tooLarge"};
        // Reasons without an entry, such as notJSON, print no trailing blank.
        const std::string entry = error.entry().empty() ? "" : " " + error.entry();
        return std::string("refused ") + names[int(error.reason())] + entry;
    }
}

// "a b c": a reader's result with blanks between its entries.
template <typename Entries, typename Print>
std::string joined(const Entries& entries, Print print) {
    std::string text;
    for (const auto& entry : entries) text += (text.empty() ? "" : " ") + print(entry);
    return text;
}

std::string printed(const PiecesById& pieces) {
    // An unordered map has no fixed order, so the pieces are sorted by numeric id to give a stable
    // text: -2 comes before 0.
    const std::map<std::int64_t, std::string> sorted(pieces.begin(), pieces.end());
    return joined(sorted, [](const auto& entry) { return std::to_string(entry.first) + "=" + entry.second; });
}
std::string printed(const std::vector<std::int64_t>& ids) {
    return joined(ids, [](std::int64_t id) { return std::to_string(id); });
}
std::string printed(const std::vector<TokenIdLine>& lines) {
    return joined(lines,
                  [](const TokenIdLine& line) { return std::string(line.token) + "=" + std::to_string(line.id); });
}

TEST(VocabularyFile, JsonPiecesByIdInBothFormsAndWhatIsRefused) {
    // Keys that are no 64-bit decimal (" 3", "1.5", the 20-digit one) are skipped, not refused,
    // while "+1" counts as id 1. A value that is no string is refused under its key or, in an
    // array, its position. The number 1e999999 is well formed but overflows a double, which the
    // JSON parser reports as an error, so notJSON comes before wrongShape.
    const struct {
        const char* json;
        PieceForms forms;
        const char* outcome;
    } rows[] = {
        {R"(["<unk>", "\u2581a", "b"])", PieceForms::arrayOrObject, "0=<unk> 1=\u2581a 2=b"},
        {R"({"0": "x", "+1": "y", "-2": "z", "x": "w", " 3": "v", "1.5": "t", "99999999999999999999": "u"})",
         PieceForms::object, "-2=z 0=x 1=y"},
        {"\xef\xbb\xbf{\"7\": \" kept as written \"}", PieceForms::object, "7= kept as written "},
        {"[]", PieceForms::arrayOrObject, ""},
        {"{}", PieceForms::object, ""},
        {R"(["a", "b"])", PieceForms::object, "refused wrongShape"},
        {"42", PieceForms::arrayOrObject, "refused wrongShape"},
        {"null", PieceForms::arrayOrObject, "refused wrongShape"},
        {R"({"1": "a", "2": 3})", PieceForms::object, "refused badEntry 2"},
        {R"(["a", null])", PieceForms::arrayOrObject, "refused badEntry 1"},
        {R"({"1": {"nested": "a"}})", PieceForms::object, "refused badEntry 1"},
        {"", PieceForms::object, "refused notJSON"},
        {"{\"1\": \"a\"", PieceForms::object, "refused notJSON"},
        {"{\"1\": \"a\"} trailing", PieceForms::object, "refused notJSON"},
        {"{\"1\": \"\xff\"}", PieceForms::object, "refused notJSON"},
        {"1e999999", PieceForms::object, "refused notJSON"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(outcomeOf([&] { return printed(piecesById(row.json, row.forms)); }), row.outcome) << row.json;

    // Past what a reader holds: one piece too many (a key given twice counts once), or a text too
    // long for any piece.
    const char* three = R"({"0": "a", "1": "b", "1": "c", "2": "d"})";
    // The second "1" replaces "b" without adding an entry, so the map ends at 3 pieces, which a
    // maximum of 3 allows and a maximum of 2 does not.
    EXPECT_EQ(outcomeOf([&] { return printed(piecesById(three, PieceForms::object, 3)); }), "0=a 1=c 2=d");
    EXPECT_EQ(outcomeOf([&] { return printed(piecesById(three, PieceForms::object, 2)); }), "refused tooLarge");
    // Exactly maxPieceBytes is still accepted, since the reader refuses only longer texts; the
    // next case adds one byte.
    const std::string longest(maxPieceBytes, 'x');
    EXPECT_EQ(outcomeOf([&] { return printed(piecesById("[\"" + longest + "\"]", PieceForms::arrayOrObject)); }),
              "0=" + longest);
    EXPECT_EQ(outcomeOf([&] { return printed(piecesById("{\"0\": \"" + longest + "x\"}", PieceForms::object)); }),
              "refused tooLarge");

    // Every member with its key as written; an array's keyed by position.
    EXPECT_EQ(keyedPieces(R"({"b": "2", "a": "1"})", PieceForms::object),
              (std::vector<KeyedPiece>{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(keyedPieces(R"(["x", "y"])", PieceForms::arrayOrObject),
              (std::vector<KeyedPiece>{{"0", "x"}, {"1", "y"}}));
}

TEST(VocabularyFile, JsonIdsByPieceOrByPosition) {
    using Ids = std::vector<std::pair<std::string, std::int32_t>>;
    // "c" is the largest 32-bit value; "d" and "e" lie one past either end of the range, and "i"
    // fits only an unsigned 64-bit integer.
    const char* json = R"({"a": 1, "b": -2, "c": 2147483647, "d": 2147483648, "e": -2147483649,
                           "f": 1.5, "g": "3", "h": null, "i": 18446744073709551615})";
    EXPECT_EQ(idsByPiece(json, BadIds::skip), (Ids{{"a", 1}, {"b", -2}, {"c", 2147483647}}));
    // Members are visited in key order, so "d" is the first value refused and the one named.
    EXPECT_EQ(outcomeOf([&] { return std::to_string(idsByPiece(json, BadIds::refuse).size()); }), "refused badEntry d");
    EXPECT_EQ(outcomeOf([] { return std::to_string(idsByPiece(R"(["a"])", BadIds::skip).size()); }),
              "refused wrongShape");
    EXPECT_EQ(outcomeOf([] { return std::to_string(idsByPiece("{", BadIds::skip).size()); }), "refused notJSON");

    // By position: every value an integer, of 64 bits.
    const struct {
        const char* json;
        const char* outcome;
    } rows[] = {
        {"[3, -1, 0, 9223372036854775807]", "3 -1 0 9223372036854775807"},
        {"[]", ""},
        {"[1, 2.5]", "refused badEntry 1"},
        {"[\"1\"]", "refused badEntry 0"},
        {"{\"0\": 1}", "refused wrongShape"},
        {"[1,", "refused notJSON"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(outcomeOf([&] { return printed(idsByPosition(row.json)); }), row.outcome) << row.json;
}

TEST(VocabularyFile, LinesNumberedOrWithTheirIds) {
    // A token per line: a CR ending a line dropped, an empty last line skipped, a later line wins.
    EXPECT_EQ(lineNumberedTokens("[PAD]\r\n[UNK]\n\n\xe4\xb8\x80\n[PAD]\n"),
              (std::unordered_map<std::string, std::int32_t>{
                  {"[PAD]", 4}, {"[UNK]", 1}, {"", 2}, {"\xe4\xb8\x80", 3}}));
    EXPECT_TRUE(lineNumberedTokens("").empty());
    EXPECT_EQ(lineNumberedTokens("a\n\n").size(), 2u);  // "a" and the empty token of line 1

    // The token ends at the first tab, so in "a b\t1\ta\t2" the id text is "1\ta\t2", which is no
    // whole number. Likewise a CR LF does not end a line, which leaves "1\r\nb\t2" as an id text.
    // An empty token before the tab is accepted.
    const struct {
        const char* text;
        const char* outcome;
    } rows[] = {
        {"_\t0\na\t+1\n\n\xc9\x99\t2147483647", "_=0 a=1 \xc9\x99=2147483647"},
        {"x\r\ny\t3\n", "x\r\ny=3"},  // a CR LF pair is a token's own character, not a line break
        {"a b\t1\ta\t2\n", "refused malformedLine a b\t1\ta\t2"},
        {"\t5", "=5"},
        {"a\t-1", "refused malformedLine a\t-1"},
        {"a\t2147483648", "refused malformedLine a\t2147483648"},
        {"a\t1 ", "refused malformedLine a\t1 "},
        {"a\t1\r\nb\t2", "refused malformedLine a\t1\r\nb\t2"},
        {"a 1", "refused malformedLine a 1"},
        {"a\t", "refused malformedLine a\t"},
        {"a\t++1", "refused malformedLine a\t++1"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(outcomeOf([&] { return printed(tokenIdLines(row.text)); }), row.outcome) << row.text;
}

TEST(VocabularyFile, TheFileIsReadBoundedAndItsErrorsPassThrough) {
    testing::ScratchFolder folder;
    const auto file = folder.path() / "vocab.txt";
    // Four bytes, one of them never valid in UTF-8: a bound of 16 admits the file, a bound of 3 is
    // one byte short.
    foundation::writeFileAtomically(file, std::string_view("a\n\xff\n"));
    EXPECT_EQ(readVocabularyText(file, 16), "a\n\xff\n");
    EXPECT_EQ(outcomeOf([&] { return readVocabularyText(file, 16, true); }), "refused notUTF8");
    EXPECT_THROW(readVocabularyText(file, 3), foundation::FileTooLargeError);
    EXPECT_THROW(readVocabularyText(folder.path() / "absent.txt", 16), foundation::Error);
    EXPECT_THROW(readVocabularyText(folder.path(), 16), foundation::Error);
    const auto fifo = folder.path() / "pipe.txt";
    // An assertion, because without the pipe the read below would fail on a missing file and the
    // test would pass for the wrong reason.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(readVocabularyText(fifo, 16), foundation::Error);  // refused without waiting for a writer
}

}  // namespace
}  // namespace velomir
