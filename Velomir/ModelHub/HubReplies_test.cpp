/*
 * Feeds the reply readers hand-made headers and bodies and compares what they return with tables
 * of expected values. Link cases mostly go through nextPage, which folds a reply into one of three
 * outcomes a table can hold: an address, nothing, or the word "broken". Retry hints are checked
 * with fixed values and with a date made from the running clock. One fuzz test mutates seed
 * headers and checks only what must hold whatever the input.
 */
#include "Velomir/ModelHub/HubReplies.hpp"

#include "Platform/Foundation/Dates.hpp"
#include "tools/fuzz/Fuzz.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace velomir {
namespace {

network::HTTPResponse replyWith(const std::string& name, const std::string& value) {
    network::HTTPResponse response;
    response.statusCode = 200;
    response.headers.add(name, value);
    return response;
}

// Copies byte for byte, so a value such as 0xff that is no valid UTF-8 reaches the readers
// unchanged.
std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The listing page the links are read on.
network::URL page() { return *network::URL::parse("https://hub/api/models/o/m/tree/main"); }

// The address of the reply's next page; nothing without one, "broken" for a target that is none.
std::optional<std::string> nextPage(const network::HTTPResponse& response) {
    auto link = nextPageLink(response, page());
    if (!link) return std::nullopt;
    return link->address ? link->address->absoluteString() : "broken";
}

// Writes an HTTP date the given seconds from now. The format needs GMT, hence gmtime_r, and
// English day and month names, which strftime gives in the default "C" locale. The text is 29
// characters long, well within the buffer.
std::string httpDateIn(int seconds) {
    std::time_t when = std::time(nullptr) + seconds;
    std::tm fields{};
    gmtime_r(&when, &fields);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &fields);
    return text;
}

TEST(HubRepliesTest, NextPageLinkIsTheTargetWhoseRelationsNameNext) {
    // A comma inside the angle brackets belongs to the address and separates no links, so "a,b"
    // must come out whole. In a relation list such as "prev next" one matching word is enough.
    const std::pair<const char*, std::optional<std::string>> rows[] = {
        {R"(<https://hub/p2>; rel="next")", "https://hub/p2"},
        {"<https://hub/p2>; rel=next", "https://hub/p2"},
        {R"(<https://hub/p1>; rel="prev", <https://hub/p3>; rel="NEXT")", "https://hub/p3"},
        {R"(<https://hub/a,b>; rel="prev next")", "https://hub/a,b"},
        {R"(<https://hub/p1>; rel="prev")", std::nullopt},
        {"no link at all", std::nullopt},
    };
    for (const auto& [header, expected] : rows) {
        auto next = nextPage(replyWith("Link", header));
        EXPECT_EQ(next, expected) << header;
    }
    EXPECT_FALSE(nextPageLink(network::HTTPResponse{}, page()));
}

// A relative target names a page beside the one that carries it; a target that is no address
// is told apart from no link at all.
TEST(HubRepliesTest, NextPageLinkResolvesRelativeTargetsAndTellsBrokenOnes) {
    // A target that is only a query keeps the page's whole path. "main/b" replaces the last
    // segment, so ".../tree/main" becomes ".../tree/main/b", and "//mirror/x" keeps nothing but
    // the scheme.
    const std::pair<const char*, std::optional<std::string>> rows[] = {
        {R"(<?cursor=2>; rel="next")", "https://hub/api/models/o/m/tree/main?cursor=2"},
        {R"(</api/models/o/m/tree/main?cursor=2>; rel="next")", "https://hub/api/models/o/m/tree/main?cursor=2"},
        {R"(<main/b?cursor=2>; rel="next")", "https://hub/api/models/o/m/tree/main/b?cursor=2"},
        {R"(<//mirror/x>; rel="next")", "https://mirror/x"},
    };
    for (const auto& [header, expected] : rows) EXPECT_EQ(nextPage(replyWith("Link", header)), expected) << header;
    // A blank and the malformed escape "%zz" each spoil the address. The link must still be
    // returned, without an address, so that a caller can fail instead of taking this page for the
    // last one.
    for (const char* broken : {R"(<https://hub/bad link>; rel="next")", R"(<?a=%zz>; rel="next")"}) {
        auto link = nextPageLink(replyWith("Link", broken), page());
        ASSERT_TRUE(link) << broken;
        EXPECT_FALSE(link->address) << broken;
    }
}

// Link fields as servers write them: several links per field or several fields, parameters in
// quotes that hold commas, semicolons or the word "rel", blanks around "=", a list of relations.
TEST(HubRepliesTest, NextPageLinkIsReadAsServersWriteIt) {
    struct Row {
        std::vector<std::string> fields;
        std::optional<std::string> expected;
    };
    // The last two rows leave a quote or an angle bracket open. The damage must end with that
    // field: the next field is still read and gives p3.
    const Row rows[] = {
        {{R"(<https://hub/p2>; rel = "next")"}, "https://hub/p2"},
        {{R"(<https://hub/p2>;rel=next;type="application/json")"}, "https://hub/p2"},
        {{R"(<https://api/x?page=2>; rel="next", <https://api/x?page=5>; rel="last")"},
         "https://api/x?page=2"},
        {{R"(<https://hub/p2>; title="a; b, c"; rel="next")"}, "https://hub/p2"},
        {{R"(<https://hub/p2>; title="say \"hi\", then rel=prev"; REL="next")"}, "https://hub/p2"},
        {{R"(<https://hub/p1>; title="see rel=next"; rel="prev")"}, std::nullopt},
        {{R"(<https://hub/p1>; rel="prev"; rel="next")"}, std::nullopt},  // the first rel counts
        {{R"(, <https://hub/p2>; rel="prev  next")"}, "https://hub/p2"},
        {{R"(<https://hub/p1>; rel="prev")", R"(<https://hub/p3>; rel="next")"}, "https://hub/p3"},
        {{R"(<https://hub/p1>; title="open)", R"(<https://hub/p3>; rel="next")"}, "https://hub/p3"},
        {{"<https://hub/p1", R"(<https://hub/p3>; rel="next")"}, "https://hub/p3"},
    };
    for (const auto& row : rows) {
        network::HTTPResponse response;
        // Rows with several fields use the lower-case name, so they also check that field names
        // match in any case and that repeated fields are kept apart.
        for (const auto& field : row.fields) response.headers.add(row.fields.size() > 1 ? "link" : "Link", field);
        EXPECT_EQ(nextPage(response), row.expected) << row.fields.front();
    }
}

TEST(HubRepliesTest, ReplyHeadersAreReadWithoutFailing) {
    // A line break in a seed starts another header field, so the third seed is a reply with two
    // Link fields.
    const std::vector<std::string> seeds = {
        "<https://huggingface.co/api/models/o/m/tree/main?cursor=eyJmaWxlX25hbWUiOiJiIn0%3D>; "
        "rel=\"next\"",
        "<https://api.example/x?page=2>; rel=\"next\", <https://api.example/x?page=9>; rel=\"last\"",
        "<https://hub/p1>; rel=\"prev\"; title=\"a, \\\"b\\\"; c\"\n<https://hub/p3>; REL = next",
        "120",
        "Sun, 06 Nov 1994 08:49:37 GMT",
    };
    auto options = fuzz::fromEnvironment(
        {.runs = 100000,
         .dictionary = {"<", ">", ";", ",", "\"", "\\", "rel", "=", "next", " ", "\t", "\n", "GMT"}});
    EXPECT_NO_THROW(fuzz::run(seeds, [](const std::string& input) {
        network::HTTPResponse response;
        size_t start = 0;
        for (;;) {  // one field per line
            size_t end = input.find('\n', start);
            // Without a further line break the count is npos, which takes the rest of the input.
            // An empty input therefore still adds one empty field.
            std::string field = input.substr(start, end == std::string::npos ? end : end - start);
            response.headers.add("Link", field);
            response.headers.add("Retry-After", field);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        // A link without an address is a valid outcome here; only an address that is present but
        // empty counts as a failure.
        if (auto next = nextPageLink(response, page()); next && next->address && next->address->absoluteString().empty())
            throw std::logic_error("an empty next page");
        // Written as a negated comparison so that NaN, for which every ordering test is false,
        // fails as well.
        if (auto seconds = retryAfterSeconds(response); seconds && !(*seconds >= 0))
            throw std::logic_error("a negative pause");
    }, options));
}

TEST(HubRepliesTest, HTMLIsRecognizedInTheFirst512BytesOnly) {
    // The text before the filler is 24 characters long, so the body has exactly 2000 bytes: the
    // page is recognized from its start although it runs far past the window.
    std::string doctype = "  \n<!DOCTYPE HTML><html>" + std::string(2000 - 24, 'x');
    EXPECT_TRUE(looksLikeHTML(bytes(doctype)));
    EXPECT_TRUE(looksLikeHTML(bytes("<?xml version=\"1.0\"?><Error/>")));
    // Two bytes of a UTF-8 byte order mark without the third are not white space, so the tag
    // behind them does not begin the body.
    EXPECT_TRUE(looksLikeHTML(bytes("\xef\xbb<html>")) == false);
    EXPECT_FALSE(looksLikeHTML(bytes(R"([{"path":"a"}])")));
    // The blanks fill the whole window of 512 bytes, and the tag starts one byte after it.
    EXPECT_FALSE(looksLikeHTML(bytes(std::string(513, ' ') + "<html>")));
    EXPECT_FALSE(looksLikeHTML({}));
}

TEST(HubRepliesTest, TheFirstLineOfABodyIsShownAsAMessageShowsIt) {
    // Only the escape byte itself is replaced in "\x1b[31m"; the printable "[31m" stays. In the
    // second row the carriage return before the line break is trimmed with the blanks.
    const std::pair<std::string, std::string> rows[] = {
        {"Cannot access gated repo.\nMore.", "Cannot access gated repo."},
        {"\r\n\n  Forbidden \r\nrest", "Forbidden"},
        {"{\"error\":\"Repository not found\"}", "{\"error\":\"Repository not found\"}"},
        {"bell\x07 and \x1b[31mescape", "bell\ufffd and \ufffd[31mescape"},
        {"bad \xff byte", "bad \ufffd byte"},
        {std::string(300, 'a'), std::string(200, 'a') + "\u2026"},
        {"", ""},
        {"\n\n", ""},
    };
    for (const auto& [body, line] : rows) EXPECT_EQ(firstBodyLine(bytes(body)), line) << body;
    // Only the first kFirstLineBytes bytes are looked at.
    EXPECT_EQ(firstBodyLine(bytes(std::string(kFirstLineBytes, '\n') + "late")), "");
}

TEST(HubRepliesTest, RetryAfterReadsSecondsOrAnHTTPDate) {
    // A negative number and a date in the past both become 0, while a leading blank makes the
    // value neither a number nor a date.
    const std::pair<std::string, std::optional<double>> rows[] = {
        {"120", 120.0}, {"1.5", 1.5}, {"-5", 0.0}, {" 120", std::nullopt},
        {"soon", std::nullopt}, {"Sun, 06 Nov 1994 08:49:37 GMT", 0.0},
    };
    for (const auto& [value, expected] : rows)
        EXPECT_EQ(retryAfterSeconds(replyWith("Retry-After", value)), expected) << value;
    auto ahead = retryAfterSeconds(replyWith("Retry-After", httpDateIn(30)));
    ASSERT_TRUE(ahead);
    // The date carries whole seconds only, so up to one second is lost to rounding; the rest of
    // the tolerance is for the time the calls take.
    EXPECT_NEAR(*ahead, 30, 1.5);
    // Beyond the clock's nanosecond range (year 2262), still far ahead.
    auto far = retryAfterSeconds(replyWith("Retry-After", "Fri, 31 Dec 9999 23:59:59 GMT"));
    ASSERT_TRUE(far);
    // The date is 253402300799 seconds after the epoch; less about 1.7e9 for the present, some
    // 2.517e11 remain. A result cut off at the year 2262 would be below 1e10.
    EXPECT_GT(*far, 2.5e11);
    EXPECT_FALSE(retryAfterSeconds(network::HTTPResponse{}));
}

}  // namespace
}  // namespace velomir
