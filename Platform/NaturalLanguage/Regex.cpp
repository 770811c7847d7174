#include "Platform/NaturalLanguage/Regex.hpp"

#include "Platform/Foundation/AsciiText.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <map>
#include <mutex>
#include <utility>

namespace naturallanguage {

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

RegexMatch currentMatch(icu::RegexMatcher& matcher, UErrorCode& status) {
    RegexMatch match;
    match.range = {static_cast<size_t>(matcher.start64(status)), static_cast<size_t>(matcher.end64(status))};
    for (int32_t g = 1; g <= matcher.groupCount(); ++g) {
        int64_t start = matcher.start64(g, status);
        int64_t end = matcher.end64(g, status);
        if (start < 0) match.groups.emplace_back();
        else match.groups.push_back(TextRange{static_cast<size_t>(start), static_cast<size_t>(end)});
    }
    return match;
}

// Runs `use` with a matcher over the UTF-8 text itself, so ICU reports byte offsets.
template <class Use>
void withMatcher(const icu::RegexPattern& pattern, std::string_view text, Use use) {
    UErrorCode status = U_ZERO_ERROR;
    UText* input = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
    if (U_SUCCESS(status)) {
        matcher->reset(input);
        use(*matcher, status);
    }
    utext_close(input);
}

template <class Visit>
void forEachMatch(const icu::RegexPattern& pattern, std::string_view text, Visit visit) {
    withMatcher(pattern, text, [&](icu::RegexMatcher& matcher, UErrorCode& status) {
        while (matcher.find(status) && U_SUCCESS(status)) {
            RegexMatch match = currentMatch(matcher, status);
            if (!visit(match)) break;
        }
    });
}

// Compiling costs far more than most searches (ICU closes every class of a case-insensitive
// pattern over case: [\p{L}] alone takes about a millisecond), and callers such as the end-phrase
// match build the same patterns at every call. So compiled patterns are kept and shared: at
// most `kMostKept` of them, each at most `kLongestKept` bytes long; when full, the store starts
// afresh.
template <class Compiled>
class CompiledPatterns {
public:
    static constexpr std::size_t kMostKept = 512;
    static constexpr std::size_t kLongestKept = 4096;

    static CompiledPatterns& shared() {
        static CompiledPatterns patterns;
        return patterns;
    }
    std::shared_ptr<const Compiled> find(std::string_view pattern, uint32_t flags) {
        if (pattern.size() > kLongestKept) return nullptr;
        std::lock_guard lock(mutex_);
        const auto found = kept_.find(Key(flags, std::string(pattern)));
        return found == kept_.end() ? nullptr : found->second;
    }
    void keep(std::string_view pattern, uint32_t flags, std::shared_ptr<const Compiled> compiled) {
        if (pattern.size() > kLongestKept) return;
        std::lock_guard lock(mutex_);
        if (kept_.size() >= kMostKept) kept_.clear();
        kept_.emplace(Key(flags, std::string(pattern)), std::move(compiled));
    }

private:
    using Key = std::pair<uint32_t, std::string>;
    std::mutex mutex_;
    std::map<Key, std::shared_ptr<const Compiled>> kept_;
};

}  // namespace

std::string_view RegexMatch::group(std::string_view text, size_t index) const {
    if (index == 0) return text.substr(range.start, range.end - range.start);
    if (index > groups.size() || !groups[index - 1]) return {};
    const TextRange& r = *groups[index - 1];
    return text.substr(r.start, r.end - r.start);
}

std::string Regex::escapedPattern(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        bool plain = byte >= 0x80 || foundation::isAsciiAlphanumeric(c);
        if (!plain) out += '\\';
        out += c;
    }
    return out;
}

std::string Regex::escapedTemplate(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::optional<Regex> Regex::compile(std::string_view pattern, unsigned options) {
    uint32_t flags = 0;
    if (options & caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options & anchorsMatchLines) flags |= UREGEX_MULTILINE;
    auto& kept = CompiledPatterns<Impl>::shared();
    if (auto compiled = kept.find(pattern, flags)) return Regex(std::move(compiled));
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    auto impl = std::make_shared<Impl>();
    impl->pattern.reset(icu::RegexPattern::compile(unicode(pattern), flags, where, status));
    if (U_FAILURE(status) || !impl->pattern) return std::nullopt;
    kept.keep(pattern, flags, impl);
    return Regex(std::move(impl));
}

bool Regex::search(std::string_view text) const { return firstMatch(text).has_value(); }

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const {
    std::optional<RegexMatch> first;
    forEachMatch(*impl_->pattern, text, [&](RegexMatch& match) {
        first = std::move(match);
        return false;
    });
    return first;
}

std::optional<RegexMatch> Regex::matchAtStart(std::string_view text) const {
    std::optional<RegexMatch> match;
    withMatcher(*impl_->pattern, text, [&](icu::RegexMatcher& matcher, UErrorCode& status) {
        if (matcher.lookingAt(status) && U_SUCCESS(status)) match = currentMatch(matcher, status);
    });
    return match;
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
    std::vector<RegexMatch> matches;
    forEachMatch(*impl_->pattern, text, [&](RegexMatch& match) {
        matches.push_back(std::move(match));
        return true;
    });
    return matches;
}

std::optional<std::vector<RegexMatch>> Regex::allMatchesWithinTimeLimit(std::string_view text,
                                                                       std::int32_t timeLimit) const {
    std::vector<RegexMatch> matches;
    bool complete = false;
    withMatcher(*impl_->pattern, text, [&](icu::RegexMatcher& matcher, UErrorCode& status) {
        matcher.setTimeLimit(timeLimit, status);
        while (U_SUCCESS(status) && matcher.find(status) && U_SUCCESS(status))
            matches.push_back(currentMatch(matcher, status));
        complete = U_SUCCESS(status);
    });
    if (!complete) return std::nullopt;
    return matches;
}

std::string Regex::replaceAll(std::string_view text, std::string_view templ) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input = unicode(text);
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(input, status));
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString replaced = matcher->replaceAll(unicode(templ), status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    replaced.toUTF8String(out);
    return out;
}

std::optional<std::string> Regex::replaceFirst(std::string_view text, std::string_view templ) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input = unicode(text);
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString replaced;
    matcher->appendReplacement(replaced, unicode(templ), status);
    matcher->appendTail(replaced);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    replaced.toUTF8String(out);
    return out;
}

std::string Regex::replacingMatches(
    std::string_view text, const std::function<std::optional<std::string>(const RegexMatch&)>& replacement) const {
    const auto matches = allMatches(text);
    // Asked last to first, as callers are promised; written first to last, so that each byte of
    // the text is copied once however many matches it holds.
    std::vector<std::optional<std::string>> replacements(matches.size());
    for (std::size_t index = matches.size(); index-- > 0;) replacements[index] = replacement(matches[index]);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t index = 0; index < matches.size(); ++index) {
        if (!replacements[index]) continue;
        const auto& range = matches[index].range;
        out.append(text.substr(copied, range.start - copied)).append(*replacements[index]);
        copied = range.end;
    }
    return out.append(text.substr(copied));
}

std::string replaceAll(const std::optional<Regex>& regex, std::string_view text,
                       std::string_view templ) {
    return regex ? regex->replaceAll(text, templ) : std::string(text);
}

bool search(const std::optional<Regex>& regex, std::string_view text) {
    return regex && regex->search(text);
}

}  // namespace naturallanguage
