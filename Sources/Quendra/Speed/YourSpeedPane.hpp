#pragma once
// The Your Speed page as a widget over YourSpeedPaneModel: the tracking switch, then the empty
// card or the period picker, headline card, tiles, what-if line, weekly chart, typing-speed row,
// reset row and the explanation. It is built again on the next event-loop turn after any change
// of the settings or the store. Its sheets (the typing test, one's own speed) open as modal
// dialogs over the page; the reset asks first, Cancel being the default.
//
// Hosted by the settings window, which may give its own caption widget and anchor wrapper
// (the rows "speed.track", "speed.typing" and "speed.reset"); standing alone, the rows carry the
// anchor as the property "settingsAnchor" and captions are plain secondary text.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Speed/YourSpeedPaneModel.hpp"

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QDialog;
class QLabel;
class QMessageBox;
class QVBoxLayout;

namespace foundation {
class Dispatcher;
}

namespace quendra {

class KeyValueStore;
class Settings;
class SpeedStore;

class YourSpeedPane final : public QWidget {
public:
    struct Decor {
        // A caption under a row's title; SpeedPaneParts::caption when empty.
        std::function<QWidget*(const std::string& text, QWidget* parent)> caption;
        // The row as the target of an anchor id; the row itself, carrying the id, when empty.
        std::function<QWidget*(const std::string& anchor, QWidget* row)> anchored;
    };

    // `defaults` keeps the chosen period ("speedPeriod"); the dispatcher's main loop and clock
    // run the typing test.
    YourSpeedPane(Settings& settings, SpeedStore& store, KeyValueStore& defaults, foundation::Dispatcher& dispatcher,
                  Decor decor = {}, QWidget* parent = nullptr);
    ~YourSpeedPane() override;

    const YourSpeedPaneModel& model() const { return model_; }

    // The sheets; the one showing, or nothing.
    void openTypingTest();
    void openOwnSpeed();
    QDialog* sheet() const { return sheet_; }
    // Asks with the reset alert (or `confirmReset` when set) and resets on "Reset".
    void askToReset();
    std::function<bool(QWidget* parent)> confirmReset;
    // The alert: "Reset your speed totals?", Cancel (the default) and Reset (destructive).
    static std::unique_ptr<QMessageBox> resetAlert(QWidget* parent);

    // Builds the page now (otherwise it follows changes on the next event-loop turn); never from
    // a slot of the page's own widgets, which it deletes.
    void rebuild();

private:
    void rebuildSoon();
    void closeSheet();
    QWidget* caption(const std::string& text, QWidget* parent) const;
    QWidget* anchored(const std::string& anchor, QWidget* row) const;
    QWidget* trackingRow(QWidget* parent);
    QWidget* typingRow(bool fullForm, QWidget* parent);
    QWidget* resetRow(QWidget* parent);
    void addNumbers(QVBoxLayout* column, QWidget* parent);

    YourSpeedPaneModel model_;
    foundation::Dispatcher& dispatcher_;
    Decor decor_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    QDialog* sheet_ = nullptr;
    bool rebuildPending_ = false;
    foundation::Subscription storeChanges_;
    foundation::Subscription settingsChanges_;
};

}  // namespace quendra
