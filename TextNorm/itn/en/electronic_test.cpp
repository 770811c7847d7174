#include "TextNorm/itn/en/electronic.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

TEST(SpokenElectronicPass, WritesAddresses) {
    expectAnswers(electronic::parse, {
        {"jo at ab dot c", "jo@ab.c"},
        {"Jo Lee at Ab dot c", "JoLee@Ab.c"},
        {"j dot lee at ab dot c", "j.lee@ab.c"},
        {"jo underscore lee at ab dot c", "jo_lee@ab.c"},
        {"jo one two three at ab dot c", "jo123@ab.c"},
        {"jo at x ray dot c", "jo@xray.c"},
        {"meet me at noon", none},
        {"h t t p s colon slash slash w w w dot ab dot c", "https://www.ab.c"},
        {"https colon slash slash ab dot c slash about", "https://ab.c/about"},
        {"h t t p colon slash slash ab dot c slash docs", "http://ab.c/docs"},
        {"w w w dot ab dot c", "www.ab.c"},
        {"ab dot c", "ab.c"},
        {"ab dot cd dot e", "ab.cd.e"},
        {"ab dash cd dot e", "ab-cd.e"},
        {"ab dot cd is great", "ab.cd is great"},
        {"ab dot c is great", "ab.cisgreat"},
        {"go to ab dot c", none},
        {"ab dot", none},
        {"ab dot c3po", "ab. c3po"},
        // Lower-casing "İ" takes another byte; the words after the marker are still copied as written.
        {"\u0130Z at Ab dot C", "\u0130Z@Ab.C"},
    });
}

}  // namespace
}  // namespace textnorm::itn::en
