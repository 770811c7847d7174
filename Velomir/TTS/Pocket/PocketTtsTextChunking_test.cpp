/*
 * Pins down where utterances are cut and how much of the 512-position cache text may use. The
 * fixture's tokenizer charges one token per character plus one for the mark, so expected cuts can
 * be worked out by counting: "Aa bb." costs 7. The packing tests hand their limits to packClauses
 * and packWords directly; the budget tests need no tokenizer.
 */
#include "Velomir/TTS/Pocket/PocketTtsTextChunking.hpp"

#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/testdata/CharacterVocabulary.hpp"

#include <gtest/gtest.h>

namespace velomir::PocketTtsSynthesizer {
namespace {

using Chunks = std::vector<TextChunk>;
constexpr auto english = PocketTtsLanguage::english;

class PocketTtsChunkText : public ::testing::Test {
protected:
    // Passes useFullBudget as false, so the smaller of maxTokens and target governs merging, and
    // leaves the frame check on.
    Chunks chunks(std::string_view text, std::int64_t maxTokens, std::int64_t target, std::int64_t offset = 0) {
        return chunkText(text, tokenizer, maxTokens, target, false, offset, false, english);
    }
    const SentencePieceTokenizer tokenizer = testing::characterTokenizer();
};

// Blank input still gives one chunk, with empty text, and a word of 21 characters against a limit
// of 5 comes back whole.
TEST_F(PocketTtsChunkText, EmptyShortAndUncuttableTextsAreOneChunk) {
    EXPECT_EQ(chunks("", 511, 50), (Chunks{{"", false}}));
    EXPECT_EQ(chunks(" \n\t ", 511, 50), (Chunks{{"", false}}));
    EXPECT_EQ(chunks("  hello   there ", 511, 50), (Chunks{{"hello there", false}}));
    EXPECT_EQ(chunks("Supercalifragilistic.", 5, 5), (Chunks{{"Supercalifragilistic.", false}}));
}

TEST_F(PocketTtsChunkText, SentencesMergeWhileTheirRawTokensStayWithinTheTarget) {
    // The first two sentences cost 14 tokens together, within 20; the third costs 22 alone, so
    // nothing can join it.
    EXPECT_EQ(chunks("Aa bb. Cc dd. Ee ff gg hh ii jj kk.", 100, 20),
              (Chunks{{"Aa bb. Cc dd.", false}, {"Ee ff gg hh ii jj kk.", false}}));
    // A whole sentence that fits stays whole, longer than the target.
    EXPECT_EQ(chunks("Aa bb cc dd ee ff gg hh. Ii.", 100, 20),
              (Chunks{{"Aa bb cc dd ee ff gg hh.", false}, {"Ii.", false}}));
}

TEST_F(PocketTtsChunkText, ALongSentenceIsCutByClausesAndOnlyItsLaterPiecesMerge) {
    const ChunkLimits limits{tokenizer, 20, 0, false, english};
    EXPECT_EQ(packClauses("aaa bbb, ccc ddd, eee fff.", limits),
              (std::vector<std::string>{"aaa bbb,", "ccc ddd,", "eee fff."}));
    // Prepared with padding, two clauses cost 26 against the limit of 20, so packClauses keeps
    // them apart; raw, the last two cost 18 and merge again. The first would also cost 18 with its
    // neighbour, yet stays apart as the one piece not marked mid-sentence.
    EXPECT_EQ(chunks("aaa bbb, ccc ddd, eee fff.", 20, 20),
              (Chunks{{"aaa bbb,", false}, {"ccc ddd, eee fff.", true}}));
}

TEST_F(PocketTtsChunkText, WordPacksMoveAWordIntoALoneLastWord) {
    // Candidates of k two-letter words cost 3k + 1 tokens, + 8 padding blanks up to four words.
    const ChunkLimits limits{tokenizer, 19, 0, true, english};
    // Three words cost 18 of 19 and four cost 21, so a pack closes at three although five, free of
    // padding, would cost only 16. That leaves gg alone, and ff moves over to it.
    EXPECT_EQ(packWords("aa bb cc dd ee ff gg", limits), (std::vector<std::string>{"aa bb cc", "dd ee", "ff gg"}));
    EXPECT_EQ(packWords("single", limits), (std::vector<std::string>{"single"}));
}

TEST_F(PocketTtsChunkText, TheFrameCheckKeepsRoomForGeneratedSpeech) {
    // "Hi there." prepared costs 18 tokens and an estimated 38 frames: 456 + 56 = 512 fits.
    const std::string text = "Hi there.";
    const ChunkLimits roomy{tokenizer, 100, 456, false, english};
    const ChunkLimits tight{tokenizer, 100, 457, false, english};
    const ChunkLimits unchecked{tokenizer, 100, 457, true, english};
    EXPECT_EQ(packWords(text, roomy), (std::vector<std::string>{"Hi there."}));
    // At 457 the pair would need 513, so it is cut; "Hi" alone needs 12 tokens and 32 frames and
    // fits.
    EXPECT_EQ(packWords(text, tight), (std::vector<std::string>{"Hi", "there."}));
    EXPECT_EQ(packWords(text, unchecked), (std::vector<std::string>{"Hi there."}));
}

TEST(PocketTtsTokenBudget, LeavesOnePositionForGenerationAndRejectsImpossibleVoices) {
    const struct {
        std::int64_t request, position, expected;
    } budgets[] = {{512, 0, 511}, {512, 510, 1}, {100, 300, 100}};
    for (const auto& row : budgets) EXPECT_EQ(textTokenBudget(row.request, row.position), row.expected);
    const struct {
        std::int64_t request, position;
        const char* message;
    } failures[] = {
        {512, 511, "PocketTTS voice conditioning uses 511 of 512 cache positions, leaving too little room for generation"},
        {0, 0, "PocketTTS maxTokensPerChunk must be greater than zero"},
        {1, -1, "PocketTTS voice cache position cannot be negative"},
    };
    for (const auto& row : failures) {
        try {
            textTokenBudget(row.request, row.position);
            ADD_FAILURE() << row.message;
        } catch (const PocketTTSError& error) {
            EXPECT_EQ(error.errorCase(), PocketTTSError::Case::processingFailed);
            EXPECT_EQ(error.message(), row.message);
        }
    }
}

TEST(PocketTtsTokenBudget, VoicePositionIsTheLargestOffsetOrThePromptAndItsLeadingRow) {
    EXPECT_EQ(voiceCachePosition(PocketTtsVoiceData{{}, 125, std::nullopt}), 126);
    EXPECT_EQ(voiceCachePosition(PocketTtsVoiceData{}), 0);
    // The largest offset sits in the middle layer, so taking the first or the last would fail.
    const PocketTtsVoiceCacheSnapshot snapshot{{{{}, 90}, {{}, 92}, {{}, 91}}, 125};
    EXPECT_EQ(voiceCachePosition(PocketTtsVoiceData{{}, 0, snapshot}), 92);
    EXPECT_EQ(voiceCachePosition(PocketTtsVoiceData{{}, 0, PocketTtsVoiceCacheSnapshot{{}, 125}}), 125);
}

}  // namespace
}  // namespace velomir::PocketTtsSynthesizer
