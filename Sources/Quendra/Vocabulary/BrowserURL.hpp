#pragma once
// The web browsers the application knows by their application identifiers: the address reader
// of website profiles reads only these, and links that would turn the microphone on are refused
// from them. On Linux an identifier is a desktop-file id (or WM_CLASS), so the browsers' Linux
// ids stand beside the reverse-domain ones, which Flatpak builds use too.
#include <set>
#include <string>

namespace quendra::BrowserURL {

// Compared exactly, case included.
const std::set<std::string>& browsers();

}  // namespace quendra::BrowserURL
