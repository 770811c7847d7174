/*
 * Checks how settings are read from the key-value store and written to it. One table lists stored
 * keys with a usable value, an unusable one and the texts expected for them; a single test walks
 * it and builds a new Settings for each state of the store. Values are turned into text first, so
 * that one string comparison serves the whole table. Two further tests cover the conversion of
 * numbers and texts to booleans, and the form in which setters store their values.
 */
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Velomir/ASR/AsrModelVersion.hpp"

#include <sstream>

namespace quendra {
namespace {

using foundation::DefaultsDictionary;
using foundation::DefaultsList;
using foundation::DefaultsValue;
using foundation::rawValue;
using testing::SettingsFixture;

std::string text(bool v) { return v ? "true" : "false"; }
std::string text(const std::string& v) { return v; }
std::string text(int64_t v) { return std::to_string(v); }
// Limited to enums so that other types stay with their own overloads; without the limit a plain
// int would match this template better than the int64_t overload.
template <class E>
    requires std::is_enum_v<E>
std::string text(E v) { return std::string(rawValue(v)); }
std::string text(const HotkeyChoice& v) { return v.storageValue(); }
// Each name is followed by a blank, the last one too, which is why the expected texts in the table
// end with a blank.
std::string text(const std::vector<MicKind>& kinds) {
    std::string out;
    for (auto k : kinds) out += std::string(rawValue(k)) + " ";
    return out;
}
std::string text(const BarSpot::ByScreen& spots) {
    std::ostringstream out;
    for (const auto& [screen, spot] : spots) out << screen << "=" << spot.x << "," << spot.y << "," << spot.screenName << " ";
    return out.str();
}
std::string text(const std::optional<velomir::AsrModelVersion>& v) { return v ? velomir::name(*v) : "none"; }
// A speed that is not set prints as 0, so this text cannot tell it from a stored 0: 72 for words,
// from own, and nothing for Japanese give "72 own 0 own".
std::string text(const TypingSpeeds& v) {
    return std::to_string(v.words.value_or(0)) + (v.wordsFrom == TypingSpeeds::From::test ? " test " : " own ") +
           std::to_string(v.japanese.value_or(0)) + (v.japaneseFrom == TypingSpeeds::From::test ? " test" : " own");
}

// One stored key: the value a user could have stored, what it reads as, a value of another
// type and what the property is when nothing usable is stored (on a new install).
struct KeyCase {
    std::string key;
    std::function<std::string(const Settings&)> read;
    DefaultsValue stored;
    std::string whenSet;
    // Not always a different type: "Chime" and "Daily" are strings that match no known value, and
    // the default must come back for them just the same.
    DefaultsValue otherType;
    std::string whenMissing;
};

// The type of the property picks the text overload when the lambda is compiled, while the rows can
// all hold the same std::function type.
#define READ(property) [](const Settings& s) { return text(s.property.get()); }

std::vector<KeyCase> keyCases() {
    const DefaultsValue list = DefaultsList{DefaultsValue(1)};
    // Stores the opposite of the default, so that a read which ignored the store would show. The
    // unusable value is a list, since numbers and texts can convert to a boolean and would not
    // bring the default back.
    auto flag = [&](const char* key, auto read, bool byDefault) {
        return KeyCase{key, read, DefaultsValue(!byDefault), text(!byDefault), list, text(byDefault)};
    };
    // Some rows expect more than a copy of what is stored. For micOrder, usb, usb, banana reads as
    // usb once, without banana, then the kinds not named in their default order: headphones,
    // display, builtIn. Of the two barSpots only A comes back. readingSpeed reads "faster" as
    // "fastest", and commandWord reads "big dog" as "Big". autoAddWords and firstDictationDone
    // expect the texts "no" and "yes" to count as unusable, although readAloud converts such texts
    // in the boolean test below.
    return {
        {"hotkey", READ(hotkey), "modifier:55", "modifier:55", 61, "rightOption"},
        {"cleanup", READ(cleanup), "paragraphs", "paragraphs", true, "light"},
        {"localModelURL", READ(localModelURL), "http://localhost:11434", "http://localhost:11434", 8080,
         "http://127.0.0.1:8080"},
        {"localModelName", READ(localModelName), "qwen2.5:3b", "qwen2.5:3b", 1, ""},
        {"speechModel", READ(speechModel), "ultra", "ultra", 3, "none"},
        {"microphoneUID", READ(microphoneUID), "usb-mic-1", "usb-mic-1", 3, "auto"},
        {"micOrder", READ(micOrder), DefaultsList{DefaultsValue("usb"), DefaultsValue("usb"), DefaultsValue("banana")},
         "usb headphones display builtIn ", "usb", "headphones usb display builtIn "},
        flag("headphonesForPower", READ(headphonesForPower), true),
        flag("showOverlay", READ(showOverlay), true),
        {"barPosition", READ(barPosition), "top", "top", true, "bottom"},
        {"barSpots", READ(barSpots),
         DefaultsDictionary{{"A", DefaultsDictionary{{"x", 0.25}, {"y", 1}, {"name", "Main"}}},
                            {"B", DefaultsDictionary{{"x", 1.5}, {"y", 0.5}}}},
         "A=0.25,1,Main ", "spots", ""},
        flag("showMicOnBar", READ(showMicOnBar), true),
        flag("liveText", READ(liveText), true),
        flag("showWordCount", READ(showWordCount), false),
        flag("trackSpeed", READ(trackSpeed), true),
        flag("showSpeedOnBar", READ(showSpeedOnBar), false),
        {"typingWPM", READ(typingSpeeds), 72, "72 own 0 own", "72", "0 own 0 own"},
        {"typingWPMFrom", READ(typingSpeeds), "test", "0 test 0 own", 1, "0 own 0 own"},
        {"typingJapanesePerMinute", READ(typingSpeeds), 90, "0 own 90 own", 2.5, "0 own 0 own"},
        {"typingJapaneseFrom", READ(typingSpeeds), "test", "0 own 0 test", true, "0 own 0 own"},
        flag("playSounds", READ(playSounds), true),
        {"soundStyle", READ(soundStyle), "marimba", "marimba", "Chime", "twoThree"},
        flag("commandMode", READ(commandMode), true),
        flag("keepHistory", READ(keepHistory), true),
        {"historyKeep", READ(historyKeep), "custom", "custom", 10000, "thousand"},
        {"historyCustomLimit", READ(historyCustomLimit), 2500, "2500", "2000", "5000"},
        flag("logDictatedText", READ(logDictatedText), false),
        flag("learnFromCorrections", READ(learnFromCorrections), true),
        flag("shiftSends", READ(shiftSends), true),
        {"finishPhrase", READ(finishPhrase), "over and out", "over and out", 1, "quenny done"},
        {"sendPhrase", READ(sendPhrase), "ship it", "ship it", 1, "quenny send"},
        flag("sendPhraseOn", READ(sendPhraseOn), true),
        flag("finishPhraseOn", READ(finishPhraseOn), true),
        {"readPhrase", READ(readPhrase), "read it", "read it", 1, "quenny read"},
        flag("readAloud", READ(readAloud), false),
        flag("naturalVoice", READ(naturalVoice), false),
        flag("keepVoiceReady", READ(keepVoiceReady), false),
        flag("hasOfferedDownload", READ(hasOfferedDownload), false),
        flag("appleVoiceUntilDownload", READ(appleVoiceUntilDownload), false),
        flag("readingVoiceAtSetup", READ(readingVoiceAtSetup), true),
        flag("readingVoiceDownloaded", READ(readingVoiceDownloaded), false),
        flag("systemVoiceChosen", READ(systemVoiceChosen), false),
        {"naturalVoiceName", READ(naturalVoiceName), "af_bella", "af_bella", 1, ""},
        flag("skipNonSpeech", READ(skipNonSpeech), true),
        {"readingSpeed", READ(readingSpeed), "faster", "fastest", 2, "normal"},
        flag("listenTest", READ(listenTest), false),
        {"wakePhrase", READ(wakePhrase), "Computer", "Computer", 1, "Hey Quenny"},
        {"commandWord", READ(commandWord), "big dog", "Big", 1, "Quenny"},
        flag("switchAppOn", READ(switchAppOn), false),
        flag("goBackOn", READ(goBackOn), false),
        flag("tabCommandsOn", READ(tabCommandsOn), false),
        flag("shortcutCommandsOn", READ(shortcutCommandsOn), false),
        {"switchPhrase", READ(switchPhrase), "jump to", "jump to", 1, "switch to"},
        {"goBackPhrase", READ(goBackPhrase), "back", "back", 1, "go back"},
        {"tabPhrase", READ(tabPhrase), "page", "page", 1, "tab"},
        {"shortcutPhrase", READ(shortcutPhrase), "do", "do", 1, "run shortcut"},
        flag("privacyCommandOn", READ(privacyCommandOn), false),
        flag("settingCommandsOn", READ(settingCommandsOn), false),
        {"privacyPhrase", READ(privacyPhrase), "hush now", "hush now", 1, "privacy on"},
        {"autoAddWords", READ(autoAddWords), false, "false", "no", "true"},
        {"newWordNotices", READ(newWordNotices), "weekly", "weekly", true, "everyTime"},
        flag("onboarded", READ(onboarded), false),
        {"updateChecks", READ(updateChecks), "daily", "daily", "Daily", "weekly"},
        flag("shareUsageCounts", READ(shareUsageCounts), true),
        {"firstDictationDone", READ(firstDictationDone), true, "true", "yes", "false"},
        flag("readAloudPending", READ(readAloudPending), false),
    };
}

class SettingsKeysTest : public SettingsFixture {};

TEST_F(SettingsKeysTest, EveryKeyReadsItsValueOrItsDefault) {
    for (const auto& c : keyCases()) {
        SCOPED_TRACE(c.key);
        // A stored phrase marks an older install, which would choose "Power"; keep the word fixed.
        std::map<std::string, DefaultsValue> base;
        // The row for the word itself starts from an empty store; with no older key in it, the
        // word of a new install, "Quenny", is expected.
        if (c.key != "commandWord") base = {{"commandWord", "Quenny"}};
        store.values = base;
        EXPECT_EQ(c.read(make()), c.whenMissing) << "missing";
        // The store is reset before each read, because building Settings can write defaults such
        // as the command word and the phrases into it, and those would reach the next check.
        store.values = base;
        store.values[c.key] = c.stored;
        EXPECT_EQ(c.read(make()), c.whenSet) << "set";
        store.values = base;
        // For the phrases the default depends on the command word: finishPhrase stored as 1 has to
        // read as "quenny done", made from the "Quenny" in base.
        store.values[c.key] = c.otherType;
        EXPECT_EQ(c.read(make()), c.whenMissing) << "another type";
    }
}

TEST_F(SettingsKeysTest, BoolReadsConvertNumbersAndTexts) {
    // Any number but zero should read as true, so 0.5 does too, and "  007" shows that leading
    // blanks and zeros do not hide a later digit. readAloud is false by default, so the rows that
    // want true are the ones that prove a conversion.
    const std::vector<std::pair<DefaultsValue, bool>> cases{
        {DefaultsValue(1), true}, {DefaultsValue(0), false}, {DefaultsValue("YES"), true},
        {DefaultsValue("  007"), true}, {DefaultsValue("no"), false}, {DefaultsValue(0.5), true}};
    for (const auto& [stored, want] : cases) {
        store.values = {{"readAloud", stored}};
        EXPECT_EQ(make().readAloud.get(), want);
    }
}

TEST_F(SettingsKeysTest, SettersWriteTheStoredForms) {
    Settings& s = make();
    s.readingSpeed.set(ReadingSpeed::fastest);
    s.hotkey.set(HotkeyChoice::key(122));
    // An order unlike the default one, so a write that ignored it would show.
    s.micOrder.set({MicKind::builtIn, MicKind::usb, MicKind::headphones, MicKind::display});
    // The words have a source but no speed: the number must read back as 0 while "test" is still
    // stored beside it.
    s.typingSpeeds.set(TypingSpeeds{std::nullopt, TypingSpeeds::From::test, 40, TypingSpeeds::From::own});
    s.barSpots.set({{"A", BarSpot{0.5, 0.25, "Main"}}});
    EXPECT_EQ(store.string("readingSpeed"), "fastest");
    EXPECT_EQ(store.string("hotkey"), "key:122");
    EXPECT_EQ(store.object("micOrder"), DefaultsValue(DefaultsList{DefaultsValue("builtIn"), DefaultsValue("usb"),
                                                                    DefaultsValue("headphones"), DefaultsValue("display")}));
    EXPECT_EQ(store.integer("typingWPM"), 0);
    EXPECT_EQ(store.string("typingWPMFrom"), "test");
    EXPECT_EQ(store.integer("typingJapanesePerMinute"), 40);
    EXPECT_EQ(store.string("typingJapaneseFrom"), "own");
    // Compared through the loader, which makes this a round trip and not a check of the
    // dictionary's exact shape.
    EXPECT_EQ(BarSpot::load(store.object("barSpots")), s.barSpots.get());
    // Setting no spots has to remove the key, not leave an empty dictionary behind.
    s.barSpots.set({});
    EXPECT_FALSE(store.contains("barSpots"));
    // These two can be set like the others, but must not put a key of their name in the store.
    s.modelStatus.set(ModelStatus::ready());
    s.practicing.set(VoiceCommand::send);
    EXPECT_FALSE(store.contains("modelStatus") || store.contains("practicing"));
}

}  // namespace
}  // namespace quendra
