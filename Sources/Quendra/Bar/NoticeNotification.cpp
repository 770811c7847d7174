#include "Sources/Quendra/Bar/NoticeNotification.hpp"

#include <string_view>

namespace quendra {
namespace {

std::string capitalized(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text;
}

std::string withoutFinalStop(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

// Where the first clause ends: the first ". " or "; ", or the end.
size_t firstClauseEnd(std::string_view text) {
    const size_t stop = text.find(". "), semicolon = text.find("; ");
    return std::min({stop, semicolon, text.size()});
}

}  // namespace

appkit::UserNotification noticeNotification(const std::string& message) {
    const size_t end = firstClauseEnd(message);
    const std::string clause = withoutFinalStop(message.substr(0, end));
    std::string rest = end < message.size() ? capitalized(message.substr(end + 2)) : std::string();
    // "<what happened>: <why>": the reason leads; what happened opens the body.
    if (const size_t colon = clause.find(": "); colon != std::string::npos && colon + 2 < clause.size()) {
        const std::string lead = clause.substr(0, colon) + ".";
        return {capitalized(clause.substr(colon + 2)), rest.empty() ? lead : lead + " " + rest, {}};
    }
    return {capitalized(clause), rest, {}};
}

}  // namespace quendra
