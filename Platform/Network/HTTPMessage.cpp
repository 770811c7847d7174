/*
 * Looks up, replaces and appends headers in one ordered list that may hold a name several times,
 * comparing names as ASCII text.
 */
#include "Platform/Network/HTTPMessage.hpp"

#include "Platform/Foundation/AsciiText.hpp"

#include <algorithm>
#include <charconv>

namespace network {
// Header names are ASCII; their case never follows the process locale.
using foundation::equalsIgnoringAsciiCase;

std::optional<std::string> HTTPHeaders::value(const std::string& name) const {
    for (const auto& [key, value] : fields_)
        if (equalsIgnoringAsciiCase(key, name)) return value;
    return std::nullopt;
}

void HTTPHeaders::set(const std::string& name, std::string value) {
    std::erase_if(fields_, [&](const auto& field) { return equalsIgnoringAsciiCase(field.first, name); });
    fields_.emplace_back(name, std::move(value));
}

void HTTPHeaders::add(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
}

// The whole value must be one non-negative number, since from_chars stops quietly at the first
// other character: "12, 12" gives -1, not 12, as does a number too big for int64_t.
int64_t HTTPResponse::expectedContentLength() const {
    auto text = headers.value("Content-Length");
    if (!text) return -1;
    int64_t length = -1;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), length);
    if (error != std::errc() || end != text->data() + text->size() || length < 0) return -1;
    return length;
}

}  // namespace network
