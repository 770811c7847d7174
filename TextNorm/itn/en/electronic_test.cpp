/*
 * Feeds spoken addresses to the two electronic passes and compares each result with the written
 * form, or with none where the text must be refused. The first table runs parse, which may join
 * names and copy words after the address; the second runs parse_span, which answers only for a
 * span that is one address and nothing else.
 */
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
        {"ab dot c is great", "ab.c is great"},
        {"go to ab dot c", none},
        {"ab dot", none},
        {"ab dot c3po", "ab. c3po"},
        // Lower-casing "İ" takes another byte; the words after the marker are still copied as written.
        {"\u0130Z at Ab dot C", "\u0130Z@Ab.C"},
    });
}

TEST(SpokenElectronicPass, ReadsASentencesSpanOnlyWhenItIsOneAddress) {
    // "ab dot cd is great" has an answer from parse but none here, so a change that merges the two
    // passes breaks one of the tables. Number words do not count as plain words side by side: "abc
    // one" becomes "abc1" and "gma four i" becomes "gma4i".
    expectAnswers(electronic::parse_span, {
        {"jo at ab dot c", "jo@ab.c"},
        {"abc one at gmail dot com", "abc1@gmail.com"},
        {"a dash one dot b three underscore c ampersand dash d at gma four i dash l dot com", "a-1.b3_c&-d@gma4i-l.com"},
        {"test two dot UK", "test2.UK"},
        {"HTTPS colon slash slash developer dot NVIDIA dot com slash cv dash CUDA slash early dash access",
         "https://developer.NVIDIA.com/cv-CUDA/early-access"},
        {"file colon slash slash slash c slash code slash intro dot HTML", "file:///c/code/intro.HTML"},
        // Plain words side by side, a stop word, words after the address.
        {"send it to jo at ab dot cd", none},
        {"email is abc at gmail dot com", none},
        {"electronic test dot com", none},
        {"jo at ab dot cd please", none},
        {"ab dot cd is great", none},
        {"test dot com and test two dot UK", none},
        {"visit w w w dot test dot org", none},
        {"w w w dot test dot org", "www.test.org"},
        {"b three dot cd", "b3.cd"},
        {"jo at ab dot c or", none},
    });
}

}  // namespace
}  // namespace textnorm::itn::en
