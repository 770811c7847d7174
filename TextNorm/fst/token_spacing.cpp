#include "TextNorm/fst/token_spacing.hpp"

#include <algorithm>
#include <vector>

namespace textnorm::fst {

namespace {

enum class Attachment { none, toTheNext, toThePrevious };

bool isOpening(std::string_view token) { return token == "(" || token == "[" || token == "{"; }

// A closing bracket or a quote, alone or with the marks written against it ("\".", "),").
bool isFollowedOnlyByMarks(std::string_view token, char first) {
    return !token.empty() && token.front() == first && token.find_first_not_of(".,!?;:", 1) == std::string_view::npos;
}
bool isClosing(std::string_view token) {
    return isFollowedOnlyByMarks(token, ')') || isFollowedOnlyByMarks(token, ']') || isFollowedOnlyByMarks(token, '}');
}

std::vector<std::string_view> spaceSeparated(std::string_view text) {
    std::vector<std::string_view> tokens;
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = std::min(text.find(' ', start), text.size());
        tokens.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return tokens;
}

}  // namespace

std::string with_brackets_and_quotes_attached(std::string_view spoken) {
    const auto tokens = spaceSeparated(spoken);
    std::vector<Attachment> attachments(tokens.size(), Attachment::none);
    bool quoteOpen = false;
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        const auto token = tokens[index];
        if (isFollowedOnlyByMarks(token, '"')) {
            if (quoteOpen) attachments[index] = Attachment::toThePrevious;
            else if (token.size() == 1) attachments[index] = Attachment::toTheNext;
            quoteOpen = !quoteOpen;
        } else if (isOpening(token)) {
            attachments[index] = Attachment::toTheNext;
        } else if (isClosing(token)) {
            attachments[index] = Attachment::toThePrevious;
        }
    }
    std::string out;
    out.reserve(spoken.size());
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        // The space between two tokens goes when the one before opens onto it or this one closes
        // onto the one before; a token with nothing on that side (the text's edge, a double
        // space) keeps its space.
        if (index > 0) {
            const bool joined = !tokens[index].empty() && !tokens[index - 1].empty() &&
                                (attachments[index - 1] == Attachment::toTheNext ||
                                 attachments[index] == Attachment::toThePrevious);
            if (!joined) out.push_back(' ');
        }
        out.append(tokens[index]);
    }
    return out;
}

}  // namespace textnorm::fst
