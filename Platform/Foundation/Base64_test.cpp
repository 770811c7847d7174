/*
 * Checks Base64 in both directions on known pairs, then the texts the decoder must refuse.
 */
#include "Platform/Foundation/Base64.hpp"

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(Base64, RoundTripsTheRFCVectors) {
    // The lengths cover no, one and two "=" signs; the last pair has bytes above 0x7F and needs
    // "/".
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(base64Encoded(bytes), text);
        EXPECT_EQ(base64Decoded(text), bytes) << text;
    }
}

TEST(Base64, RefusesAnythingNotStrict) {
    // Among the refused are padding before the last group, padding in second place, stray bits
    // under the "=" and the "-_" of the URL alphabet.
    for (const char* text : {"Zg=", "Zm9v\nYmFy", "Zm9v YmFy", "Zg==Zg==", "Z===", "Zh==", "Zm9=", "!!", "AA-_"})
        EXPECT_FALSE(base64Decoded(text).has_value()) << text;
}

}  // namespace
}  // namespace foundation
