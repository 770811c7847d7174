/*
 * Keeps the state of a simulated desktop and acts on the keys its apps receive. Apps are found by
 * process id, while windows and fields draw their ids from one shared counter; windows and parent
 * elements hold only the ids of their fields, which live in a single map. Keys and typed text go
 * to the app's focused field, and pasting, typing and undo work through that field's undo stack.
 */
#include "Platform/Desktop/DesktopModel.hpp"

#include <algorithm>

#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/Pasteboard.hpp"

namespace desktop {

void replaceSelection(TextField& field, const std::string& text) {
    // Both ends are clamped to the text: on "abc", a start of 5 and length of 2 become 3 and 0, so
    // the text is appended.
    size_t start = std::min(field.selectionStart, field.value.size());
    size_t length = std::min(field.selectionLength, field.value.size() - start);
    field.value.replace(start, length, text);
    field.selectionStart = start + text.size();
    field.selectionLength = 0;
}

DesktopApp& DesktopModel::launch(appkit::RunningApplication info) {
    int32_t pid = info.processIdentifier;
    auto& app = apps_[pid];
    // Starts from an empty record, so windows and focus from an earlier app with the same process
    // id do not carry over.
    app = DesktopApp{};
    app.info = std::move(info);
    launchOrder_.push_back(pid);
    return app;
}

uint64_t DesktopModel::addWindow(int32_t pid, std::string title) {
    DesktopApp* owner = app(pid);
    // 0 stands for failure; it cannot clash with a real id, since the counter starts at 100.
    if (!owner) return 0;
    uint64_t id = nextId();
    // Growing this vector can move the windows, so a pointer from window() must not be kept across
    // this call.
    owner->windows.push_back(DesktopWindow{id, std::move(title), {}});
    return id;
}

uint64_t DesktopModel::addField(int32_t pid, uint64_t windowId, TextField field) {
    DesktopWindow* target = window(windowId);
    DesktopApp* owner = app(pid);
    if (!target || !owner) return 0;
    field.id = nextId();
    target->fields.push_back(field.id);
    if (!owner->focusedField) owner->focusedField = field.id;
    uint64_t id = field.id;
    fields_[id] = std::move(field);
    return id;
}

uint64_t DesktopModel::addElement(int32_t pid, uint64_t parentId, TextField element) {
    TextField* parent = field(parentId);
    // Tries the parent as an element first, then as a window; the shared counter keeps an id from
    // meaning both.
    if (!parent) {
        if (!window(parentId) || !app(pid)) return 0;
        element.id = nextId();
        window(parentId)->fields.push_back(element.id);
    } else {
        element.id = nextId();
        element.parent = parentId;
        parent->children.push_back(element.id);
    }
    uint64_t id = element.id;
    fields_[id] = std::move(element);
    return id;
}

void DesktopModel::focus(int32_t pid, uint64_t fieldId) {
    if (DesktopApp* owner = app(pid)) owner->focusedField = fieldId;
}

void DesktopModel::quit(int32_t pid) {
    // The app is only marked, not erased: app() then hides it, and the launch order can still look
    // it up.
    if (DesktopApp* gone = app(pid)) gone->info.isTerminated = true;
    if (front_ == pid) front_.reset();
}

DesktopApp* DesktopModel::app(int32_t pid) {
    auto found = apps_.find(pid);
    return found == apps_.end() || found->second.info.isTerminated ? nullptr : &found->second;
}

TextField* DesktopModel::field(uint64_t id) {
    auto found = fields_.find(id);
    return found == fields_.end() ? nullptr : &found->second;
}

DesktopWindow* DesktopModel::window(uint64_t id) {
    for (auto& [pid, app] : apps_)
        for (auto& window : app.windows)
            if (window.id == id) return &window;
    return nullptr;
}

std::optional<int32_t> DesktopModel::windowOwner(uint64_t windowId) const {
    for (auto& [pid, app] : apps_)
        for (auto& window : app.windows)
            if (window.id == windowId) return pid;
    return std::nullopt;
}

std::optional<uint64_t> DesktopModel::fieldWindow(uint64_t fieldId) const {
    // Up to the element that sits right under a window.
    for (auto found = fields_.find(fieldId); found != fields_.end() && found->second.parent;
         found = fields_.find(*found->second.parent))
        fieldId = *found->second.parent;
    // fieldId is now the topmost element, the only one a window lists. For field 103 in frame 102
    // in web area 101, the climb goes 102, then 101, and the window listing 101 is the answer.
    for (auto& [pid, app] : apps_)
        for (auto& window : app.windows)
            if (std::find(window.fields.begin(), window.fields.end(), fieldId) != window.fields.end()) return window.id;
    return std::nullopt;
}

bool DesktopModel::bringToFront(int32_t pid) {
    if (!app(pid)) return false;
    front_ = pid;
    return true;
}

std::vector<appkit::RunningApplication> DesktopModel::runningApplications() const {
    std::vector<appkit::RunningApplication> running;
    for (int32_t pid : launchOrder_) {
        // Entries are never erased from apps_, so at() finds every launched process id.
        const auto& app = apps_.at(pid);
        if (!app.info.isTerminated) running.push_back(app.info);
    }
    return running;
}

void DesktopModel::paste(DesktopApp& app, appkit::Pasteboard* source) {
    TextField* target = app.focusedField ? field(*app.focusedField) : nullptr;
    // Checked before the clipboard is read, so a paste that has nowhere to go does not make a lazy
    // item produce its text.
    if (!target || !target->editable || !source) return;
    // Reads the clipboard as a real app does, which makes a lazy item produce its text.
    auto text = source->string(appkit::pasteboardTypeString);
    if (!text) return;
    target->undoStack.push_back(target->value);
    replaceSelection(*target, *text);
}

void DesktopModel::type(DesktopApp& app, const std::string& text) {
    TextField* target = app.focusedField ? field(*app.focusedField) : nullptr;
    if (!target || !target->editable) return;
    // Saves the whole value once, however long the text, so a single undo takes all of it back.
    target->undoStack.push_back(target->value);
    replaceSelection(*target, text);
}

void DesktopModel::deliverKey(DesktopApp& app, const appkit::KeyChord& chord) {
    // Recorded before any handling, so chords the app does nothing with are listed too.
    app.keysReceived.push_back(chord);
    const appkit::KeyTarget terminal = appkit::keyTargetOf(app.info.bundleIdentifier.value_or(""));
    TextField* target = app.focusedField ? field(*app.focusedField) : nullptr;
    // The paste and undo chords depend on the kind of app, so they are worked out from its bundle
    // identifier for each key.
    auto pasteChord = appkit::linuxChord(appkit::KeyCode::v, appkit::ModifierFlag::command, terminal);
    auto undoChord = appkit::linuxChord(appkit::KeyCode::z, appkit::ModifierFlag::command, terminal);
    if (pasteChord && chord == *pasteChord) {
        paste(app, appkit::pasteSource(terminal) == appkit::PasteSource::primarySelection ? primary_ : &general_);
    } else if (undoChord && chord == *undoChord) {
        if (target && !target->undoStack.empty()) {
            target->value = target->undoStack.back();
            target->undoStack.pop_back();
            // Undo restores only the text; the old selection was not saved, so the caret goes to
            // the end.
            target->selectionStart = target->value.size();
            target->selectionLength = 0;
        }
    } else if (chord.keysym == "Return" && chord.modifiers == 0) {
        // Only a text area takes a line break; with another role, or no focused field, the key
        // counts as a send.
        if (target && target->role == "AXTextArea")
            replaceSelection(*target, "\n");
        else
            ++app.returnsPressed;
    }
}

}  // namespace desktop
