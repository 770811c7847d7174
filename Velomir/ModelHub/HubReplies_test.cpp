#include "Velomir/ModelHub/HubReplies.hpp"

#include "Platform/Foundation/Dates.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace velomir {
namespace {

network::HTTPResponse replyWith(const std::string& name, const std::string& value) {
    network::HTTPResponse response;
    response.statusCode = 200;
    response.headers.add(name, value);
    return response;
}

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string httpDateIn(int seconds) {
    std::time_t when = std::time(nullptr) + seconds;
    std::tm fields{};
    gmtime_r(&when, &fields);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &fields);
    return text;
}

TEST(HubRepliesTest, NextPageLinkIsTheTargetWhoseRelationsNameNext) {
    const std::pair<const char*, std::optional<std::string>> rows[] = {
        {R"(<https://hub/p2>; rel="next")", "https://hub/p2"},
        {"<https://hub/p2>; rel=next", "https://hub/p2"},
        {R"(<https://hub/p1>; rel="prev", <https://hub/p3>; rel="NEXT")", "https://hub/p3"},
        {R"(<https://hub/a,b>; rel="prev next")", "https://hub/a,b"},
        {R"(<https://hub/p1>; rel="prev")", std::nullopt},
        {R"(<https://hub/bad link>; rel="next")", std::nullopt},
        {"no link at all", std::nullopt},
    };
    for (const auto& [header, expected] : rows) {
        auto next = nextPageURL(replyWith("Link", header));
        EXPECT_EQ(next ? std::optional(next->absoluteString()) : std::nullopt, expected) << header;
    }
    EXPECT_FALSE(nextPageURL(network::HTTPResponse{}));
}

TEST(HubRepliesTest, HTMLIsRecognizedInTheFirst512BytesOnly) {
    std::string doctype = "  \n<!DOCTYPE HTML><html>" + std::string(2000 - 24, 'x');
    EXPECT_TRUE(looksLikeHTML(bytes(doctype)));
    EXPECT_TRUE(looksLikeHTML(bytes("<?xml version=\"1.0\"?><Error/>")));
    EXPECT_TRUE(looksLikeHTML(bytes("\xef\xbb<html>")) == false);
    EXPECT_FALSE(looksLikeHTML(bytes(R"([{"path":"a"}])")));
    EXPECT_FALSE(looksLikeHTML(bytes(std::string(513, ' ') + "<html>")));
    EXPECT_FALSE(looksLikeHTML({}));
}

TEST(HubRepliesTest, RetryAfterReadsSecondsOrAnHTTPDate) {
    const std::pair<std::string, std::optional<double>> rows[] = {
        {"120", 120.0}, {"1.5", 1.5}, {"-5", 0.0}, {" 120", std::nullopt},
        {"soon", std::nullopt}, {"Sun, 06 Nov 1994 08:49:37 GMT", 0.0},
    };
    for (const auto& [value, expected] : rows)
        EXPECT_EQ(retryAfterSeconds(replyWith("Retry-After", value)), expected) << value;
    auto ahead = retryAfterSeconds(replyWith("Retry-After", httpDateIn(30)));
    ASSERT_TRUE(ahead);
    EXPECT_NEAR(*ahead, 30, 1.5);
    EXPECT_FALSE(retryAfterSeconds(network::HTTPResponse{}));
}

}  // namespace
}  // namespace velomir
