#include "Platform/Network/URLReference.hpp"

#include <optional>
#include <string_view>

namespace network {
namespace {

// The five parts of RFC 3986 appendix B; each optional part is present or not, as the
// resolution tells an empty part from a missing one.
struct Parts {
    std::optional<std::string> scheme, authority;
    std::string path;
    std::optional<std::string> query, fragment;
};

Parts split(std::string_view text) {
    Parts parts;
    // A scheme is letters, digits, "+", "-" and "." from a letter up to the first ":", before
    // any "/", "?" or "#".
    if (size_t colon = text.find(':'); colon != std::string_view::npos && colon > 0 &&
                                        colon < text.find_first_of("/?#")) {
        const std::string_view scheme = text.substr(0, colon);
        const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        bool valid = letter(scheme[0]);
        for (char c : scheme) valid = valid && (letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
        if (valid) {
            parts.scheme = std::string(scheme);
            text.remove_prefix(colon + 1);
        }
    }
    if (size_t hash = text.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    if (size_t question = text.find('?'); question != std::string_view::npos) {
        parts.query = std::string(text.substr(question + 1));
        text = text.substr(0, question);
    }
    if (text.starts_with("//")) {
        text.remove_prefix(2);
        const size_t slash = text.find('/');
        parts.authority = std::string(text.substr(0, slash));
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    }
    parts.path = std::string(text);
    return parts;
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view input) {
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            const size_t last = output.rfind('/');
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            const size_t end = input.find('/', input.starts_with("/") ? 1 : 0);
            output += input.substr(0, end);
            input = end == std::string_view::npos ? std::string_view() : input.substr(end);
        }
    }
    return output;
}

// RFC 3986 section 5.2.3.
std::string merge(const Parts& base, const std::string& path) {
    if (base.authority && base.path.empty()) return "/" + path;
    const size_t slash = base.path.rfind('/');
    return (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + path;
}

// RFC 3986 section 5.3.
std::string recompose(const Parts& parts) {
    std::string text;
    if (parts.scheme) text += *parts.scheme + ":";
    if (parts.authority) text += "//" + *parts.authority;
    text += parts.path;
    if (parts.query) text += "?" + *parts.query;
    if (parts.fragment) text += "#" + *parts.fragment;
    return text;
}

}  // namespace

std::optional<URL> resolveReference(const URL& base, const std::string& reference) {
    if (!reference.empty() && !URL::parse(reference)) return std::nullopt;
    const Parts r = split(reference);
    const Parts b = split(base.absoluteString());
    Parts t;
    // RFC 3986 section 5.2.2, strict: a reference's own scheme always counts.
    if (r.scheme) {
        t.scheme = r.scheme;
        t.authority = r.authority;
        t.path = removeDotSegments(r.path);
        t.query = r.query;
    } else {
        if (r.authority) {
            t.authority = r.authority;
            t.path = removeDotSegments(r.path);
            t.query = r.query;
        } else {
            if (r.path.empty()) {
                t.path = b.path;
                t.query = r.query ? r.query : b.query;
            } else {
                t.path = removeDotSegments(r.path.starts_with("/") ? r.path : merge(b, r.path));
                t.query = r.query;
            }
            t.authority = b.authority;
        }
        t.scheme = b.scheme;
    }
    t.fragment = r.fragment;
    return URL::parse(recompose(t));
}

}  // namespace network
