// The clipboard's hand-over to its keeper: every type and its bytes come through as they were
// (binary data, newlines and empty data among them), and a hand-over that is cut, malformed or
// past the bounds is refused whole.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Qt/ClipboardKeeper.hpp"

namespace qtdesktop {
namespace {

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ClipboardKeeperHandOver, EveryTypeAndItsBytesComeThroughAsTheyWere) {
    std::string binary;
    for (int value = 0; value < 256; ++value) binary += char(value);
    const std::vector<KeptType> handed = {{"text/plain;charset=utf-8", bytes("two\nlines ünï\n")},
                                          {"image/png", bytes(binary)},
                                          {"x-kde-passwordManagerHint", {}},
                                          {"text/html", bytes("<b>10\n</b>")}};
    const std::string encoded = encodeKeptClipboard(handed);
    EXPECT_EQ(decodeKeptClipboard(encoded), handed);
    EXPECT_EQ(encoded.substr(0, 28), "text/plain;charset=utf-8\n16\n");
}

TEST(ClipboardKeeperHandOver, ACutMalformedOrOversizedHandOverIsRefused) {
    const std::string good = encodeKeptClipboard({{"text/plain", bytes("hello")}});
    std::string manyTypes;
    for (size_t index = 0; index <= kKeptTypesMaximum; ++index)
        manyTypes += encodeKeptClipboard({{"type/" + std::to_string(index), bytes("x")}});
    const std::string oneTooBig = "a/b\n" + std::to_string(kKeptBytesMaximum + 1) + "\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"nothing", ""},
        {"cut inside the data", good.substr(0, good.size() - 1)},
        {"cut before the length", "text/plain\n"},
        {"a length that is not a number", "text/plain\n5x\nhello"},
        {"a negative length", "text/plain\n-5\nhello"},
        {"an empty length", "text/plain\n\nhello"},
        {"an empty type", "\n5\nhello"},
        {"data past its length", good + "!"},
        {"a type name past its bound", std::string(kKeptTypeNameMaximum + 1, 't') + "\n1\nx"},
        {"more types than the bound", manyTypes},
        {"more data than the bound", oneTooBig},
        {"a length past 64 bits", "text/plain\n99999999999999999999\nx"},
    };
    for (const auto& refused : cases) EXPECT_FALSE(decodeKeptClipboard(refused.text).has_value()) << refused.what;
    EXPECT_TRUE(decodeKeptClipboard(manyTypes.substr(0, manyTypes.rfind("type/64\n"))).has_value());
}

}  // namespace
}  // namespace qtdesktop
