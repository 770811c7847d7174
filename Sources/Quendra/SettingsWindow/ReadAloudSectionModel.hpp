#pragma once
// What the General page's Read Aloud section shows of the Read Aloud switch and the reading
// voice, and what its controls do. It holds no state of its own: everything comes from the
// settings and the reading voice, and every control calls into them with the reason
// "Settings › General". The reading voice is chosen beside the system voice; Kokoro's reading
// voice also takes a voice file. Main loop only.
#include "Platform/Foundation/Observers.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quendra {

class ReadingVoice;
class Settings;

class ReadAloudSectionModel {
public:
    enum class Action { download, cancel, tryAgain, playSample, remove, voiceFile };
    struct Button {
        std::string title;
        Action action = Action::download;
        bool operator==(const Button&) const = default;
    };
    static constexpr const char* kReason = "Settings \u203A General";
    static constexpr const char* kVoiceTitle = "Reading voice (English)";
    // The two voices a read takes, in the picker's order.
    static constexpr const char* kNaturalVoice = "Natural";
    static constexpr const char* kSystemVoice = "System";
    static constexpr const char* kVoiceFileButton = "Voice File…";

    // `speak` reads a text aloud (the sample); `chooseVoiceFile` asks for a voice file (nothing:
    // the user cancelled; empty function: no such button).
    ReadAloudSectionModel(Settings& settings, ReadingVoice& voice, std::function<void(const std::string&)> speak,
                          std::function<std::optional<std::filesystem::path>()> chooseVoiceFile = {});

    // The switch: on while Read Aloud is on or waits for its voice; its caption.
    bool switchOn() const;
    std::string switchCaption() const;
    void setSwitch(bool on);

    // The reading voice's row: the checkmark once installed, the status line, the progress
    // while downloading, the buttons of the state.
    bool checkmark() const;
    std::string status() const;
    std::optional<double> progress() const;
    std::vector<Button> buttons() const;
    void press(Action action);
    // The voice picker: the natural voice (true) or the system voice; choosing the natural voice
    // fetches it when it is not here.
    bool naturalVoiceChosen() const;
    void chooseVoice(bool natural);

    // The section came on screen: the voice is looked for on disk again.
    void appeared();
    // Told after any change of the settings or the voice (the settings tell before theirs).
    [[nodiscard]] std::vector<foundation::Subscription> subscribeChanges(std::function<void()> changed);

private:
    Settings& settings_;
    ReadingVoice& voice_;
    std::function<void(const std::string&)> speak_;
    std::function<std::optional<std::filesystem::path>()> chooseVoiceFile_;
};

}  // namespace quendra
