#pragma once
// What keeps our clipboard after we quit. Where no clipboard manager takes it over, a clipboard
// goes with its owner (Wayland's data-control forgets it, an X selection has no owner left), so
// the copy of the user's clipboard we put back after a paste would go with us. At quit, a
// clipboard that is still ours is handed to a small process of its own (the keeper): our
// executable started again in its own session in its keeper's mode, given every type we offer
// with its data on its standard input. It sets the clipboard to that on the same desktop, says
// "holding" on its standard output, serves the reads and ends when another client sets the
// clipboard or the desktop goes.
//
// The hand-over's format: for each type, its name and a newline, the data's length in decimal
// and a newline, then the data; types are at most 256 bytes without newlines, at most 64 of
// them, 64 MiB of data in all.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace appkit {
class Pasteboard;
}

namespace qtdesktop {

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

// A clipboard still ours: each type we offer with its data (a pasteboard's ownedContents()).
using OwnedClipboard = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Starts the keeper (`command`: the program's path and its arguments) with `contents` (the types
// past the bounds left out) and waits until it holds the clipboard, at most two seconds. Logs one
// line beginning "clipboard: " saying what happened; false when nothing was handed over.
bool handClipboardToKeeper(OwnedClipboard contents, const std::vector<std::string>& command,
                           const std::function<void(const std::string&)>& log);

// The clipboard of the desktop the keeper runs on: its pasteboard, whether the desktop is still
// there, and what both need alive (the toolkit's application, the connection).
struct KeeperClipboard {
    std::shared_ptr<void> session;
    std::shared_ptr<appkit::Pasteboard> pasteboard;
    std::function<bool()> connected;
};

// The keeper's whole run, reading the hand-over from `input`, opening the desktop's clipboard with
// `open` and saying "holding" on `output`: status 0 once the clipboard was set and later replaced
// or the desktop gone, 1 when the hand-over was unreadable or `open` gave no clipboard.
int runClipboardKeeper(int input, int output, const std::function<std::optional<KeeperClipboard>()>& open);

}  // namespace qtdesktop
