#pragma once
// The Voice Commands page of the Settings window: the wake-word switch, the advanced wake word
// options (AirPods, the wake word, the command word), one card per offered command with its
// switch, phrase editor and practice, and the link to the shortcut sheet. Every control reads and
// writes the settings through the voice command table or the settings' own setters, so a change
// is stored at once; the page follows every settings and microphone change.
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Settings/VoiceCommand.hpp"
#include "Sources/Quendra/SettingsWindow/RedrawSoon.hpp"

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quendra {

class KeyValueStore;
class MicRouter;
class PowerStatusLine;
class PracticeSheet;
class Settings;
class WordNoticeBoard;

// The explanation's Markdown (only ** for bold) as rich text, everything else escaped.
std::string boldMarkdownToHtml(const std::string& markdown);

class VoiceCommandSettings final : public QWidget {
public:
    // `defaults` keeps the advanced options' open state; the router (optional) tells whether a
    // headset is connected; the board (optional) shows the listening-key tip; practices hear
    // dictations on `center`.
    VoiceCommandSettings(Settings& settings, KeyValueStore& defaults, foundation::NotificationCenter& center,
                         MicRouter* router = nullptr, WordNoticeBoard* board = nullptr, QWidget* parent = nullptr);
    ~VoiceCommandSettings() override;

    // The commands with a card, in order.
    std::vector<VoiceCommand> listedCommands() const;
    const std::optional<VoiceCommand>& practicing() const { return practicing_; }
    PracticeSheet* practiceSheet() const { return sheet_.get(); }
    void practice(VoiceCommand command);

    QLineEdit* commandWordField() const { return commandWordField_; }
    QPushButton* commandWordSave() const { return commandWordSave_; }
    QPushButton* commandWordReset() const { return commandWordReset_; }
    QPushButton* wakeWordReset() const { return wakeWordReset_; }
    PowerStatusLine* powerLine() const { return powerLine_; }
    QLineEdit* phraseField(VoiceCommand command) const;

private:
    struct Card {
        QCheckBox* toggle = nullptr;
        QLabel* said = nullptr;
        QLabel* explanation = nullptr;
        QLabel* example = nullptr;
        QLineEdit* phrase = nullptr;
        QPushButton* reset = nullptr;
        QWidget* editor = nullptr;
    };
    QWidget* wakeSection();
    QWidget* advancedSection(KeyValueStore& defaults);
    QWidget* commandCard(VoiceCommand command);
    void refresh();
    void saveCommandWord();
    std::string shownCommandWord() const;

    Settings& settings_;
    foundation::NotificationCenter& center_;
    MicRouter* router_;
    WordNoticeBoard* board_;
    std::optional<VoiceCommand> practicing_;
    std::optional<std::string> commandWordDraft_;
    std::unique_ptr<PracticeSheet> sheet_;
    std::map<VoiceCommand, Card> cards_;
    QCheckBox* wakeToggle_ = nullptr;
    PowerStatusLine* powerLine_ = nullptr;
    QLabel* wakeTitle_ = nullptr;
    QLabel* wakeCaption_ = nullptr;
    QCheckBox* airPodsToggle_ = nullptr;
    QLabel* airPodsCaption_ = nullptr;
    QLineEdit* wakeWordField_ = nullptr;
    QPushButton* wakeWordReset_ = nullptr;
    QLabel* commandWordCaption_ = nullptr;
    QLineEdit* commandWordField_ = nullptr;
    QPushButton* commandWordSave_ = nullptr;
    QPushButton* commandWordReset_ = nullptr;
    RedrawSoon refreshSoon_{this, [this] { refresh(); }};
    std::vector<foundation::Subscription> subscriptions_;
};

}  // namespace quendra
