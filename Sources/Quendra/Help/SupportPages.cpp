/*
 * Builds the two support addresses from the host in ProductHosts; each is parsed on its first
 * request and then kept, so the returned references stay valid between calls.
 */
#include "Sources/Quendra/Help/SupportPages.hpp"

#include "Sources/Quendra/Basics/ProductHosts.hpp"

#include <string>

namespace quendra::GetHelp {
namespace {

network::URL pageOnWebsite(const char* path) {
    return *network::URL::parse("https://" + std::string(ProductHosts::website) + path);
}

}  // namespace

const network::URL& supportPageURL() {
    static const network::URL page = pageOnWebsite("/support/");
    return page;
}

const network::URL& logSupportPageURL() {
    static const network::URL page = pageOnWebsite("/support/log/");
    return page;
}

}  // namespace quendra::GetHelp
