#pragma once
// Starting the application at login. On Linux the login item is an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<desktop id>.desktop, that runs the executable by its absolute
// path; it is written and removed atomically, and read back honouring what the desktop's own
// settings write into it to switch it off (Hidden=true, X-GNOME-Autostart-enabled=false), since
// GNOME and KDE disable an entry by rewriting it, not by removing it.
#include <filesystem>
#include <string>
#include <vector>

namespace servicemanagement {

enum class LoginItemStatus {
    notRegistered,   // no entry
    enabled,         // the entry starts the application at login
    disabledByUser,  // an entry that the desktop's settings switched off
};

class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual LoginItemStatus status() const = 0;
    // Writes the entry (switching a disabled one back on); throws foundation::Error naming the file.
    virtual void registerItem() = 0;
    // Removes the entry; none is not an error. Throws foundation::Error naming the file.
    virtual void unregisterItem() = 0;
};

// The Exec value that runs exactly these arguments: each one quoted where the Desktop Entry
// Specification asks for it, "%" doubled, and the string-value escape of backslashes applied.
std::string desktopExecValue(const std::vector<std::string>& arguments);

class XDGAutostartLoginItem final : public LoginItem {
public:
    // `executable` must be absolute: the session starts it from an unknown folder. The entry runs
    // it with `arguments`; its Icon= is `icon`, or the desktop id when empty.
    XDGAutostartLoginItem(std::string desktopId, std::filesystem::path executable,
                          std::vector<std::string> arguments = {}, std::string icon = {});
    std::filesystem::path entryPath() const;  // follows $XDG_CONFIG_HOME at every call

    LoginItemStatus status() const override;
    void registerItem() override;
    void unregisterItem() override;

private:
    std::string desktopId_;
    std::filesystem::path executable_;
    std::vector<std::string> arguments_;
    std::string icon_;
};

class MemoryLoginItem final : public LoginItem {
public:
    LoginItemStatus status() const override { return status_; }
    void registerItem() override { status_ = LoginItemStatus::enabled; }
    void unregisterItem() override { status_ = LoginItemStatus::notRegistered; }
    void disableByUser() { status_ = LoginItemStatus::disabledByUser; }

private:
    LoginItemStatus status_ = LoginItemStatus::notRegistered;
};

}  // namespace servicemanagement
