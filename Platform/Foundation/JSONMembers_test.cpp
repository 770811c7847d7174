/*
 * Compares the scanned members with the exact source text expected for them, and checks that
 * malformed or non-object text gives an empty list.
 */
#include "Platform/Foundation/JSONMembers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace foundation {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

Members members(std::string_view text) {
    Members out;
    // Copies the views into strings, so that the pairs compare by content and print on failure.
    for (const auto& member : writtenMembers(text)) out.emplace_back(member.key, member.value);
    return out;
}

TEST(JSONMembersTest, GivesEachMemberAsWritten) {
    // Blanks around members are dropped, while 1.50 and x\/y keep their spelling; the braces and
    // escaped quotes inside strings must not end a value early.
    EXPECT_EQ(members(R"( { "a" : 1.50 , "b\"}":{"c":["}",{"d":"\\"}]},"e":true,"f":null,"g":"x\/y" } )"),
              (Members{{R"("a")", "1.50"},
                       {R"("b\"}")", R"({"c":["}",{"d":"\\"}]})"},
                       {R"("e")", "true"},
                       {R"("f")", "null"},
                       {R"("g")", R"("x\/y")"}}));
    EXPECT_EQ(members("{}"), Members{});
    EXPECT_EQ(members(R"({"n":-2.0E+1,"list":[1,[2,[3]]]})"), (Members{{R"("n")", "-2.0E+1"}, {R"("list")", "[1,[2,[3]]]"}}));
}

TEST(JSONMembersTest, TextThatIsNoObjectGivesNothing) {
    // Among these are an unclosed object, list and string, a missing colon, text after the object
    // and a key without quotes.
    for (const char* text : {"", "[1]", "{", R"({"a":1)", R"({"a" 1})", R"({"a":[1})", R"({"a":"x)", R"({"a":1} x)",
                             R"({"a":})", R"({a:1})"})
        EXPECT_EQ(members(text), Members{}) << text;
}

}  // namespace
}  // namespace foundation
