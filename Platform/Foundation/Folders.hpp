#pragma once
// The user's standard folders, mapped onto the XDG base directories. Every call reads the
// environment afresh, so tests redirect all of them through HOME and the XDG variables.
#include <filesystem>

namespace foundation::Folders {

std::filesystem::path home();               // $HOME, else the password database entry
// $XDG_DATA_HOME, default ~/.local/share; empty when neither gives an absolute path (a home
// of "relative/dir"): there is no data folder then, and nothing may land below the working one.
std::filesystem::path applicationSupport();
std::filesystem::path logs();               // $XDG_STATE_HOME, default ~/.local/state
std::filesystem::path caches();             // $XDG_CACHE_HOME, default ~/.cache
std::filesystem::path configuration();      // $XDG_CONFIG_HOME, default ~/.config
std::filesystem::path temporary();          // $TMPDIR, default /tmp

}  // namespace foundation::Folders
