#include "Platform/Network/HTTPMessage.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace network {
namespace {

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

std::optional<std::string> HTTPHeaders::value(const std::string& name) const {
    for (const auto& [key, value] : fields_)
        if (sameName(key, name)) return value;
    return std::nullopt;
}

void HTTPHeaders::set(const std::string& name, std::string value) {
    std::erase_if(fields_, [&](const auto& field) { return sameName(field.first, name); });
    fields_.emplace_back(name, std::move(value));
}

void HTTPHeaders::add(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
}

int64_t HTTPResponse::expectedContentLength() const {
    auto text = headers.value("Content-Length");
    if (!text) return -1;
    int64_t length = -1;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), length);
    if (error != std::errc() || end != text->data() + text->size() || length < 0) return -1;
    return length;
}

}  // namespace network
