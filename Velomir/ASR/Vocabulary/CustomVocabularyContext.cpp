/*
 * Reads a user's vocabulary file into terms and thresholds. load() looks at the first significant
 * byte and passes the path to loadJSON or loadSimpleFormat, and both read through
 * readVocabularyFile, which bounds the size and strips the byte-order mark. Both then drop
 * overlong terms, clean the rest with sanitize and drop those left empty. They differ in what they
 * report: the JSON form logs the warnings of sanitize, the text form discards them.
 */
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/ASR/Vocabulary/ContextBiasingConstants.hpp"
#include "Velomir/ASR/Vocabulary/CustomVocabularyConfig.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <cerrno>
#include <system_error>

namespace velomir {
namespace fs = std::filesystem;
namespace {

const AppLogger& vocabularyLogger() {
    // Built on the first call and shared from then on; the language makes this initialisation safe
    // across threads.
    static const AppLogger log("CustomVocabulary");
    return log;
}

// A file the user named, refused past the size bound before any of it is read; without the
// byte-order mark some editors put first.
std::string readVocabularyFile(const fs::path& file) {
    std::string text;
    try {
        // Just the size error is translated, to add the path and the byte count; other read errors
        // pass through as they are.
        text = foundation::readFileText(file, CustomVocabularyContext::maximumFileBytes);
    } catch (const foundation::FileTooLargeError& error) {
        throw foundation::Error::posix(
            EFBIG, "Cannot read the vocabulary " + file.string() + " (" + std::to_string(error.size()) + " bytes)", file);
    }
    // An editor's byte-order mark is no part of the first term (nor hides the JSON form's "{").
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

// A term as a log line may show it: no control character of the file reaches a terminal.
std::string shownTerm(std::string_view text) { return unicode::replacingControlCharacters(text); }

// Whether a term read is too long to keep; the warning names its first characters.
bool droppedAsTooLong(std::string_view text) {
    // The length is counted in code points and not in bytes, so 256 accented letters, 512 bytes in
    // UTF-8, still fit.
    const std::u32string points = unicode::codePoints(text);
    if (points.size() <= CustomVocabularyContext::maximumTermCharacters) return false;
    // Cutting the code points, not the bytes, keeps the 40-character excerpt from ending inside a
    // UTF-8 sequence.
    vocabularyLogger().warning("Term '" + shownTerm(unicode::utf8(std::u32string_view(points).substr(0, 40))) +
                               "\u2026' is longer than " + std::to_string(CustomVocabularyContext::maximumTermCharacters) +
                               " characters, skipping");
    return true;
}

// The range 0x0A to 0x0D takes in line feed, vertical tab, form feed and carriage return.
bool isNewline(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }
bool isHorizontalSpace(char32_t c) { return unicode::isSpaceSeparator(c) || c == U'\t'; }
// Digits are not plain, so a term such as "R2-D2" is reported twice, for its numbers and for
// unusual characters.
bool isPlainCharacter(char32_t c) {
    return unicode::isLetter(c) || unicode::isMark(c) || isHorizontalSpace(c) || c == U'-' || c == U'\'';
}

// The aliases that sanitise to something, in order; none for an empty list.
std::optional<std::vector<std::string>> cleanedAliases(const std::vector<std::string>& aliases) {
    std::vector<std::string> kept;
    for (const auto& alias : aliases)
        if (auto cleaned = CustomVocabularyContext::sanitize(alias).text; !cleaned.empty())
            kept.push_back(std::move(cleaned));
    // An empty result becomes nullopt, so a term whose aliases all vanish looks the same as one
    // that had none.
    if (kept.empty()) return std::nullopt;
    return kept;
}

}  // namespace

CustomVocabularyContext::Sanitized CustomVocabularyContext::sanitize(std::string_view text) {
    // Starts from the bytes as given. They are rebuilt from code points just when a control or
    // format character is found, so other text comes back unchanged.
    Sanitized result{std::string(text), {}};
    const std::u32string points = unicode::codePoints(text);
    bool hasControl = false;
    for (char32_t c : points) hasControl = hasControl || unicode::isControlOrFormat(c);
    if (hasControl) {
        result.warnings.push_back("contains control characters");
        std::u32string kept;
        for (char32_t c : points) {
            if (isNewline(c)) continue;
            if (unicode::isWhitespace(c) && c != U' ') continue;
            kept.push_back(c);
        }
        result.text = unicode::utf8(kept);
    }
    // Comparing by canonical equivalence keeps a mere difference between composed and decomposed
    // forms from counting; what counts is whether folding removed a mark.
    if (!unicode::canonicallyEqual(unicode::foldingDiacritics(result.text), result.text))
        result.warnings.push_back("contains diacritics - consider adding ASCII alias");
    // The remaining checks look at the cleaned text, so a dropped tab or line break cannot cause a
    // warning here.
    const std::u32string cleaned = unicode::codePoints(result.text);
    bool hasDigit = false, hasUnusual = false;
    for (char32_t c : cleaned) {
        hasDigit = hasDigit || unicode::isDigit(c);
        hasUnusual = hasUnusual || !isPlainCharacter(c);
    }
    if (hasDigit) result.warnings.push_back("contains numbers");
    if (hasUnusual) result.warnings.push_back("contains unusual characters");
    return result;
}

CustomVocabularyContext CustomVocabularyContext::load(const fs::path& file) {
    // These bytes serve just to choose the form; the chosen loader reads the file again.
    const std::string bytes = readVocabularyFile(file);
    const auto first = bytes.find_first_not_of(" \t\n\r");
    if (first != std::string::npos && bytes[first] == '{') return loadJSON(file);
    return loadSimpleFormat(file);
}

CustomVocabularyContext CustomVocabularyContext::loadJSON(const fs::path& file) {
    const auto config = CustomVocabularyConfig::decodeJSON(readVocabularyFile(file));
    namespace defaults = ContextBiasingConstants;
    CustomVocabularyContext context;
    for (const auto& term : config.terms) {
        // Measured on the text as read, before sanitize could shorten it.
        if (droppedAsTooLong(term.text)) continue;
        auto [text, warnings] = sanitize(term.text);
        if (!warnings.empty())
            vocabularyLogger().warning("Term '" + shownTerm(term.text) + "': " + unicode::joined(warnings, ", "));
        // Emptiness is tested without trimming, so a JSON term of three blanks is kept.
        if (text.empty()) {
            vocabularyLogger().warning("Term '" + shownTerm(term.text) + "' is empty after sanitization, skipping");
            continue;
        }
        context.terms.emplace_back(std::move(text), term.weight,
                                   term.aliases ? cleanedAliases(*term.aliases) : std::nullopt, term.tokenIds,
                                   term.ctcTokenIds, term.minSimilarity);
    }
    context.alpha = config.alpha.value_or(defaults::defaultAlpha);
    context.minCtcScore = config.minCtcScore.value_or(defaults::defaultMinCtcScore);
    context.minSimilarity = config.minSimilarity.value_or(defaults::defaultMinSimilarity);
    context.minCombinedConfidence = config.minCombinedConfidence.value_or(defaults::defaultMinCombinedConfidence);
    context.minTermLength = config.minTermLength.value_or(defaults::defaultMinTermLength);
    return context;
}

CustomVocabularyContext CustomVocabularyContext::loadSimpleFormat(const fs::path& file) {
    const std::string text = readVocabularyFile(file);
    // A file of another kind (a binary, a document in another encoding) would become one long
    // term of noise.
    if (!unicode::isValidUTF8(text) || text.find('\0') != std::string::npos)
        throw foundation::Error(foundation::kCocoaErrorDomain, foundation::CocoaErrorCode::fileReadCorruptFile,
                                "The vocabulary " + file.string() + " is neither JSON nor a list of terms in UTF-8 text",
                                file);
    CustomVocabularyContext context;
    // Splitting by isNewline accepts any line-ending style, and "\r\n" yields no extra term.
    for (const auto& rawLine : unicode::runsWhere(text, [](char32_t c) { return !isNewline(c); })) {
        const std::string line = unicode::trimmedWhitespace(rawLine);
        // The "#" is looked for after trimming, so an indented comment line is skipped as well.
        if (line.empty() || line.front() == '#' || droppedAsTooLong(line)) continue;
        // The first colon divides the line: "a: b: c" gives the term "a" with the alias "b: c".
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            auto canonical = sanitize(line).text;
            if (!canonical.empty()) context.terms.emplace_back(std::move(canonical), 10.0f);
            continue;
        }
        auto canonical = sanitize(unicode::trimmedSpaces(std::string_view(line).substr(0, colon))).text;
        // A line such as ": kube" has no term to attach its aliases to and is skipped whole.
        if (canonical.empty()) continue;
        std::vector<std::string> pieces;
        // Blank pieces vanish: "Kubernetes: kube, , k8s" leaves "kube" and "k8s".
        for (const auto& piece : unicode::splitOmittingEmpty(std::string_view(line).substr(colon + 1), ','))
            if (auto trimmed = unicode::trimmedSpaces(piece); !trimmed.empty()) pieces.push_back(std::move(trimmed));
        context.terms.emplace_back(std::move(canonical), 10.0f, cleanedAliases(pieces));
    }
    return context;
}

}  // namespace velomir
