#pragma once
// HTTP requests and replies as plain values. Header names match without regard to case.
#include "Platform/Network/URL.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace network {

class HTTPHeaders {
public:
    // The first value of the header `name`, or nothing.
    std::optional<std::string> value(const std::string& name) const;
    // Replaces every header `name` with one holding `value`.
    void set(const std::string& name, std::string value);
    void add(std::string name, std::string value);
    const std::vector<std::pair<std::string, std::string>>& all() const noexcept { return fields_; }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

struct HTTPRequest {
    URL url;
    HTTPHeaders headers;
    // Idle limit in seconds: the request fails with "timed out" when nothing arrives for this
    // long (connecting included). It never limits a transfer that keeps moving. 0: no limit.
    double timeoutInterval = 60;
    // The most body bytes this call takes; 0: no limit. A reply announcing a longer body
    // ("Content-Length") fails before any of it arrives, one sending more fails at the chunk
    // that passes the limit; both with URLErrorCode::dataLengthExceedsMaximum.
    uint64_t maximumBodyLength = 0;
};

struct HTTPResponse {
    URL url;  // the address that answered, after redirects
    int statusCode = 0;
    HTTPHeaders headers;

    // The "Content-Length" of the reply, or -1 when it gives none.
    int64_t expectedContentLength() const;
};

}  // namespace network
