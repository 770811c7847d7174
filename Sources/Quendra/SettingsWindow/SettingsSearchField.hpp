#pragma once
// The search field at the top of the settings sidebar: a magnifying glass, the text field
// ("Search") and, while the text is not empty (one blank is enough), a clear button. Escape in
// the field clears it too; the results follow every keystroke.
#include <QWidget>
#include <functional>
#include <string>

class QLineEdit;
class QToolButton;

namespace quendra {

class SettingsSearchField final : public QWidget {
public:
    explicit SettingsSearchField(std::function<void(const std::string&)> changed, QWidget* parent = nullptr);

    std::string text() const;
    void setText(const std::string& text);
    QLineEdit* field() const { return field_; }
    QToolButton* clearButton() const { return clear_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(const std::string&)> changed_;
    QLineEdit* field_;
    QToolButton* clear_;
};

}  // namespace quendra
