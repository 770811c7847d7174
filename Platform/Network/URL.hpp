#pragma once
// A web address, parsed the strict way: no blanks, control characters or characters that
// addresses must escape, a well-formed percent escape, an optional scheme and authority. A
// reference without a scheme ("/api/models/x") parses too, as a relative address.
#include <optional>
#include <string>

namespace network {

class URL {
public:
    // Nothing when `text` is empty or not a well-formed address.
    static std::optional<URL> parse(const std::string& text);

    const std::string& absoluteString() const noexcept { return text_; }
    const std::string& scheme() const noexcept { return scheme_; }  // lower case, may be empty
    const std::string& user() const noexcept { return user_; }
    const std::string& host() const noexcept { return host_; }  // lower case, may be empty
    std::optional<int> port() const noexcept { return port_; }  // only when written
    const std::string& path() const noexcept { return path_; }
    const std::string& query() const noexcept { return query_; }  // without "?"
    bool hasUserInfo() const noexcept { return hasUserInfo_; }

    // The host is this machine's loopback interface (127.0.0.0/8, ::1 or "localhost").
    bool isLoopback() const;

    bool operator==(const URL& other) const { return text_ == other.text_; }

private:
    std::string text_, scheme_, user_, host_, path_, query_;
    std::optional<int> port_;
    bool hasUserInfo_ = false;
};

// `text` with the user information ("user:password@") of its authority cut out, whether or
// not it parses as an address, so credentials never reach a log line.
std::string withoutUserInfo(const std::string& text);

// `path` with every byte a URL path may not hold as it is written as a percent escape
// (letters, digits, "-._~", "!$&'()*+,;=:@" and "/" stay).
std::string percentEncodedPath(const std::string& path);

}  // namespace network
