#include "Platform/FoundationModels/LocalModelAddress.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace foundationmodels {
namespace {

constexpr size_t kLongestAddress = 2048;

// Only numbers the resolver never sends to a name server: a dotted quad in 127/8, or an IPv6
// text that is ::1.
bool isLoopbackHost(const std::string& host) {
    if (host == "localhost") return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr address{};
        return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &address) == 1 &&
               std::memcmp(&address, &in6addr_loopback, sizeof address) == 0;
    }
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

LocalModelAddress refused(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

LocalModelAddress checkLocalModelAddress(std::string_view text) {
    const std::string example = " such as " + std::string(kDefaultLocalModelAddress);
    if (text.empty()) return refused("No address is given. Give the model server's address" + example + ".");
    if (text.size() > kLongestAddress) return refused("The address is too long.");
    auto url = network::URL::parse(std::string(text));
    if (!url) return refused("This is not a web address. Give the model server's address" + example + ".");
    if (url->scheme() != "http" && url->scheme() != "https")
        return refused("The address must start with http:// or https://.");
    if (url->host().empty())
        return refused("This is not a web address. Give the model server's address" + example + ".");
    if (url->hasUserInfo()) return refused("The address may not hold a user name or password.");
    if (!url->query().empty() || text.find_first_of("?#") != std::string_view::npos)
        return refused("The address may not hold a query or fragment: give only the server's base" + example + ".");
    if (!isLoopbackHost(url->host()))
        return refused("Only a model server on this computer can be used (127.0.0.1, ::1 or localhost), so "
                       "dictated text never leaves this computer.");

    std::string base(text);
    while (base.ends_with("/")) base.pop_back();
    if (base.ends_with("/v1")) base.resize(base.size() - 3);
    while (base.ends_with("/")) base.pop_back();
    auto checked = network::URL::parse(base);
    if (!checked) return refused("This is not a web address. Give the model server's address" + example + ".");
    return {std::move(checked), {}};
}

}  // namespace foundationmodels
