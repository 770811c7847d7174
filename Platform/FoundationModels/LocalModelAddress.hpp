#pragma once
// The address of the local model server, checked: dictated text never leaves this computer, so
// only a loopback address is taken (127.0.0.0/8 written as four numbers, ::1, or localhost,
// which libcurl resolves to the loopback itself), over http or https, without a user name,
// password, query or fragment. The base may be written with a trailing "/" or "/v1" (as
// OpenAI-style clients write it); both are dropped.
#include "Platform/Network/URL.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace foundationmodels {

// llama-server's own default.
inline constexpr std::string_view kDefaultLocalModelAddress = "http://127.0.0.1:8080";

struct LocalModelAddress {
    std::optional<network::URL> base;  // the server's base, without a trailing "/"
    std::string refusal;               // why there is none
};

LocalModelAddress checkLocalModelAddress(std::string_view text);

}  // namespace foundationmodels
