#pragma once
// The Privacy page over its view model: the permission rows, the History section (keeping it,
// how many to keep, the custom number, the storage line with Open History… and Clear, the speed
// totals note), the log switch and the usage counts switch. Its questions are window-modal
// message boxes that never block the loop; the delete buttons have the destructive role.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/SettingsWindow/RedrawSoon.hpp"

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;

namespace quendra {

class Caption;
class History;
class PrivacySettings;
class Settings;
class SettingsHighlight;

class PrivacyPage final : public QWidget {
public:
    struct Services {
        PrivacySettings& model;
        Settings& settings;
        History& history;
        SettingsHighlight& highlight;
        QWidget* permissionRows;             // taken over; none: the section has no rows
        std::function<void()> openHistory;   // the history window
        std::function<void()> openYourSpeed;
    };
    explicit PrivacyPage(Services services, QWidget* parent = nullptr);
    ~PrivacyPage() override;

    void refresh();
    QComboBox* keepPicker() const { return keep_; }
    QLineEdit* customField() const { return custom_; }
    QWidget* customRow() const { return customRow_; }
    QLabel* storageLine() const { return storage_; }
    QLabel* footnote() const { return footnote_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* yourSpeedButton() const { return yourSpeed_; }
    // The question on screen now, if any.
    QMessageBox* question() const { return question_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* anchored(const std::string& anchorID, QWidget* row);
    QWidget* historySection();
    void keepChosen(int index);
    void ask(const std::string& title, bool withDelete, std::function<void()> remove, std::function<void()> cancel);
    void askOlder(int age);

    Services services_;
    QCheckBox* keepHistory_ = nullptr;
    QComboBox* keep_ = nullptr;
    QWidget* customRow_ = nullptr;
    QLineEdit* custom_ = nullptr;
    QLabel* storage_ = nullptr;
    QLabel* footnote_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* yourSpeed_ = nullptr;
    QCheckBox* logText_ = nullptr;
    QCheckBox* usageCounts_ = nullptr;
    QMessageBox* question_ = nullptr;
    bool refreshing_ = false;
    RedrawSoon refreshSoon_{this, [this] { refresh(); }};
    std::vector<foundation::Subscription> subscriptions_;
};

}  // namespace quendra
