#pragma once
// The Microphone page of the settings as plain values: the picker's options, the order list's
// rows, the captions and the "Now" box, and the two ways the order changes. Everything about
// devices comes from the router; the page decides nothing about routing. The widget
// (MicrophonePageWidget) draws what this gives and redraws when it reports a change.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Capture/MicRoute.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quendra {

class MicRouter;
class Settings;

class MicrophoneSettings {
public:
    enum class Dot { ok, listening, paused };
    struct Summary {
        std::string title, caption;
        Dot dot = Dot::ok;
        bool operator==(const Summary&) const = default;
    };
    struct Choice {
        std::string label, value;  // the value written to `microphoneUID`
        bool operator==(const Choice&) const = default;
    };

    // Texts of the page that do not depend on the state.
    static constexpr const char* choiceHeader = "Which mic to use";
    static constexpr const char* choiceLabel = "Microphone";
    static constexpr const char* bluetoothStartCaption =
        "Bluetooth microphones such as AirPods take 1–3 seconds to start when they haven't been used for a while, and "
        "switch your sound to call quality while recording. Wait for the start sound before speaking.";
    static constexpr const char* listeningCaption =
        "Bluetooth headsets start instantly while the wake word is on. With it off they take 1-2 "
        "seconds to start, like in any app.";
    static constexpr const char* nowHeader = "Now";
    static constexpr double fallbackOpacity = 0.55;  // the order list when a device is chosen

    MicrophoneSettings(Settings& settings, MicRouter& router);

    // Told whenever the settings or the router changed (the page is redrawn).
    [[nodiscard]] std::vector<foundation::Subscription> subscribeChanges(std::function<void()> observer);

    static std::vector<Choice> micChoices(const std::vector<Microphone>& devices, const std::string& choice);
    static std::vector<Microphone> inputChoices(const MicRouter& router);
    static Summary summary(const std::optional<MicInput>& dictation, const std::optional<MicInput>& power, bool listening,
                           const std::string& choice, const std::vector<MicInput>& inputs,
                           const std::vector<MicKind>& order, const std::string& noMicText, bool lidClosed,
                           const std::vector<std::string>& headsets);

    // The buttons: swaps the kind at `index` with its neighbour `offset` away; a move outside
    // the order is ignored.
    void moveRow(int index, int offset);
    // Dragging: the kinds at `offsets` go to `destination`, a position in the order before the move.
    void moveRows(std::vector<int> offsets, int destination);

    // Each time the page is shown: the router looks for headsets that offer no mic.
    void pageAppeared();

    // The page as it stands.
    std::vector<Choice> choices() const;
    const std::string& choice() const;
    void choose(const std::string& value);  // the picker
    std::string choiceCaption() const;
    double orderOpacity() const;
    std::vector<MicRoute::Row> rows() const;
    bool showsBluetoothStartCaption() const;
    Summary currentSummary() const;

    static std::string kindTitle(MicKind kind);
    static std::string emptyText(MicKind kind);
    static std::string badgeText(MicRoute::RowStatus status);
    // A row's second line, and its orange third line (empty when it has none).
    static std::string subtitle(const MicRoute::Row& row);
    static std::string notOfferedText(const MicRoute::Row& row);
    // The settings search's anchor of the order row at `index`.
    static std::string orderAnchor(int index);

private:
    Settings& settings_;
    MicRouter& router_;
};

}  // namespace quendra
