#include "Velomir/ASR/Vocabulary/ARPALanguageModel.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/ASR/Vocabulary/testdata/TestdataFiles.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velomir {
namespace {
namespace fs = std::filesystem;

fs::path arpa(const char* name) { return testing::vocabularyTestdata(std::string("arpa/") + name); }

TEST(ARPALanguageModelTest, EntriesAreNaturalLogsOfTabSeparatedFields) {
    testing::LogCapture log("ARPALanguageModel");
    const auto model = ARPALanguageModel::load(arpa("model.arpa"));
    using Entry = ARPALanguageModel::Entry;
    EXPECT_EQ(model.unigrams.at("foo"), (Entry{-1.0f * 2.3025851f, -0.5f * 2.3025851f}));
    EXPECT_EQ(model.unigrams.at("foo"), (Entry{-2.3025851f, -1.1512926f}));
    EXPECT_EQ(model.unigrams.at("bar").backoff, 0.0f);
    EXPECT_EQ(model.unigrams.at("baz").backoff, 0.0f);  // a back-off that does not parse
    EXPECT_EQ(model.unigrams.size(), 3u);                // "-1.5" alone is too short; "after" follows \end\ .
    EXPECT_EQ(model.bigrams.at("foo").at("bar").logProb, -0.2f * 2.3025851f);
    // A space in place of a tab: the two words are one field, the back-off the second word.
    EXPECT_EQ(model.bigrams.at("foo bar").at("-0.1").logProb, -0.4f * 2.3025851f);
    EXPECT_EQ(model.bigrams.size(), 2u);  // the trigram section is ignored
    EXPECT_TRUE(log.messages().empty());

    EXPECT_EQ(model.score("zzz"), -23.026f);
    EXPECT_EQ(model.score("zzz", "foo"), -24.177292f);
    EXPECT_EQ(model.score("bar", "foo"), model.bigrams.at("foo").at("bar").logProb);
    EXPECT_EQ(model.score("foo", "bar"), model.unigrams.at("foo").logProb);  // bar's back-off is 0
}

TEST(ARPALanguageModelTest, MalformedLinesAreLoggedAndTheLastLineNeedsNoFeed) {
    testing::LogCapture log("ARPALanguageModel");
    const auto model = ARPALanguageModel::load(arpa("headerless.arpa"));
    EXPECT_EQ(model.unigrams.size(), 1u);
    EXPECT_EQ(model.unigrams.at("last").logProb, -2.3025851f);  // no line feed after it
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Skipping malformed ARPA line: nonsense\tword"});
}

TEST(ARPALanguageModelTest, ALineThatIsNotUTF8EndsTheModelWithAWarning) {
    testing::LogCapture log("ARPALanguageModel");
    const auto model = ARPALanguageModel::load(arpa("latin1.arpa"));
    EXPECT_EQ(model.unigrams.size(), 1u);
    EXPECT_TRUE(model.unigrams.count("good"));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"ARPA line 3 of " + arpa("latin1.arpa").string() +
                                                       " is not UTF-8; the model ends before it"});
}

TEST(ARPALanguageModelTest, LinesLongerThanAChunkAndAMissingFile) {
    testhub::TemporaryFolder folder;
    const std::string word(ARPALineReader::chunkSize + 10, 'w');
    foundation::writeFileAtomically(folder.path() / "long.arpa", "\\1-grams:\r\n-1.0\t" + word + "\r\n-2.0\tshort\r\n");
    const auto model = ARPALanguageModel::load(folder.path() / "long.arpa");
    EXPECT_TRUE(model.unigrams.count(word));
    EXPECT_EQ(model.unigrams.at("short").logProb, -2.0f * 2.3025851f);
    try {
        ARPALanguageModel::load("/no/such.arpa");
        ADD_FAILURE() << "opened a missing file";
    } catch (const ARPAError& error) {
        EXPECT_STREQ(error.what(), "Cannot open ARPA file: /no/such.arpa");
    }
}

}  // namespace
}  // namespace velomir
