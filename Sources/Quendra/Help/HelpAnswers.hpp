#pragma once
// The help answers: how-to entries (one thing the user can already do, with the phrase to say,
// the keys to press, a few steps and the patterns that recognise a question about it) and
// clarifying choices (a short question with options). One JSON document compiled in from
// tools/support-preview/howto.json; its two lists decode independently, and a list that does
// not decode is empty. Made once, read-only afterwards, safe from any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra::GetHelp {

// A pattern is a list of groups; a group is one text of alternatives separated by "|".
using Pattern = std::vector<std::string>;
using Patterns = std::vector<Pattern>;

struct OpenPage {
    std::string label;
    std::string page;  // a settings page's raw value
    bool operator==(const OpenPage&) const = default;
};

struct HowTo {
    std::string id;
    std::string title;
    std::optional<std::string> say;
    std::optional<std::string> keys;
    std::optional<std::vector<std::string>> steps;
    Patterns match;
    std::optional<OpenPage> open;
    bool operator==(const HowTo&) const = default;
};

struct ChoiceCard {
    std::string kicker;
    std::string title;
    std::string body;
    std::optional<bool> support;
    bool operator==(const ChoiceCard&) const = default;
};

struct Option {
    std::string label;
    std::optional<std::string> keys;
    std::optional<Patterns> match;
    std::optional<std::string> next;
    std::optional<std::string> howTo;
    std::optional<ChoiceCard> card;
    bool operator==(const Option&) const = default;
};

struct Choice {
    std::string id;
    std::string kicker;
    std::optional<Patterns> match;
    std::vector<Option> options;
    bool operator==(const Choice&) const = default;
};

// The built-in lists, in document order.
const std::vector<HowTo>& entries();
const std::vector<Choice>& choices();

// The two views of a document: empty on any decoding error inside their own key (or when the
// text is no JSON object); choices absent or null give none.
std::vector<HowTo> decodeEntries(std::string_view document);
std::vector<Choice> decodeChoices(std::string_view document);

// The document's bytes, embedded at build time.
std::string_view builtInAnswersText();

}  // namespace quendra::GetHelp
