#include "TextNorm/itn/en/address.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

TEST(SpokenAddressPass, WritesTheHouseNumberAndTheStreetsOrdinal) {
    expectAnswers(address::parse, {
        {"one twenty three Smth Street", "123 Smth Street"},
        {"twenty seven eighty eight San Tomas Expressway", "2788 San Tomas Expressway"},
        {"twelve eleven East Arques Avenue", "1211 East Arques Avenue"},
        {"twelve South first Street", "12 South 1st Street"},
        {"sixteen hundred Elm Boulevard", "1600 Elm Boulevard"},
        {"forty two North fifth Avenue", "42 North 5th Avenue"},
        {"she lives at twelve Elm Street", "she lives at 12 Elm Street"},
        // A recognizer writes the street in lower case.
        {"go to four fifty six oak avenue", "go to 456 oak avenue"},
        {"twelve main street", "12 main street"},
        {"nine oh one north elm road", "901 north elm road"},
        // A street's ordinal of several words is one ordinal, and takes the tens word before it.
        {"fifty five west twenty third street", "55 west 23rd street"},
        {"two twenty forty second street", "220 42nd street"},
        {"twelve oh five one hundred twenty fifth street", "1205 125th street"},
        {"four fifty six fifty second avenue", "456 52nd avenue"},
        {"fifty five second street", "55 2nd street"},
        // No street type at the end, no house number, a small word of the sentence or a number
        // where the street's name stands, too many words.
        {"one twenty three Smth Street, City", none},
        {"Main Street", none},
        {"one of the street", none},
        {"five to the main road", none},
        {"twelve Very Long Old Elm Street", none},
        {"twelve Very Long Old Elm Street", none},
        {"one twenty three", none},
        {"seven thirty Street", none},
        {"two people at Elm Street", none},
        // A number and an ordinal that are one ordinal leave no house number.
        {"meet me on forty second street", none},
        {"he finished in twenty first place", none},
        {"one hundred first street", none},
    });
}

}  // namespace
}  // namespace textnorm::itn::en
