#include "TextNorm/itn/en/telephone.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

TEST(SpokenTelephonePass, GroupsTelephoneNumbersByLength) {
    expectAnswers(telephone::parse, {
        {"five five five one two three four", "555-1234"},
        {"two zero two five five five one two three four", "202-555-1234"},
        {"one two zero two five five five one two three four", "1 202-555-1234"},
        {"nine one one", "911"},
        {"five five five double one two three", "555-1123"},
        {"triple five one two three four", "555-1234"},
        {"five five five o one two three", "555-0123"},
        {"one two three four", "123-4"},
        {"one two three four five six seven eight nine zero one two", "123 4567 8 9012"},
        {"plus four four two zero seven nine four six zero nine five eight", "+44 207-946-0958"},
        {"plus forty four two zero seven nine four six zero nine five eight", "+44 207-946-0958"},
        {"plus one", none},  // no digits after the country code
        // A one-digit code (the world zones 1 and 7) before a national number of ten digits;
        // before other numbers "plus" reads two digits as the code.
        {"plus one four one five five five five zero one two three", "+1 415-555-0123"},
        {"plus seven four nine five one two three four five six seven", "+7 495-123-4567"},
        {"plus one eight five five five one two three", "+18 555-123"},
        {"one two", none},
        {"eight hundred five five five one two one two", none},
        {"five, five, five", none},
        // A year said in pairs is no telephone number.
        {"twenty twenty", none},
        {"nineteen oh five", none},
        {"three point one four", none},
        // A telephone number is the whole text or nothing: no word is dropped.
        {"call me at five five five one two three four please", none},
        {"plus hello five five five", none},
    });
}

TEST(SpokenTelephonePass, ReadsDottedAndSocialSecurityNumbers) {
    expectAnswers(telephone::parse, {
        {"one nine two dot one six eight dot zero dot one", "192.168.0.1"},
        {"one dot hello", none},
        {"ssn one two three four five six seven eight nine", "ssn is 123-45-6789"},
        {"SSN is one two three four five six seven eight nine", "SSN is 123-45-6789"},
        {"my ssn one two three four five six seven eight nine", "my ssn is 123-45-6789"},
        {"ssn one two three", none},
    });
}

TEST(SpokenTelephonePass, WritesCodesOfSpelledLettersAndNumbers) {
    expectAnswers(telephone::parse, {
        {"v u r four zero nine zero", "VUR 4090"},
        {"r t x four zero nine zero", "VUR 4090"},
        {"one two three a b c", "123abc"},
        {"u s b three", "USB 3"},
        {"one x two", "1x2"},
        {"size x four", "size x4"},
        {"g t x twenty twenty", "GTX 2020"},
        // "a" and "i" alone make no code: these are words.
        {"i paid five dollars", none},
        {"a five", none},
    });
}

}  // namespace
}  // namespace textnorm::itn::en
