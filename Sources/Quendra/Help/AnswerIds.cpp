/*
 * Keeps the id tables of Get Help and the lookups over them. A settings rule id leads to an answer
 * id, and an answer id leads on to a topic, to related log rules or to a display title. Each table
 * is built on the first call and lives until the program ends, so the references handed out stay
 * valid. The tables are lists of pairs because callers can walk them in order, and a lookup is a
 * plain scan from the front.
 */
#include "Sources/Quendra/Help/AnswerIds.hpp"

#include "Sources/Quendra/Help/HelpAnswers.hpp"

namespace quendra::GetHelp {
namespace {

// Returns a pointer into the table itself, or null for an unknown key, so the table must outlive
// the pointer. With a duplicate key the first row wins.
template <typename Value>
const Value* lookUp(const std::vector<std::pair<std::string, Value>>& table, std::string_view key) {
    // Must bind by reference: with a copy, the returned address would point at a loop variable
    // that is gone.
    for (const auto& [id, value] : table)
        if (id == key) return &value;
    return nullptr;
}

// Titles for answers that are not how-to entries; answerLabel reads them only after the entries.
const std::vector<std::pair<std::string, std::string>>& answerLabels() {
    static const std::vector<std::pair<std::string, std::string>> labels = {
        {"set-listening-off", "Wake word listening"},
        {"set-accessibility", "Accessibility access"},
        {"set-mic-missing", "Microphone not found"},
        {"set-model", "The speech model"},
        {"set-commands-need-power", "Commands must start with Power"},
        {"mic", "Microphone problems"},
        {"accessibility", "It can't type into apps"},
        {"model", "The speech model won't download"},
        {"install", "Installing or updating"},
        {"bluetooth", "Bluetooth headset slow to start"},
        {"busy", "Hotkey ignored while busy"},
        {"paste", "Text kept, not typed"},
        {"focus", "Another app takes the focus"},
        {"sound", "Start and stop sounds"},
    };
    return labels;
}

}  // namespace

// "sounds-off" maps to "sound", an id that also names a log problem, so this one answer has both a
// topic and a related log rule, R21.
const std::vector<std::pair<std::string, std::string>>& settingsAnswerIDs() {
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"power-off", "set-listening-off"},        {"accessibility-off", "set-accessibility"},
        {"mic-missing", "set-mic-missing"},        {"commands-need-power", "set-commands-need-power"},
        {"sounds-off", "sound"},                   {"model-not-ready", "set-model"},
    };
    return table;
}

std::optional<std::string> settingsAnswerID(std::string_view ruleID) {
    const std::string* id = lookUp(settingsAnswerIDs(), ruleID);
    return id ? std::optional<std::string>(*id) : std::nullopt;
}

const std::vector<std::pair<std::string, std::optional<Topic>>>& answerTopics() {
    static const std::vector<std::pair<std::string, std::optional<Topic>>> table = {
        {"set-listening-off", Topic::power},     {"set-accessibility", Topic::typing}, {"set-mic-missing", Topic::mic},
        {"set-commands-need-power", Topic::command}, {"sound", Topic::sounds},          {"set-model", std::nullopt},
    };
    return table;
}

// The lookup gives a pointer to an optional. "set-model" is found but holds no topic, and an
// unknown id is not found; both come back as nullopt.
std::optional<Topic> answerTopic(std::string_view answerID) {
    const std::optional<Topic>* topic = lookUp(answerTopics(), answerID);
    return topic ? *topic : std::nullopt;
}

const std::vector<std::pair<std::string, std::vector<std::string>>>& logAnswerRules() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"mic", {"R1", "R2", "R3", "R4", "R7", "R16"}},
        {"accessibility", {"R5", "R6", "R22"}},
        {"model", {"R8", "R9"}},
        {"install", {"R13", "R14"}},
        {"bluetooth", {"R17"}},
        {"busy", {"R18"}},
        {"paste", {"R19"}},
        {"focus", {"R20"}},
        {"sound", {"R21"}},
    };
    return table;
}

// Returns a copy, empty for an answer without log rules, such as "set-model".
std::vector<std::string> relatedRules(std::string_view answerID) {
    const std::vector<std::string>* rules = lookUp(logAnswerRules(), answerID);
    return rules ? *rules : std::vector<std::string>{};
}

std::string answerLabel(std::string_view answerID) {
    for (const HowTo& entry : entries())
        if (entry.id == answerID) return entry.title;
    const std::string* label = lookUp(answerLabels(), answerID);
    return label ? *label : std::string(answerID);
}

}  // namespace quendra::GetHelp
