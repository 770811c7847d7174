#pragma once
// The AI Agents page: the transcribe skill for command-running agents. "Add Skill to Claude
// Code" writes it into the home's Claude skills folder (then "Update Claude Code Skill" and "Show
// in Finder"), "Copy Skill" puts its text on the pasteboard as one plain string ("Copied" for
// 2 s), and a failed write shows its reason. Whether the skill is installed is read when the page
// is built and after an install through it.
#include "Platform/Foundation/TimerHandle.hpp"

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPushButton;

namespace appkit {
class Pasteboard;
class Workspace;
}
namespace foundation {
class MainLoop;
}

namespace quendra {

class Caption;

class AgentInstructions final : public QWidget {
public:
    struct Services {
        appkit::Pasteboard& pasteboard;
        appkit::Workspace& workspace;  // shows the file in the file manager
        foundation::MainLoop& loop;
        std::filesystem::path home;
    };
    static constexpr double kCopiedSeconds = 2.0;

    explicit AgentInstructions(Services services, QWidget* parent = nullptr);
    ~AgentInstructions() override;

    void install();
    void copySkill();
    void showInFinder();

    bool installed() const { return installed_; }
    bool copied() const { return copied_; }
    const std::optional<std::string>& problem() const { return problem_; }
    std::filesystem::path skillFile() const;
    QPushButton* installButton() const { return install_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* showButton() const { return show_; }
    Caption* problemCaption() const { return problemCaption_; }
    Caption* placeCaption() const { return place_; }

private:
    void refresh();

    Services services_;
    bool installed_ = false;
    bool copied_ = false;
    std::optional<std::string> problem_;
    QPushButton* install_;
    QPushButton* copy_;
    QPushButton* show_;
    Caption* problemCaption_;
    Caption* place_;
    std::vector<foundation::TimerHandle> resets_;
};

}  // namespace quendra
