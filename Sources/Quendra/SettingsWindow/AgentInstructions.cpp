/*
 * Everything the page shows follows from three values: whether the skill file exists, whether a
 * copy was just made, and the last failure. Each action changes them and then calls refresh(),
 * which rewrites every label and caption that can change. The existence check runs once, in the
 * constructor; later only a successful install() changes that value. The copied state is undone by
 * a timer on the main loop.
 */
#include "Sources/Quendra/SettingsWindow/AgentInstructions.hpp"

#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/Transcription/AgentSkill.hpp"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>

namespace quendra {

// The two buttons whose text depends on state start blank; refresh() at the end of the constructor
// names them. The widgets made here have no parent until the layouts below adopt them.
AgentInstructions::AgentInstructions(Services services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      install_(new QPushButton),
      copy_(new QPushButton),
      show_(new QPushButton("Show in Files")),
      problemCaption_(new Caption("")),
      place_(new Caption("")) {
    // With an error_code, exists() returns false instead of throwing when the path can't be
    // examined, so the page then opens as not installed.
    std::error_code error;
    installed_ = std::filesystem::exists(skillFile(), error);

    auto* page = new QVBoxLayout(this);
    auto* box = new QGroupBox("AI Agents", this);
    auto* rows = new QVBoxLayout(box);
    auto* intro = new QLabel("AI agents that run commands, like Claude Code, Codex or Cursor, can transcribe recordings "
                             "with Quendra. Give them this skill and ask for a transcript.",
                             box);
    intro->setWordWrap(true);
    rows->addWidget(intro);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(install_);
    buttons->addWidget(copy_);
    buttons->addWidget(show_);
    buttons->addStretch();
    rows->addLayout(buttons);
    rows->addWidget(problemCaption_);
    rows->addWidget(place_);
    rows->addWidget(new Caption("The audio is transcribed on this computer. The text then goes wherever your agent sends it.", box));
    page->addWidget(box);
    page->addStretch();
    connect(install_, &QPushButton::clicked, this, [this] { install(); });
    connect(copy_, &QPushButton::clicked, this, [this] { copySkill(); });
    connect(show_, &QPushButton::clicked, this, [this] { showInFinder(); });
    refresh();
}

// The reset callbacks capture this page, so those still waiting are invalidated before it goes
// away.
AgentInstructions::~AgentInstructions() {
    for (const foundation::TimerHandle& reset : resets_) reset.invalidate();
}

std::filesystem::path AgentInstructions::skillFile() const { return services_.home / agentSkillRelativePath(); }

// The state changes only after installAgentSkill() returned. If it throws, installed_ keeps its
// former value: a failed update still offers "Update Claude Code Skill" and the Show button, with
// the reason below, while a failed first install still offers to add. A success also clears an
// earlier failure.
void AgentInstructions::install() {
    try {
        installAgentSkill();
        installed_ = true;
        problem_.reset();
    } catch (const std::exception& failure) {
        problem_ = "Couldn't save the skill: " + std::string(failure.what());
    }
    refresh();
}

void AgentInstructions::copySkill() {
    services_.pasteboard.clearContents();
    services_.pasteboard.setString(agentSkillText(agentSkillExecutablePath()));
    copied_ = true;
    refresh();
    // Each copy schedules its own reset, as the label promises two seconds after the latest.
    resets_.push_back(services_.loop.postAfter(kCopiedSeconds, [this] {
        copied_ = false;
        refresh();
    }));
}

void AgentInstructions::showInFinder() { services_.workspace.showInFileManager({skillFile()}); }

// Reads state and changes none, so it can be called after any action and as often as needed.
void AgentInstructions::refresh() {
    install_->setText(installed_ ? "Update Claude Code Skill" : "Add Skill to Claude Code");
    copy_->setText(copied_ ? "Copied" : "Copy Skill");
    // Before an install there is no file for the file manager to show.
    show_->setVisible(installed_);
    problemCaption_->setTextValue(problem_.value_or(""));
    // Hidden rather than just emptied, as a hidden widget takes no room in the column.
    problemCaption_->setVisible(problem_.has_value());
    const std::string name(agentSkillName);
    place_->setTextValue(installed_ ? "Installed in ~/.claude/skills/" + name +
                                          ". For other agents, copy the skill into their skills or instructions folder."
                                    : "Adds ~/.claude/skills/" + name +
                                          "/SKILL.md. For other agents, copy the skill into their skills or instructions "
                                          "folder.");
}

}  // namespace quendra
