/*
 * Builds, reads back and deletes the desktop entry that starts the application at login.
 * Registering turns the executable and its arguments into one Exec value, quoting each argument
 * and then escaping the whole, and hands the finished text to an atomic write. Asking for the
 * status parses the file again, so the file is the only record of the state and nothing is cached
 * between calls.
 */
#include "Platform/ServiceManagement/LoginItem.hpp"

#include <cerrno>
#include <system_error>

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"

namespace servicemanagement {
namespace {

// Characters that make an Exec argument need quotes, and those escaped inside the quotes.
constexpr std::string_view needsQuoting = " \t\n\"'\\><~|&;$*?#()`";
constexpr std::string_view escapedInQuotes = "\"`$\\";

// Doubles "%" first, since a single one starts a field code in an Exec line. Quotes follow only
// when a character asks for them or the argument is empty: /opt/100%/q becomes /opt/100%%/q
// without quotes, while an empty argument becomes "" so that it still counts as one.
std::string quotedArgument(const std::string& argument) {
    std::string text;
    for (char c : argument) text += c == '%' ? std::string("%%") : std::string(1, c);
    if (!text.empty() && text.find_first_of(needsQuoting) == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (escapedInQuotes.find(c) != std::string_view::npos) quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The value of `key` in the [Desktop Entry] group; empty when absent.
std::string entryValue(const std::string& text, const std::string& key) {
    // Keys count only between the [Desktop Entry] header and the next header, so a Hidden=true
    // under [Desktop Action x] is passed over.
    bool inEntry = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // With CRLF line ends, a "\r" left in place would keep the header and values such as
        // "true" from matching.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // Spaces around "=" are dropped: "Hidden = True" gives the name Hidden and the value True.
        // The first line with the key wins.
        std::string name = line.substr(0, equals);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name != key) continue;
        std::string value = line.substr(equals + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        return value;
    }
    return {};
}

}  // namespace

std::string desktopExecValue(const std::vector<std::string>& arguments) {
    std::string value;
    for (const auto& argument : arguments) {
        if (!value.empty()) value += ' ';
        value += quotedArgument(argument);
    }
    // The string-value escape comes on top of the quoting.
    std::string escaped;
    // For the argument a\b the quoting gives "a\\b" and this pass "a\\\\b", four backslashes in
    // the file for one. A reader undoes the string escape first, so it has to be applied last.
    for (char c : value) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

// The fallback icon reads the member desktopId_, as the parameter has been moved from by then;
// this relies on desktopId_ being declared before icon_.
XDGAutostartLoginItem::XDGAutostartLoginItem(std::string desktopId, std::filesystem::path executable,
                                             std::vector<std::string> arguments, std::string icon)
    : desktopId_(std::move(desktopId)),
      executable_(std::move(executable)),
      arguments_(std::move(arguments)),
      icon_(icon.empty() ? desktopId_ : std::move(icon)) {}

std::filesystem::path XDGAutostartLoginItem::entryPath() const {
    return foundation::Folders::configuration() / "autostart" / (desktopId_ + ".desktop");
}

LoginItemStatus XDGAutostartLoginItem::status() const {
    const auto path = entryPath();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return LoginItemStatus::notRegistered;
    const std::string text = foundation::readFileText(path);
    // Either key alone switches the entry off. An absent key comes back empty and matches neither
    // word, so an entry with neither key is enabled.
    if (foundation::asciiLowercased(entryValue(text, "Hidden")) == "true") return LoginItemStatus::disabledByUser;
    if (foundation::asciiLowercased(entryValue(text, "X-GNOME-Autostart-enabled")) == "false")
        return LoginItemStatus::disabledByUser;
    return LoginItemStatus::enabled;
}

void XDGAutostartLoginItem::registerItem() {
    // Checked before anything is written, so a refused path leaves an existing entry as it was.
    if (!executable_.is_absolute())
        throw foundation::Error(foundation::kCocoaErrorDomain, foundation::CocoaErrorCode::fileWriteUnknown,
                                "the login item needs the executable's absolute path, not " + executable_.string(),
                                entryPath());
    std::vector<std::string> command{executable_.string()};
    command.insert(command.end(), arguments_.begin(), arguments_.end());
    // The whole text is replaced, not edited, which is how a Hidden=true set by the desktop
    // disappears on registering.
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Quendra\n"
                              "Comment=Starts Quendra at login\n"
                              "Exec=" +
                              desktopExecValue(command) +
                              "\n"
                              "Icon=" +
                              icon_ +
                              "\n"
                              "Terminal=false\n"
                              "X-GNOME-Autostart-enabled=true\n";
    const auto path = entryPath();
    try {
        foundation::writeFileAtomically(path, entry);
    } catch (const foundation::Error& error) {
        // Domain and code are passed on unchanged, so callers can still tell causes apart; the
        // message gains the entry's path.
        throw foundation::Error(error.domain(), error.code(),
                                "could not write the login item " + path.string() + ": " + error.what(), path);
    }
}

void XDGAutostartLoginItem::unregisterItem() {
    const auto path = entryPath();
    std::error_code error;
    // A missing file makes remove return false without setting the error, so unregistering twice
    // is fine.
    std::filesystem::remove(path, error);  // one unlink: the entry is there or gone
    if (error)
        throw foundation::Error(foundation::kCocoaErrorDomain, foundation::CocoaErrorCode::fileWriteUnknown,
                                "could not remove the login item " + path.string() + ": " + error.message(), path);
}

}  // namespace servicemanagement
