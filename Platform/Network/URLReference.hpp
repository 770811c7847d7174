#pragma once
// A reference ("?cursor=2", "../b", "//host/x", or a whole address) resolved against the
// address of the document it came from, as RFC 3986 section 5 says: the reference's parts
// override the base's from the first one it has, and "." and ".." segments are removed.
#include "Platform/Network/URL.hpp"

#include <optional>
#include <string>

namespace network {

// The target address; nothing when `reference` is no well-formed address or reference, or
// when the result is none.
std::optional<URL> resolveReference(const URL& base, const std::string& reference);

}  // namespace network
