#pragma once
// The web browsers the application knows by their application identifiers: the address reader
// of website profiles reads only these, and links that would turn the microphone on are refused
// from them. What counts as a web address in a browser's address bar is decided here too. On Linux an identifier is a desktop-file id (or WM_CLASS), so the browsers' Linux
// ids stand beside the reverse-domain ones, which Flatpak builds use too.
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace network {
class URL;
}

namespace quendra::BrowserURL {

// Compared exactly, case included.
const std::set<std::string>& browsers();

// The normalised host of an "http" or "https" address; nothing for other schemes, an address
// without a host, or a host that names no domain.
std::optional<std::string> webHost(const network::URL& address);
// Whether an address bar's text reads as a web address rather than a search or a sentence.
bool looksLikeAddress(std::string_view text);

}  // namespace quendra::BrowserURL
