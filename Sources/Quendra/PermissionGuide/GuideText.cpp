/*
 * Builds the wording of the permission guide as plain values. A full text is first made for a
 * pane, version and list side; for Linux that value is then passed by move through one of two
 * rewriting steps, which overwrite the fields that differ and hand the rest on unchanged. A
 * settings place, when given, decides the path line at the first step and the later step leaves it
 * alone. The whole value can be flattened to one string for comparison. The only state is the
 * current system version, which the builders take as an argument and do not read themselves.
 */
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/PermissionGuide/GuideText.hpp"

namespace quendra {
namespace {

// Nothing resets this, so a version that was set stays in effect for later readers until another
// is set.
int systemVersion = 26;

// A Linux guide: no list of apps to switch Quendra on in or drag its icon into.
void withoutSystemList(GuideText& text) {
    // Only the accessibility text sets a password line; after the reset, joined() prints "-" in
    // its place.
    text.password.reset();
    text.showsSystemList = false;
    // With the title and arrow both empty, joined() still writes their line, as a single space,
    // and the empty hint gives an empty line, so the number of lines does not change.
    text.dragTitle.clear();
    text.dragArrow.clear();
    text.dragHint.clear();
    // Overwrites whatever done line the text had, so a variant that wants its own wording must set
    // it after this call.
    text.doneSubline = "You can close the settings.";
}

}  // namespace

// Kept separate from the displayed pane name, which varies with the version and the desktop's
// place, so a log line reads the same under all of them.
std::string paneWord(SystemSettingsPane pane) {
    return pane == SystemSettingsPane::microphone ? "microphone" : "accessibility";
}

int guideSystemVersion() { return systemVersion; }
void setGuideSystemVersion(int version) { systemVersion = version; }

std::string accessibilityPaneName(int version) {
    return version <= 26 ? "Accessibility" : "Device Control and Data Access";
}

// Fills in every field, so the Linux variants only have to name what they change. The side of the
// list affects step2 and dragArrow; the version affects nothing but the accessibility pane's name.
GuideText GuideText::make(SystemSettingsPane pane, int version, bool listOnRight,
                          const std::optional<SettingsPlace>& place) {
    const bool microphone = pane == SystemSettingsPane::microphone;
    GuideText text;
    text.headline = microphone ? "Let Quendra hear you" : "Let Quendra type for you";
    text.subline = microphone ? "So it can hear you while you dictate. Takes about 10 seconds."
                              : "So it can put your words where you are typing. Your system calls this Accessibility.";
    // The path line is split in two: this part ends in "›" and the pane name follows after a
    // space, so a place has to replace both parts together.
    text.checkPrefix = place ? place->checkPrefix : PlatformWords::onLinux("Check System Settings › Privacy & Security ›");
    // The place's name wins over the version. Without one, accessibility at version 27 gives
    // "Device Control and Data Access", while the microphone is "Microphone" at any version.
    text.paneName = place ? place->paneName : microphone ? "Microphone" : accessibilityPaneName(version);
    text.openAgain = "Open it again";
    text.step1 = "Find Quendra in the list and switch it on, like this:";
    text.step1Short = "Find Quendra in the list and switch it on.";
    // The std::string is needed because two C string literals cannot be added with +. The side
    // named here must agree with dragArrow below: a list on the right gives "right" and "→".
    text.step2 = std::string("Not in the list? Drag this icon into the list on the ") +
                 (listOnRight ? "right" : "left") + ", then switch it on.";
    text.step2Short = "Not in the list? Drag the icon into it, then switch it on.";
    // For the microphone this stays empty, which is different from an empty string: joined() shows
    // a missing password as "-".
    if (!microphone) text.password = "Your system may ask for your password. That is normal.";
    text.dragTitle = "Drag me";
    text.dragArrow = listOnRight ? "→" : "←";
    text.dragHint = "Hold the mouse button down the whole way.";
    text.waiting = "Waiting for the switch. This turns green by itself.";
    text.troubleTitle = "Switched on but still not working?";
    text.troubleIntro = "Your computer sometimes keeps an old copy of the switch. Remove it and add it again:";
    text.troubleSteps = {"Click Quendra in the list so it turns blue.", "Click the − button under the list.",
                         "Drag this icon into the list again, then switch it on."};
    text.lastResort = "Still not working after that? Quit Quendra from its tray icon and open it again.";
    text.doneHeader = "Quendra";
    text.doneTitle = microphone ? "Microphone is on" : "Permission to type is on";
    text.doneSubline = PlatformWords::onLinux("You can close System Settings.");
    text.ok = "OK";
    return text;
}

// Expects a text already filled by make() for the microphone: headline, openAgain, lastResort,
// doneHeader, doneTitle and ok are kept from it. The argument is taken by value, so the caller's
// own text changes only if it was moved in.
GuideText GuideText::linuxMicrophone(GuideText text, const std::optional<SettingsPlace>& place) {
    text.subline = "Quendra records through your sound server. Nothing needs switching on unless the microphone "
                   "or Quendra's recording is muted.";
    // With a place, make() has already put its prefix and name into the text, so only the default
    // path line is replaced here.
    if (!place) {
        text.checkPrefix = "Check your desktop's sound settings:";
        text.paneName = "Input";
    }
    text.step1 = "Pick your microphone as the input, check it isn't muted, and speak: its level should move.";
    text.step1Short = "Pick your microphone as the input and unmute it.";
    text.step2 = "While Quendra records, it is listed among the apps that record (pavucontrol's Recording tab). "
                 "Unmute it there if it is muted.";
    text.step2Short = "Unmute Quendra among the apps that record.";
    // Touches none of the fields set around it, so its position among them does not matter.
    withoutSystemList(text);  // the sound server lets every app record
    text.waiting = "Waiting for sound from the microphone. This turns green by itself.";
    text.troubleTitle = "Not muted but still not working?";
    text.troubleIntro = "Another app may hold the microphone, or the sound server lost it:";
    text.troubleSteps = {"Close other apps that record (calls, recorders).", "Unplug the microphone and plug it in again.",
                         "Pick it again in Quendra's Settings › Microphone."};
    return text;
}

// The same place goes to both steps: make() writes it into the path line, and the second step only
// needs to know that it exists. The side of the list makes no difference to the result, since both
// variants replace step2 and clear the arrow.
GuideText GuideText::onLinux(SystemSettingsPane pane, int systemVersion, bool listOnRight,
                             const std::optional<SettingsPlace>& place) {
    GuideText made = make(pane, systemVersion, listOnRight, place);
    return pane == SystemSettingsPane::accessibility ? linuxAccessibility(std::move(made), place)
                                                     : linuxMicrophone(std::move(made), place);
}

// Expects a text from make() for the accessibility pane; openAgain, doneHeader and ok are kept
// from it as they are.
GuideText GuideText::linuxAccessibility(GuideText text, const std::optional<SettingsPlace>& place) {
    text.headline = "Let Quendra read the field you type in";
    text.subline = "Typing works without this. Read Aloud of a selection, website profiles and learning from your "
                   "corrections read other apps through the accessibility bus.";
    if (!place) {
        // This also replaces the version-dependent pane name, so without a place versions 26 and
        // 27 give the same path line.
        text.checkPrefix = "Check that the accessibility bus runs:";
        text.paneName = "at-spi2-core";
    }
    text.step1 = "Install at-spi2-core (most desktops have it) and log in again, so the accessibility bus runs.";
    text.step1Short = "Install at-spi2-core and log in again.";
    text.step2 = "On GNOME, also switch on toolkit-accessibility: gsettings set org.gnome.desktop.interface "
                 "toolkit-accessibility true";
    text.step2Short = "On GNOME: gsettings set org.gnome.desktop.interface toolkit-accessibility true";
    withoutSystemList(text);  // the bus is a package and a setting
    text.waiting = "Waiting for the accessibility bus. This turns green by itself.";
    text.troubleTitle = "Running but still not working?";
    text.troubleIntro = "Some apps read the setting only when they start:";
    text.troubleSteps = {"Quit the app you dictate into.", "Open it again.", "Dictate into it once more."};
    text.lastResort = "Still not working after that? Quit Quendra from its tray icon and open it again.";
    text.doneTitle = "Reading fields is on";
    return text;
}

// Gives 22 lines when there are three trouble steps: 14 from the list, the 3 steps and 5 closing
// lines. showsSystemList is not part of it, so two texts that differ only in that flag join to the
// same string.
std::string GuideText::joined() const {
    std::vector<std::string> lines{headline,   subline,          checkPrefix + " " + paneName, openAgain, step1,
                                   step1Short, step2,            step2Short,                   password.value_or("-"),
                                   dragArrow + " " + dragTitle,  dragHint,   waiting,           troubleTitle,
                                   troubleIntro};
    lines.insert(lines.end(), troubleSteps.begin(), troubleSteps.end());
    for (const auto* line : {&lastResort, &doneHeader, &doneTitle, &doneSubline, &ok}) lines.push_back(*line);
    std::string text;
    // The line break goes before each line once there is some text, so "A", "", "B" gives "A", an
    // empty line and "B". An empty first line would vanish, so the headline has to hold text.
    for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace quendra
