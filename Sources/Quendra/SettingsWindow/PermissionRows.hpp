#pragma once
// The two grants dictation needs, as the Privacy page shows them: Microphone and Accessibility,
// each with a green check when granted, else a warning and "Allow…". The grants are read when
// the rows are made and every second while they are on screen (reading the kept grant, never
// opening a capture). "Allow…" for the microphone asks the system when it was never asked, else
// opens the permission guide; for accessibility it opens the guide.
#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/TimerHandle.hpp"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace foundation {
class MainLoop;
}

namespace quendra {

enum class PermissionKind { microphone, accessibility };

struct PermissionGrants {
    std::function<coreaudio::AuthorizationStatus()> microphone;
    std::function<void()> requestMicrophone;  // the system's own question
    std::function<bool()> accessibility;      // trusted, asked without a prompt
    std::function<void(PermissionKind)> showGuide;
};

class PermissionRow final : public QWidget {
public:
    PermissionRow(const char* title, const char* detail, std::function<void()> allow, QWidget* parent = nullptr);
    void setGranted(bool granted);
    bool granted() const { return granted_; }
    QPushButton* allowButton() const { return allow_; }

private:
    QLabel* symbol_;
    QPushButton* allow_;
    bool granted_ = false;
};

class PermissionRows final : public QWidget {
public:
    static constexpr double kRefreshSeconds = 1.0;

    PermissionRows(PermissionGrants grants, foundation::MainLoop& loop, QWidget* parent = nullptr);
    ~PermissionRows() override;

    void refresh();
    void allowMicrophone();
    PermissionRow* microphoneRow() const { return microphone_; }
    PermissionRow* accessibilityRow() const { return accessibility_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    PermissionGrants grants_;
    foundation::MainLoop& loop_;
    PermissionRow* microphone_;
    PermissionRow* accessibility_;
    foundation::TimerHandle timer_;
    foundation::TimerHandle guide_;
};

}  // namespace quendra
