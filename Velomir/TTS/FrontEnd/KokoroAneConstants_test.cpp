/*
 * Pins the names and voice lists the Kokoro front end exposes. One test turns raw names into
 * variants and back through the generic enum helpers; the other checks voice counts, default
 * voices and fixed positions, so a shortened or reordered list shows up.
 */
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace velomir {
namespace {

namespace Constants = KokoroAneConstants;

TEST(KokoroAneConstantsTest, VariantsComeOnlyFromTheirExactNames) {
    EXPECT_EQ(fromRawValue<KokoroAneVariant>("english"), KokoroAneVariant::english);
    EXPECT_EQ(fromRawValue<KokoroAneVariant>("English"), std::nullopt);
    EXPECT_EQ(fromRawValue<KokoroAneVariant>("en"), std::nullopt);
    // Walks the enum itself, so a new variant is covered here without an edit.
    for (const auto variant : allCases<KokoroAneVariant>())
        EXPECT_EQ(fromRawValue<KokoroAneVariant>(rawValue(variant)), variant);
}

TEST(KokoroAneConstantsTest, EachVariantsDefaultVoiceIsAmongItsVoicesInTheirStatedOrder) {
    // Written by hand: a variant added to the enum stays unchecked until it gets a row.
    const std::pair<KokoroAneVariant, std::size_t> sizes[] = {{KokoroAneVariant::english, 54},
                                                              {KokoroAneVariant::mandarin, 103},
                                                              {KokoroAneVariant::japanese, 5},
                                                              {KokoroAneVariant::spanish, 3},
                                                              {KokoroAneVariant::french, 1}};
    for (const auto& [variant, size] : sizes) {
        const auto& voices = Constants::availableVoices(variant);
        EXPECT_EQ(voices.size(), size) << rawValue(variant);
        EXPECT_NE(std::find(voices.begin(), voices.end(), defaultVoice(variant)), voices.end()) << rawValue(variant);
    }
    // A swap inside a list leaves its size unchanged, hence the checks by position.
    EXPECT_EQ(Constants::mandarinVoices()[3], "zf_001");
    EXPECT_EQ(Constants::mandarinVoices().back(), "zm_100");
    EXPECT_EQ(Constants::englishVoices()[31], "ff_siwis");
    EXPECT_TRUE(Constants::usesVoicesSubfolder(KokoroAneVariant::japanese));
    EXPECT_FALSE(Constants::usesVoicesSubfolder(KokoroAneVariant::french));
}

}  // namespace
}  // namespace velomir
