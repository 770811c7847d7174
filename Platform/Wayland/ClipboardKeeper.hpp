#pragma once
// What keeps our data-control clipboard after we quit. Wayland forgets a selection when its
// owner goes, so the copy of the user's clipboard we put back after a paste would go with us
// where no clipboard manager takes it over. At quit, a clipboard that is still ours is handed to a
// small process of its own (the keeper): our executable started again in its own session in its
// keeper's mode, given every type we offer with its data on its standard input. It sets
// the clipboard to that, says "holding" on its standard output, serves the reads and ends when
// another client sets the clipboard or the compositor goes.
//
// The hand-over's format: for each type, its name and a newline, the data's length in decimal
// and a newline, then the data; types are at most 256 bytes without newlines, at most 64 of
// them, 64 MiB of data in all.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace waylanddesktop {

class WaylandPasteboard;

struct KeptType {
    std::string type;
    std::vector<uint8_t> bytes;
    bool operator==(const KeptType&) const = default;
};

inline constexpr size_t kKeptTypesMaximum = 64;
inline constexpr size_t kKeptTypeNameMaximum = 256;
inline constexpr size_t kKeptBytesMaximum = size_t(64) << 20;

std::string encodeKeptClipboard(const std::vector<KeptType>& types);
// None when the text is not the format above or goes past its bounds.
std::optional<std::vector<KeptType>> decodeKeptClipboard(std::string_view text);

// Starts the keeper (`command`: the program's path and its arguments) when the clipboard is still
// ours and waits until it holds the clipboard, at most two seconds. Logs one line beginning
// "clipboard: " saying what happened; false when nothing was handed over.
bool handClipboardToKeeper(WaylandPasteboard& pasteboard, const std::vector<std::string>& command,
                           const std::function<void(const std::string&)>& log);

// The keeper's whole run, reading the hand-over from `input` and saying "holding" on `output`:
// status 0 once the clipboard was set and later replaced or the compositor gone, 1 when the
// hand-over was unreadable or the compositor has no data-control clipboard.
int runClipboardKeeper(int input, int output);

}  // namespace waylanddesktop
