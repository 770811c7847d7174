#pragma once
// The world the in-memory desktop plays: running applications (this one among them) with their
// windows and text fields, which one is in front, and what each app does with the keys it is
// sent. Shared by the in-memory workspace, accessibility, keyboard and application, so they all
// agree. Text offsets are UTF-8 bytes. Touched from the test's (main) thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Geometry.hpp"
#include "Platform/AppKit/ShortcutTable.hpp"
#include "Platform/AppKit/Workspace.hpp"

namespace appkit {
class Pasteboard;
}

namespace desktop {

struct TextField {
    uint64_t id = 0;
    std::string role = "AXTextField";  // "AXTextArea", "AXSecureTextField", "AXComboBox", "AXWebArea"...
    std::string subrole;
    std::string value;
    size_t selectionStart = 0, selectionLength = 0;
    bool editable = true;
    std::optional<std::string> url;    // a web area's address
    std::optional<std::string> description;  // AXDescription
    std::optional<appkit::Point> position;   // AXPosition and AXSize: the element's frame
    std::optional<appkit::Size> size;
    std::optional<std::vector<std::string>> classes;  // AXDOMClassList
    std::vector<std::string> undoStack;  // values before each paste
    // Elements form trees under a window: a web area holding frames, a toolbar holding the
    // address bar. An element without a parent element sits right under its window.
    std::optional<uint64_t> parent;
    std::vector<uint64_t> children;
    double answerSeconds = 0;  // longer than the element's time-out: it times out
    bool isSecure() const { return role == "AXSecureTextField"; }
};

struct DesktopWindow {
    uint64_t id = 0;
    std::string title;
    std::vector<uint64_t> fields;
};

struct DesktopApp {
    appkit::RunningApplication info;
    std::vector<DesktopWindow> windows;
    std::optional<uint64_t> focusedField;
    double accessibilityAnswerSeconds = 0;  // longer than an element's time-out: it times out
    std::map<std::string, bool> switches;   // AXManualAccessibility, AXEnhancedUserInterface
    std::vector<appkit::KeyChord> keysReceived;  // key downs, as Linux chords
    double keyResponseSeconds = 0;  // how long the app takes to act on a key; 0 acts at once
    int returnsPressed = 0;  // Return in a single-line field (a send)
};

class DesktopModel {
public:
    explicit DesktopModel(appkit::Pasteboard& general) : general_(general) {}
    // The primary selection, which the xterm family pastes (none: they paste nothing).
    void setPrimarySelection(appkit::Pasteboard* primary) { primary_ = primary; }

    // Scripting.
    DesktopApp& launch(appkit::RunningApplication info);
    uint64_t addWindow(int32_t pid, std::string title);
    uint64_t addField(int32_t pid, uint64_t windowId, TextField field);  // focused when it is the first
    // An element under another element (or under a window, as addField); never focused by itself.
    uint64_t addElement(int32_t pid, uint64_t parentId, TextField element);
    void focus(int32_t pid, uint64_t fieldId);
    void quit(int32_t pid);

    // What the services read and do.
    DesktopApp* app(int32_t pid);
    TextField* field(uint64_t id);
    DesktopWindow* window(uint64_t id);
    std::optional<int32_t> windowOwner(uint64_t windowId) const;
    std::optional<uint64_t> fieldWindow(uint64_t fieldId) const;
    std::optional<int32_t> frontPid() const { return front_; }
    // False when the app is not running.
    bool bringToFront(int32_t pid);
    // Delivers one key down, as an app would act on it: paste, undo, Return.
    void deliverKey(DesktopApp& app, const appkit::KeyChord& chord);
    // Text typed as keys into the app's focused field, undone as one.
    void type(DesktopApp& app, const std::string& text);
    std::vector<appkit::RunningApplication> runningApplications() const;

    uint64_t nextId() { return nextId_++; }

private:
    void paste(DesktopApp& app, appkit::Pasteboard* source);
    appkit::Pasteboard& general_;
    appkit::Pasteboard* primary_ = nullptr;
    std::map<int32_t, DesktopApp> apps_;  // by process id
    std::vector<int32_t> launchOrder_;
    std::map<uint64_t, TextField> fields_;
    std::optional<int32_t> front_;
    uint64_t nextId_ = 100;  // below are the fixed ids of the system-wide and application elements
};

// Writes `text` over the field's selection and leaves the caret after it.
void replaceSelection(TextField& field, const std::string& text);

}  // namespace desktop
