// Spoken English drawn at random (a fixed seed) and written by the sentence road, nemo_normalize_
// sentence, as dictation types it: amounts of thousands and hundreds, house numbers said in pairs
// before a street, a street's ordinal with a house number or without one, telephone numbers said
// after "plus" with their country code. The spoken words
// come from the written-to-spoken road's number words, so each value is said as a reader says it.
#include "TextNorm/lib/textnorm.h"
#include "TextNorm/tn/en/date.hpp"
#include "TextNorm/tn/en/mod.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace {
namespace spoken_sentences {

constexpr int valuesPerForm = 150;

std::string written(const std::string& spoken) {
    std::unique_ptr<char, void (*)(char*)> result(nemo_normalize_sentence(spoken.c_str()), nemo_free_string);
    return result ? result.get() : "(null)";
}

std::int64_t drawn(std::mt19937_64& random, std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

std::string suffixOf(std::int64_t n) {
    if (n % 100 >= 11 && n % 100 <= 13) return "th";
    return n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
}

TEST(RandomSpokenSentences, AmountsOfThousandsAndHundredsAreTypedWhole) {
    std::mt19937_64 random(1961);
    for (int i = 0; i < valuesPerForm; ++i) {
        const std::int64_t thousands = drawn(random, 1, 999);
        const std::int64_t hundreds = drawn(random, 1, 9);
        const std::int64_t rest = drawn(random, 0, 2) == 0 ? drawn(random, 1, 99) : 0;
        const std::int64_t value = thousands * 1000 + hundreds * 100 + rest;
        // "twenty two thousand four hundred dollars", "… four hundred and six dollars".
        std::string words = textnorm::tn::en::number_to_words(thousands) + " thousand " +
                            textnorm::tn::en::number_to_words(hundreds) + " hundred";
        if (rest) words += (drawn(random, 0, 1) ? " and " : " ") + textnorm::tn::en::number_to_words(rest);
        EXPECT_EQ(written(words + " dollars"), "$" + std::to_string(value)) << words;
        EXPECT_EQ(written("it cost " + words + " dollars in all"), "it cost $" + std::to_string(value) + " in all") << words;
    }
    // Hundreds counted past ten stay hundreds.
    for (std::int64_t count = 11; count <= 99; count += 11)
        EXPECT_EQ(written(textnorm::tn::en::number_to_words(count) + " hundred dollars"), "$" + std::to_string(count * 100));
}

TEST(RandomSpokenSentences, AHouseNumberBeforeAStreetIsTypedAsItsNumber) {
    static constexpr const char* names[] = {"oak", "maple", "elm", "pine", "cedar", "lincoln", "park", "lake"};
    static constexpr const char* types[] = {"street", "avenue", "road", "drive", "lane", "boulevard", "court", "place"};
    std::mt19937_64 random(1962);
    for (int i = 0; i < valuesPerForm; ++i) {
        // A house number of three or four digits, said in pairs as people say them ("four fifty six",
        // "twelve oh five", "twenty seven eighty eight").
        const auto house = static_cast<std::uint32_t>(drawn(random, 101, 9999));
        if (house % 100 == 0) continue;
        const std::string number = textnorm::tn::en::date::verbalize_year(house);
        const std::string street = std::string(names[drawn(random, 0, 7)]) + " " + types[drawn(random, 0, 7)];
        EXPECT_EQ(written("go to " + number + " " + street), "go to " + std::to_string(house) + " " + street) << number;
    }
}

TEST(RandomSpokenSentences, AStreetsOrdinalIsTypedWholeAfterAHouseNumberOrWithoutOne) {
    static constexpr const char* types[] = {"street", "avenue", "road", "place", "drive", "lane"};
    static constexpr const char* directions[] = {"", "", "north ", "south ", "east ", "west "};
    std::mt19937_64 random(1964);
    for (int i = 0; i < valuesPerForm; ++i) {
        // An ordinal street of one to three words ("fifth", "forty second", "one hundred twenty
        // fifth"), after a house number in pairs or a word of the sentence.
        const std::int64_t place = drawn(random, 1, 199);
        const std::string ordinal = textnorm::tn::en::ordinal_words(place);
        const std::string type = types[drawn(random, 0, 5)];
        const std::string writtenStreet = std::to_string(place) + suffixOf(place) + " " + type;
        EXPECT_EQ(written("meet me on " + ordinal + " " + type), "meet me on " + writtenStreet) << ordinal;
        const auto house = static_cast<std::uint32_t>(drawn(random, 1, 9999));
        if (house > 99 && house % 100 == 0) continue;
        const std::string direction = directions[drawn(random, 0, 5)];
        const std::string number = textnorm::tn::en::date::verbalize_year(house);
        // A house number said with a round ten last before a unit ordinal is one ordinal with it
        // ("twelve twenty first street" is 12 21st Street): those are said the other way.
        if (direction.empty() && house % 10 == 0 && house % 100 != 0 && place < 10) continue;
        EXPECT_EQ(written("go to " + number + " " + direction + ordinal + " " + type),
                  "go to " + std::to_string(house) + " " + direction + writtenStreet)
            << number << " " << direction << ordinal;
    }
}

TEST(RandomSpokenSentences, ATelephoneNumberAfterPlusKeepsItsCountryCode) {
    std::mt19937_64 random(1963);
    for (int i = 0; i < valuesPerForm; ++i) {
        // A national number of ten digits: an area code, an exchange and a line.
        std::string digits = std::to_string(drawn(random, 2, 9));
        for (int d = 1; d < 10; ++d) digits += std::to_string(drawn(random, 0, 9));
        const std::string national = digits.substr(0, 3) + "-" + digits.substr(3, 3) + "-" + digits.substr(6);
        // One-digit codes (North America, Russia) and two-digit ones (the United Kingdom, India).
        for (const std::string code : {"1", "7", "44", "91"}) {
            const std::string spoken = "call plus " + textnorm::tn::en::spell_digits(code) + " " +
                                       textnorm::tn::en::spell_digits(digits) + " today";
            EXPECT_EQ(written(spoken), "call +" + code + " " + national + " today") << spoken;
        }
        // A two-digit code said as a number: "plus forty four".
        const std::string spoken = "plus forty four " + textnorm::tn::en::spell_digits(digits);
        EXPECT_EQ(written(spoken), "+44 " + national) << spoken;
    }
}

}  // namespace spoken_sentences
}  // namespace
