#pragma once
// The dictation state of the application: recording (held or hands-free), loading (no
// dictation, the speech model not ready), idle (ready) or processing a finished recording.
#include <string>

namespace quendra {

struct DictationState {
    enum class Case { recording, loading, idle, processing };
    Case value = Case::loading;
    bool handsFree = false;  // for a recording

    static DictationState recording(bool handsFree) { return {Case::recording, handsFree}; }
    static DictationState loading() { return {Case::loading, false}; }
    static DictationState idle() { return {Case::idle, false}; }
    static DictationState processing() { return {Case::processing, false}; }

    bool isRecording() const { return value == Case::recording; }
    // No dictation runs (loading or idle).
    bool isAtRest() const { return value == Case::loading || value == Case::idle; }
    // As the state prints itself: "idle", "processing", "recording(handsFree: true)".
    std::string description() const;
    bool operator==(const DictationState&) const = default;
};

}  // namespace quendra
