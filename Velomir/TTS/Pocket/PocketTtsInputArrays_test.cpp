/*
 * Checks token embedding and the three array builders on tables and vectors whose values reveal
 * their own position. tableOfRows fills each row with its row number, so one value is enough to
 * tell which row an id was given. Captured log messages separate ids that were clamped from ids
 * that were simply found.
 */
#include "Velomir/TTS/Pocket/PocketTtsInputArrays.hpp"

#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <numeric>

namespace velomir::PocketTtsSynthesizer {
namespace {

// Row r of the table holds r in every value; `extra` values of an incomplete row follow.
PocketTtsConstantsBundle tableOfRows(std::size_t rows, std::size_t extra = 0) {
    PocketTtsConstantsBundle constants;
    constants.textEmbedTable.resize(rows * 1024 + extra);
    for (std::size_t i = 0; i < constants.textEmbedTable.size(); ++i)
        constants.textEmbedTable[i] = static_cast<float>(i / 1024);
    return constants;
}

TEST(PocketTtsEmbedTokens, RowsByIdWithOutOfRangeIdsClampedAndReported) {
    const auto constants = tableOfRows(4000);
    const testing::LogCapture log("PocketTtsSynthesizer");
    // One id below the table, one just past its end, and a repeated id that must get its row
    // twice.
    const std::vector<std::int64_t> ids{7, -2, 4000, 7};
    const auto rows = embedTokens(ids, constants);
    ASSERT_EQ(rows.size(), 4u);
    const float expected[] = {7, 0, 3999, 7};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 1024u);
        // Checking both ends of the row catches a start that is off by even one value.
        EXPECT_EQ(rows[i].front(), expected[i]);
        EXPECT_EQ(rows[i].back(), expected[i]);
    }
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Token ID -2 out of range [0, 4000), clamping",
                                                        "Token ID 4000 out of range [0, 4000), clamping"}));
}

TEST(PocketTtsEmbedTokens, AnIncompleteLastRowIsNotATokensRow) {
    const testing::LogCapture log("PocketTtsSynthesizer");
    // Five values make no whole row, yet an empty id list must return without touching the table.
    EXPECT_TRUE(embedTokens({}, tableOfRows(0, 5)).empty());
    EXPECT_TRUE(log.messages().empty());
    const std::vector<std::int64_t> lastIncomplete{2};
    // Id 2 points at the half-filled third row, so it is clamped to row 1.
    EXPECT_EQ(embedTokens(lastIncomplete, tableOfRows(2, 512)).front().front(), 1.0f);
    try {
        // One value short of a row: there is nothing to clamp to, so this must throw.
        embedTokens(lastIncomplete, tableOfRows(0, 1023));
        ADD_FAILURE() << "a table without a row embedded a token";
    } catch (const PocketTTSError& error) {
        EXPECT_EQ(error.errorCase(), PocketTTSError::Case::processingFailed);
    }
}

TEST(PocketTtsInputArrays, LatentStartMarkerAndBosArrays) {
    std::vector<float> values(40);
    std::iota(values.begin(), values.end(), 1.0f);
    const auto latent = latentArray(values);
    EXPECT_EQ(latent->shape(), (coreml::MLShape{1, 1, 32}));
    EXPECT_EQ(latent->dataType(), coreml::MLMultiArrayDataType::float32);
    // Index 31 holds 32, the last value kept; 33 to 40 are cut off.
    EXPECT_EQ(latent->value(31), 32.0);

    const auto start = startLatentArray();
    EXPECT_EQ(start->shape(), (coreml::MLShape{1, 1, 32}));
    // Compared as bits because NaN is not equal to itself.
    for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(std::bit_cast<std::uint32_t>(start->data<float>()[i]), 0x7FC00000u);

    const auto bos = bosEmbeddingArray(values);
    EXPECT_EQ(bos->shape(), (coreml::MLShape{32}));
    EXPECT_EQ(bos->value(0), 1.0);
    // 31 values are one too few, and the array is not padded.
    EXPECT_THROW(bosEmbeddingArray(std::span<const float>(values).first(31)), PocketTTSError);
}

}  // namespace
}  // namespace velomir::PocketTtsSynthesizer
