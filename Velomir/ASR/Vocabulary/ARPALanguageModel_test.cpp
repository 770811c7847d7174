/*
 * Checks loading and scoring on sample files and on files built in place for chunk borders, length
 * bounds and hostile content. Log messages are captured and compared in full, since a warning is
 * the only sign that a load skipped lines or ended early. Files that may not be read at all must
 * raise ARPAError with an exact message.
 */
#include "Velomir/ASR/Vocabulary/ARPALanguageModel.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/ASR/Vocabulary/testdata/TestdataFiles.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace velomir {
namespace {
namespace fs = std::filesystem;

fs::path arpa(const char* name) { return testing::vocabularyTestdata(std::string("arpa/") + name); }

TEST(ARPALanguageModelTest, EntriesAreNaturalLogsOfTabSeparatedFields) {
    testing::LogCapture log("ARPALanguageModel");
    const auto model = ARPALanguageModel::load(arpa("model.arpa"));
    using Entry = ARPALanguageModel::Entry;
    // The expected values are products of the same floats that the loader multiplies, so exact
    // comparison works; the next check gives them as plain numbers.
    EXPECT_EQ(model.unigrams.at("foo"), (Entry{-1.0f * 2.3025851f, -0.5f * 2.3025851f}));
    EXPECT_EQ(model.unigrams.at("foo"), (Entry{-2.3025851f, -1.1512926f}));
    EXPECT_EQ(model.unigrams.at("bar").backoff, 0.0f);
    EXPECT_EQ(model.unigrams.at("baz").backoff, 0.0f);  // a back-off that does not parse
    EXPECT_EQ(model.unigrams.size(), 3u);                // "-1.5" alone is too short; "after" follows \end\ .
    EXPECT_EQ(model.bigrams.at("foo").at("bar").logProb, -0.2f * 2.3025851f);
    // A space in place of a tab: the two words are one field, the back-off the second word.
    EXPECT_EQ(model.bigrams.at("foo bar").at("-0.1").logProb, -0.4f * 2.3025851f);
    EXPECT_EQ(model.bigrams.size(), 2u);  // the trigram section is ignored
    // Short lines, unreadable back-offs and ignored sections are all silent; only a bad
    // probability or an overlong field would have been logged as malformed.
    EXPECT_TRUE(log.messages().empty());

    EXPECT_EQ(model.score("zzz"), -23.026f);
    // Backs off from "foo": -1.1512926 plus -23.026 for the unknown word.
    EXPECT_EQ(model.score("zzz", "foo"), -24.177292f);
    // The pair is in the model, so the back-off of "foo" must not be added.
    EXPECT_EQ(model.score("bar", "foo"), model.bigrams.at("foo").at("bar").logProb);
    EXPECT_EQ(model.score("foo", "bar"), model.unigrams.at("foo").logProb);  // bar's back-off is 0
}

TEST(ARPALanguageModelTest, MalformedLinesAreLoggedAndTheLastLineNeedsNoFeed) {
    testing::LogCapture log("ARPALanguageModel");
    const auto model = ARPALanguageModel::load(arpa("headerless.arpa"));
    EXPECT_EQ(model.unigrams.size(), 1u);
    EXPECT_EQ(model.unigrams.at("last").logProb, -2.3025851f);  // no line feed after it
    // The first field is no number, so the line is reported, with its tab kept.
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Skipping malformed ARPA line: nonsense\tword"});
}

TEST(ARPALanguageModelTest, ALineThatIsNotUTF8EndsTheModelWithAWarning) {
    testing::LogCapture log("ARPALanguageModel");
    const auto model = ARPALanguageModel::load(arpa("latin1.arpa"));
    EXPECT_EQ(model.unigrams.size(), 1u);
    EXPECT_TRUE(model.unigrams.count("good"));
    // The line that stops the load is counted too, so the warning gives its own number and not
    // that of the last good line.
    EXPECT_EQ(log.messages(), std::vector<std::string>{"ARPA line 3 of " + arpa("latin1.arpa").string() +
                                                       " is not UTF-8; the model ends before it"});
}

TEST(ARPALanguageModelTest, LinesAcrossChunksAndLinesPastTheBound) {
    testhub::TemporaryFolder folder;
    testing::LogCapture log("ARPALanguageModel");
    // Short lines until one straddles the first chunk's end, then a line far past the bound.
    std::string text = "\\1-grams:\r\n";
    // The text grows at least 100 bytes past the first 64 KiB, so the reader has to join a line
    // from two chunks.
    for (int i = 0; text.size() < ARPALineReader::chunkSize + 100; ++i) text += "-1.0\tw" + std::to_string(i) + "\n";
    // The long line spans five chunks and more, so it is dropped over several reads. The line
    // after it shows that reading resumes at the right byte and that the section still applies.
    text += "-1.0\t" + std::string(5 * ARPALineReader::chunkSize, 'x') + "\r\n-2.0\tshort\r\n";
    foundation::writeFileAtomically(folder.path() / "long.arpa", text);
    const auto model = ARPALanguageModel::load(folder.path() / "long.arpa");
    EXPECT_EQ(model.unigrams.at("short").logProb, -2.0f * 2.3025851f);
    // Each short line holds exactly one "w" and nothing else in the text has any, so counting that
    // letter counts those lines; the extra one is "short".
    EXPECT_EQ(model.unigrams.size(), 1u + std::count(text.begin(), text.end(), 'w'));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Skipped 1 ARPA line of " + (folder.path() / "long.arpa").string() +
                                                       " longer than 4096 bytes"});
}

TEST(ARPALanguageModelTest, HostileFilesAreRefusedOrReadWithinBounds) {
    testhub::TemporaryFolder folder;
    const auto fifo = folder.path() / "pipe.arpa";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto huge = folder.path() / "huge.arpa";
    { std::ofstream(huge) << "\\1-grams:\n"; }
    // One byte more than the bound, the smallest size that must be refused.
    fs::resize_file(huge, ARPALineReader::maximumFileBytes + 1);  // sparse: no disk, no memory
    struct Refused {
        fs::path file;
        std::string message;
    };
    // The missing file gets no reason in brackets, while the others can be opened or examined and
    // are then refused for their kind or size.
    const Refused refused[] = {
        {"/no/such.arpa", "Cannot open ARPA file: /no/such.arpa"},
        {fifo, "Cannot open ARPA file: " + fifo.string() + " (not a regular file)"},
        {"/dev/zero", "Cannot open ARPA file: /dev/zero (not a regular file)"},
        {folder.path(), "Cannot open ARPA file: " + folder.path().string() + " (not a regular file)"},
        {huge, "Cannot open ARPA file: " + huge.string() + " (larger than 256 MiB)"},
    };
    for (const auto& row : refused) {
        try {
            ARPALanguageModel::load(row.file);
            ADD_FAILURE() << "read " << row.file;
        } catch (const ARPAError& error) {
            EXPECT_EQ(error.what(), row.message);
        }
    }

    // Values that are no log-probability, words past the bound and a flood of malformed lines.
    testing::LogCapture log("ARPALanguageModel");
    // Five lines fail: two values that are not finite, one beyond float's range, one beyond 1000
    // in magnitude and one word of 513 bytes, a single byte too long. "back" and "plus" are kept.
    std::string text = "\\1-grams:\nnan\tnotanumber\ninf\tinfinite\n-1e39\ttoosmall\n-1001\tabsurd\n"
                       "-1.0\t" + std::string(513, 'w') + "\n-1.0\tback\tnan\n+99\tplus\n";
    // These lines carry an escape character, which a terminal would act on if it reached the log
    // unchanged.
    for (int i = 0; i < 1000; ++i) text += "bad\x1b[2J line\n";
    foundation::writeFileAtomically(folder.path() / "hostile.arpa", text);
    const auto model = ARPALanguageModel::load(folder.path() / "hostile.arpa");
    EXPECT_EQ(model.unigrams.size(), 2u);
    EXPECT_EQ(model.unigrams.at("back").backoff, 0.0f);  // a back-off that is no number counts as 0
    EXPECT_EQ(model.unigrams.at("plus").logProb, 99.0f * 2.3025851f);
    const auto messages = log.messages();
    // Ten lines logged singly and one summary. The 5 bad entries and 1000 flood lines make 1005,
    // which leaves 995 for the summary.
    ASSERT_EQ(messages.size(), 11u);
    EXPECT_EQ(messages[0], "Skipping malformed ARPA line: nan\tnotanumber");
    // The excerpt stops at 120 bytes: "-1.0" and the tab take 5, so 115 letters of the word fit
    // before the ellipsis.
    EXPECT_EQ(messages[4], "Skipping malformed ARPA line: -1.0\t" + std::string(115, 'w') + "\u2026");
    EXPECT_EQ(messages[5], "Skipping malformed ARPA line: bad\uFFFD[2J line");
    EXPECT_EQ(messages[10], "Skipped 995 more malformed ARPA lines of " + (folder.path() / "hostile.arpa").string());
}

}  // namespace
}  // namespace velomir
