/*
 * Turns the router's state and the settings into the choices, rows and sentences of the Microphone
 * page, and writes picks and reorderings back to the settings. The static functions use only their
 * arguments; the other methods pass them the current values of router_ and settings_. Nothing is
 * cached here, so after a notice from subscribeChanges the caller has to read again. A choice is
 * the automatic value, empty for the system default, or a device's id.
 */
#include "Sources/Quendra/SettingsWindow/MicrophoneSettings.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <algorithm>

namespace quendra {
namespace {

using MicRoute::RowStatus;

bool isHeadphones(const MicInput& input) { return MicKindClassify::classify(input) == MicKind::headphones; }

// Says where the wake word listens when that needs saying. A microphone other than the dictation
// one is named; with the same one for both, the title already says so, and only the sound quality
// of headphones is worth a line.
std::string wakeLine(const MicInput& dictation, const std::optional<MicInput>& power, bool listening) {
    if (!listening || !power) return "";
    if (*power != dictation)
        return isHeadphones(*power) ? "The wake word listens through " + power->name + " (call-quality sound while it listens)."
                                    : "The wake word listens on " + power->name + ".";
    return isHeadphones(*power) ? "The wake word listens through your headphones (call-quality sound while it listens)." : "";
}

// Explains why this microphone is in use. The cases run from the most direct reason to the order
// of kinds, and an empty result means there is nothing to explain.
std::string reasonLine(const MicInput& dictation, const std::string& choice, const std::vector<MicInput>& inputs,
                       const std::vector<MicKind>& order, const std::vector<std::string>& headsets) {
    // Must come before the comparison with the uid below, or the system default would be described
    // as a preferred mic that is not connected.
    if (choice.empty()) return "Your computer's default microphone.";
    if (choice != MicRoute::automaticChoice)
        return choice == dictation.uid ? "Your preferred mic."
                                       : "Your preferred mic isn't connected, so it's using the first one in your order.";
    // A default input of none of the list's kinds (a virtual or remapped source) is taken as the
    // default, whatever the order says.
    const auto classified = MicKindClassify::classify(dictation);
    if (!classified)
        return "Your computer's default microphone. It is none of the kinds below, so their order doesn't apply.";
    const MicKind kind = *classified;
    auto at = std::find(order.begin(), order.end(), kind);
    // A kind at the top of the order needs no reason, and one missing from the order has no place
    // to compare.
    if (at == order.end() || at == order.begin()) return "";
    // The kinds ranked above the one in use: with headphones, USB, display, built-in and a USB mic
    // in use, this is just headphones.
    std::vector<MicKind> higher(order.begin(), at);
    // Headphones are ranked higher and a headset is connected, yet no input of that kind exists:
    // connected for sound but not as a microphone. This is tested before the general sentences,
    // which would say less.
    if (std::find(higher.begin(), higher.end(), MicKind::headphones) != higher.end() &&
        !MicRoute::anyInputOfKind(inputs, {MicKind::headphones}) && !headsets.empty()) {
        // Only the first headset's name decides the wording; lower case makes "AirPods Pro" match.
        bool airPods = foundation::asciiLowercased(headsets.front()).find("airpods") != std::string::npos;
        return std::string("Your ") + (airPods ? "AirPods" : "headphones") + " are connected, but your system isn't offering them as a mic.";
    }
    // Separates a higher-ranked mic that is present but passed over from one that is absent.
    // Inputs that fit no kind count for neither.
    bool anyHigher = std::any_of(inputs.begin(), inputs.end(), [&](const MicInput& input) {
        auto inputKind = MicKindClassify::classify(input);
        return inputKind && std::find(higher.begin(), higher.end(), *inputKind) != higher.end();
    });
    return anyHigher ? "Higher mics in your list can't be used right now." : "Higher mics in your list are not connected.";
}

}  // namespace

MicrophoneSettings::MicrophoneSettings(Settings& settings, MicRouter& router) : settings_(settings), router_(router) {}

// One observer serves the router and four settings. It is given no value, so it has to read the
// model again, and one user action may call it more than once. The caller keeps the returned
// subscriptions.
std::vector<foundation::Subscription> MicrophoneSettings::subscribeChanges(std::function<void()> observer) {
    using foundation::Delivery;
    std::vector<foundation::Subscription> list;
    list.push_back(router_.subscribeChanges(observer));
    list.push_back(settings_.microphoneUID.subscribe([observer](const std::string&) { observer(); }, Delivery::immediate));
    list.push_back(settings_.micOrder.subscribe([observer](const std::vector<MicKind>&) { observer(); }, Delivery::immediate));
    list.push_back(settings_.listenTest.subscribe([observer](const bool&) { observer(); }, Delivery::immediate));
    list.push_back(settings_.practicing.subscribe([observer](const std::optional<VoiceCommand>&) { observer(); }, Delivery::immediate));
    return list;
}

std::vector<MicrophoneSettings::Choice> MicrophoneSettings::micChoices(const std::vector<Microphone>& devices,
                                                                       const std::string& choice) {
    std::vector<Choice> list{{"Automatic (use my order)", std::string(MicRoute::automaticChoice)}, {"System default", ""}};
    for (const auto& device : devices) list.push_back({device.name, device.id});
    // A stored id that no device has gets its own entry, so the picker can still show it as
    // selected. With only "usb" connected and "gone" stored, the list ends with the disconnected
    // entry, whose value is still "gone".
    bool listed = std::any_of(devices.begin(), devices.end(), [&](const Microphone& device) { return device.id == choice; });
    if (!choice.empty() && choice != MicRoute::automaticChoice && !listed)
        list.push_back({"Disconnected microphone (using your order)", choice});
    return list;
}

std::vector<Microphone> MicrophoneSettings::inputChoices(const MicRouter& router) {
    std::vector<Microphone> list;
    for (const auto& input : router.inputs()) list.push_back({input.uid, input.name});
    return list;
}

// Problems are reported before the normal case, and the order of the tests matters: listening
// without a usable mic comes first, even if dictation has one, and the caption then names it.
// After both returns dictation is known to be set.
MicrophoneSettings::Summary MicrophoneSettings::summary(const std::optional<MicInput>& dictation,
                                                        const std::optional<MicInput>& power, bool listening,
                                                        const std::string& choice, const std::vector<MicInput>& inputs,
                                                        const std::vector<MicKind>& order, const std::string& noMicText,
                                                        bool lidClosed, const std::vector<std::string>& headsets) {
    if (listening && !power)
        return {"Wake word paused: no mic it can use",
                noMicText + (dictation ? " Dictation uses " + dictation->name + "." : std::string()), Dot::paused};
    if (!dictation)
        return {"No microphone it can use",
                lidClosed ? "The lid is closed, so the laptop's mic is off. Open the lid, connect your headphones or plug in a mic."
                          : "Connect your headphones or plug in a mic.",
                Dot::paused};
    std::string title = "Using " + dictation->name + " for dictation";
    // If the wake word uses another mic, the title stays with dictation and wakeLine names the
    // other one.
    if (listening && power == dictation) title += " and the wake word";
    std::string caption;
    // Joins the lines that are not empty with one space, so a missing line leaves no stray space
    // at either end.
    for (const auto& line : {wakeLine(*dictation, power, listening), reasonLine(*dictation, choice, inputs, order, headsets)})
        if (!line.empty()) caption += (caption.empty() ? "" : " ") + line;
    return {title, caption, listening ? Dot::listening : Dot::ok};
}

// Swaps a row with the one offset places away. An index or target outside the order is ignored
// without writing, so the caller need not check the ends.
void MicrophoneSettings::moveRow(int index, int offset) {
    auto order = settings_.micOrder.get();
    const int target = index + offset;
    const int count = static_cast<int>(order.size());
    if (index < 0 || index >= count || target < 0 || target >= count) return;
    std::swap(order[size_t(index)], order[size_t(target)]);
    // The setting is assigned first because saveMicOrder takes no argument and relies on the value
    // held there.
    settings_.micOrder = order;
    settings_.saveMicOrder();
}

// Moves the rows at offsets, as a block in their old sequence, to the gap destination. Both are
// counted in the order before the move, and destination may equal count, meaning the end.
void MicrophoneSettings::moveRows(std::vector<int> offsets, int destination) {
    auto order = settings_.micOrder.get();
    const int count = static_cast<int>(order.size());
    // Sorting is needed by binary_search below, and makes front and back the smallest and largest
    // offset, so two comparisons check the whole range.
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    if (offsets.empty() || offsets.front() < 0 || offsets.back() >= count || destination < 0 || destination > count) return;
    std::vector<MicKind> moved, rest;
    int before = 0;
    for (int i = 0; i < count; ++i) {
        bool moving = std::binary_search(offsets.begin(), offsets.end(), i);
        (moving ? moved : rest).push_back(order[size_t(i)]);
        // Rows taken from before the gap shift it left. Moving row 0 of A, B, C, D to gap 3 leaves
        // B, C, D with before = 1, so A goes in at 3 - 1 = 2: B, C, A, D.
        if (moving && i < destination) ++before;
    }
    rest.insert(rest.begin() + (destination - before), moved.begin(), moved.end());
    // Dropping a row where it was, such as row 1 into gap 1 or 2, changes nothing, so there is no
    // write and no notice.
    if (rest == order) return;
    settings_.micOrder = rest;
    settings_.saveMicOrder();
}

void MicrophoneSettings::pageAppeared() { router_.checkBluetoothHeadsets(); }

std::vector<MicrophoneSettings::Choice> MicrophoneSettings::choices() const {
    return micChoices(inputChoices(router_), settings_.microphoneUID.get());
}

// The reference leads to the setting's own value; copy it if it must outlast a change of choice.
const std::string& MicrophoneSettings::choice() const { return settings_.microphoneUID.get(); }

void MicrophoneSettings::choose(const std::string& value) {
    // Picking the current entry again writes nothing and so causes no redraw.
    if (value != settings_.microphoneUID.get()) settings_.microphoneUID = value;
}

std::string MicrophoneSettings::choiceCaption() const {
    return choice() == MicRoute::automaticChoice
               ? "Uses the first mic in this list that's connected. A laptop's own mic is skipped while the lid is closed."
               : "Always uses the mic chosen above. If it's disconnected, Quendra falls back to this order and says so below.";
}

// The order is in full charge only under the automatic choice; otherwise it is a fallback and the
// list is drawn with fallbackOpacity.
double MicrophoneSettings::orderOpacity() const { return choice() == MicRoute::automaticChoice ? 1.0 : fallbackOpacity; }

std::vector<MicRoute::Row> MicrophoneSettings::rows() const {
    return MicRoute::rows(router_.inputs(), settings_.micOrder.get(), router_.dictation(), router_.defaultUID(),
                          router_.lidClosed(), router_.bluetoothHeadsets());
}

bool MicrophoneSettings::showsBluetoothStartCaption() const {
    // The first operand guards the second, which reads the optional's value.
    return router_.dictation() && isHeadphones(*router_.dictation());
}

MicrophoneSettings::Summary MicrophoneSettings::currentSummary() const {
    // The wake word's state is taken from listenTestActive(), not from the listenTest value
    // itself.
    return summary(router_.dictation(), router_.power(), settings_.listenTestActive(), choice(), router_.inputs(),
                   settings_.micOrder.get(), router_.noMicText(), router_.lidClosed(), router_.bluetoothHeadsets());
}

std::string MicrophoneSettings::kindTitle(MicKind kind) {
    switch (kind) {
        case MicKind::headphones: return "Wireless headphones";
        case MicKind::usb: return "USB or plugged-in mic";
        case MicKind::display: return "Display or webcam mic";
        case MicKind::builtIn: return "Laptop built-in mic";
    }
    // Reached only by a value outside the enum. As the switch has no default case, a compiler can
    // warn when a new kind lacks its title.
    return "";
}

std::string MicrophoneSettings::emptyText(MicKind kind) {
    switch (kind) {
        case MicKind::headphones: return "None connected";
        case MicKind::usb: return "None plugged in";
        case MicKind::display: return "None connected";
        case MicKind::builtIn: return "None on this computer";
    }
    return "";
}

std::string MicrophoneSettings::badgeText(RowStatus status) {
    switch (status) {
        case RowStatus::usingNow: return "Using now";
        case RowStatus::available: return "Available";
        case RowStatus::notConnected: return "Not connected";
        case RowStatus::notOfferedAsMic: return "Not available as a mic";
        case RowStatus::lidClosed: return "Lid closed";
    }
    return "";
}

// A usable device's name comes first, then that of a headset which is connected but not offered as
// a mic, and last the text for an empty kind.
std::string MicrophoneSettings::subtitle(const MicRoute::Row& row) {
    if (row.device) return row.device->name;
    if (row.headset) return *row.headset;
    return emptyText(row.kind);
}

std::string MicrophoneSettings::notOfferedText(const MicRoute::Row& row) {
    // Both tests are needed: the status selects the warning, and the sentence contains the
    // headset's name, which the row may lack.
    if (row.status != RowStatus::notOfferedAsMic || !row.headset) return "";
    return "Connected over Bluetooth, but your system isn't offering them as a microphone right now. This usually means their "
           "sound has moved to your iPhone. Click " + *row.headset + " in the tray's Sound menu to bring them back to this computer.";
}

// The first row stands for the whole list in a search jump, so index 0 gives "mic.order" without a
// number and index 2 gives "mic.order.2".
std::string MicrophoneSettings::orderAnchor(int index) { return index == 0 ? "mic.order" : "mic.order." + std::to_string(index); }

}  // namespace quendra
